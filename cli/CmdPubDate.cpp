#include "cli/Commands.h"
#include "cli/Json.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/PubDate.h"

namespace vantrel::cli {

// pubdate TEXT: the stored time of a pubDate text, as the update computes it
// (fields the text does not set come from the current local time).
int CmdPubDate(const Args& args) {
    if (args.size() != 1) {
        PrintError("usage: pubdate TEXT");
        return EXIT_USAGE;
    }
    int64_t fileTime = PubDateToFileTime(Utf8ToUtf16(args[0]));
    CJsonWriter json;
    json.BeginObject()
        .Key("fileTime")
        .Number(fileTime)
        .Key("time")
        .Utf8String(FormatCalendarTime(FileTimeToCalendar(fileTime)))
        .EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
