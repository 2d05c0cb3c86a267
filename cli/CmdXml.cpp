#include <cstdint>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "markup/CXmlDoc.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel::cli {

// xml FILE: loads FILE as the feed reader does and prints whether it is
// well formed, how many elements its index holds and its error text (the
// load note first). Exit 0 whenever the file could be read, 2 when not.
int CmdXml(const Args& args) {
    if (args.size() != 1) {
        PrintError("usage: xml FILE");
        return EXIT_USAGE;
    }
    const std::u16string path = Utf8ToUtf16(args[0]);
    if (!FileExists(path)) {
        PrintError("xml: cannot open " + args[0]);
        return EXIT_USAGE;
    }
    CXmlDoc doc;
    const std::u16string untouched = doc.ErrorText();
    const bool wellFormed = doc.LoadFromFile(path);
    if (!wellFormed && doc.ErrorText() == untouched) {
        PrintError("xml: cannot open " + args[0]);  // it went away or is unreadable
        return EXIT_USAGE;
    }
    CJsonWriter json;
    json.BeginObject()
        .Key("wellFormed")
        .Bool(wellFormed)
        .Key("elements")
        .Number(doc.ElementCount())
        .Key("error")
        .String(doc.ErrorText())
        .EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
