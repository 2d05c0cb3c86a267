#include <unistd.h>

#include <filesystem>

#include "base/Messages.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "net/DownloadToFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/PubDate.h"

namespace vantrel::cli {

namespace {

// Keeps the last status text the channel reports.
class CStatusCapture : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override { status = text; }
    void SendProgress(int, int64_t) override {}
    std::u16string status;
};

void PrintChannel(const CChannel& channel) {
    CJsonWriter json;
    json.BeginObject().Key("ok").Bool(true).Key("format").Utf8String(
        FeedFormatName(channel.format));
    if (channel.damaged) {
        json.Key("damage").String(channel.damage);
    }
    json.Key("title").String(channel.title);
    json.Key("items").BeginArray();
    for (const CNewsItem& item : channel.items) {
        // The stored time in UTC; empty for an item without a date, which is
        // stored at the time it is first stored.
        int64_t fileTime = 0;
        const std::string pubTime = ParsePubDate(item.pubDate, fileTime)
                                        ? FormatCalendarTime(FileTimeToCalendar(fileTime)) + "Z"
                                        : std::string();
        json.BeginObject()
            .Key("title")
            .String(item.title)
            .Key("link")
            .String(item.link)
            .Key("description")
            .String(item.description)
            .Key("pubDate")
            .String(item.pubDate)
            .Key("pubTime")
            .Utf8String(pubTime);
        if (!item.guid.empty()) {
            json.Key("id").String(item.guid);
        }
        json.EndObject();
    }
    json.EndArray().EndObject();
    PrintJson(json.Text());
}

}  // namespace

// feed FILE|URL [--gateway HOST:PORT] [--base URL]: maps a feed exactly as an
// update does. A URL is downloaded first, to a scratch file of the tool's own
// (through the given gateway when there is one); a file's relative addresses
// resolve against --base, the address it stands for.
int CmdFeed(const Args& args) {
    std::string source;
    std::string gateway;
    std::string base;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--gateway" && i + 1 < args.size()) {
            gateway = args[++i];
        } else if (args[i] == "--base" && i + 1 < args.size()) {
            base = args[++i];
        } else if (source.empty() && args[i].rfind("--", 0) != 0) {
            source = args[i];
        } else {
            source.clear();
            break;
        }
    }
    if (source.empty()) {
        PrintError("usage: feed FILE|URL [--gateway HOST:PORT] [--base URL]");
        return EXIT_USAGE;
    }

    CStatusCapture capture;
    CChannel channel;
    channel.SetNotifyWindow(&capture);
    bool ok = false;
    if (source.find("://") != std::string::npos) {
        if (!gateway.empty()) {
            SetGatewayAddress(Utf8ToUtf16(gateway));
        }
        std::u16string scratch =
            AppFolder() + u"/LocalFeeds/cli-feed-" + Ascii(std::to_string(getpid())) + u".xml";
        channel.SetScratchFile(scratch);
        ok = channel.Refresh(Utf8ToUtf16(source), u"", !gateway.empty());
        std::error_code ec;
        std::filesystem::remove(ToPath(scratch), ec);
    } else {
        std::u16string path = Utf8ToUtf16(source);
        if (!FileExists(path)) {
            PrintError("cannot read " + source);
            return EXIT_USAGE;
        }
        channel.SetSource({Utf8ToUtf16(base), {}});
        ok = channel.LoadFeedFile(path);
    }
    if (!ok) {
        if (!channel.downloadError.empty()) {
            PrintError("feed: " + channel.downloadError);
        }
        CJsonWriter json;
        json.BeginObject()
            .Key("ok")
            .Bool(false)
            .Key("status")
            .String(capture.status)
            .Key("error")
            .String(channel.errorText);
        if (!channel.notAFeedReason.empty()) {
            json.Key("notAFeed").Utf8String(channel.notAFeedReason);
        }
        json.EndObject();
        PrintJson(json.Text());
        return EXIT_FAILED;
    }
    PrintChannel(channel);
    return EXIT_OK;
}

}  // namespace vantrel::cli
