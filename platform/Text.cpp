/*
 * Converts between UTF-8 and UTF-16, leaving the decoding to CTextDecoder and doing the encoding
 * by hand, one code point at a time through AppendUtf8.
 */
#include "platform/Text.h"

#include "platform/Encoding.h"

namespace vantrel {

namespace {
constexpr char16_t kReplacement = 0xFFFD;
}  // namespace

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    CTextDecoder decoder;
    decoder.Open("UTF-8", CTextDecoder::Invalid::Replace);
    decoder.Decode(in.data(), in.size(), true, out);
    return out;
}

// The first byte carries the length mark and the top bits, each further byte six more bits: U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // extra step of i skips the low half, which would otherwise be replaced as unpaired.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string Ascii(std::string_view ascii) {
    // Widens each char by itself without decoding, so bytes from 0x80 up would not give the
    // intended characters.
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace vantrel
