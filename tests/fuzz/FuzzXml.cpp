// Fuzz target for the markup parser: the input becomes a document that is
// parsed, checked for a sane index, walked with the cursor and read back
// with ElementText. A broken index aborts with what is wrong.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "markup/CXmlDoc.h"
#include "tests/markup/IndexCheck.h"

using vantrel::CXmlDoc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses how the rest becomes UTF-16: even, one code
    // unit per byte (markup-dense; bytes from 0x80 become CJK characters);
    // odd, one code unit per byte pair (any code unit at all).
    std::u16string text;
    if ((data[0] & 1) == 0) {
        for (size_t i = 1; i < size; ++i) {
            text.push_back(data[i] < 0x80 ? data[i] : static_cast<char16_t>(0x4E00 + data[i]));
        }
    } else {
        for (size_t i = 1; i + 1 < size; i += 2) {
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        }
    }

    static CXmlDoc doc;  // long-lived, so index blocks are reused between inputs
    doc.SetText(text);
    const std::string problem = vantrel::test::CheckIndex(doc);
    if (!problem.empty()) {
        std::fprintf(stderr, "bad index: %s\n", problem.c_str());
        std::abort();
    }
    const uint32_t count = doc.ElementCount();
    for (uint32_t i = 0; i <= count + 1; ++i) {
        doc.ElementText(i);
        doc.ReadTagName(i);
    }

    // A cursor walk steered by the input's bytes.
    doc.SetCursor(0, 0, 0);
    const size_t steps = size < 256 ? size : 256;
    for (size_t k = 0; k < steps; ++k) {
        const uint8_t op = data[k];
        switch (op % 8) {
            case 0:
                doc.SeekElement();
                break;
            case 1:
                doc.SeekChild();
                break;
            case 2:
                doc.Descend();
                break;
            case 3:
                doc.Ascend();
                break;
            case 4:
                doc.SeekChild(u"item");
                break;
            case 5:
                doc.SeekElement(u"a[1]");
                break;
            case 6:
                doc.ElementText(doc.CurrentChild());
                doc.ElementText(doc.CurrentElement());
                break;
            default:
                doc.SetCursor(op % 3 ? doc.CurrentParent() : op, doc.CurrentElement(), 0);
                break;
        }
    }
    CXmlDoc::DecodeEntities(text.data(), text.size());
    return 0;
}
