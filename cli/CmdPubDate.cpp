#include "cli/Commands.h"
#include "cli/Json.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "update/PubDate.h"

namespace vantrel::cli {

// pubdate TEXT: the time an update stores for a pubDate text, in UTC, and
// whether the text held a date (when not, the time is the current one, as an
// item without a date is stored).
int CmdPubDate(const Args& args) {
    if (args.size() != 1) {
        PrintError("usage: pubdate TEXT");
        return EXIT_USAGE;
    }
    int64_t fileTime = 0;
    const bool dated = ParsePubDate(Utf8ToUtf16(args[0]), fileTime);
    if (!dated) {
        fileTime = Host().NowFileTime();
    }
    CJsonWriter json;
    json.BeginObject()
        .Key("dated")
        .Bool(dated)
        .Key("fileTime")
        .Number(fileTime)
        .Key("time")
        .Utf8String(FormatCalendarTime(FileTimeToCalendar(fileTime)) + "Z")
        .EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
