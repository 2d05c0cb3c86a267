// items STORE: the items of one item database, newest first, as the item list
// reads them.
#include <vector>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"

namespace vantrel::cli {

// Items go out as JSON objects, one shape for two commands: items names the store once at the top
// and passes false, while search gathers from several stores and passes true, so each object
// carries its own store name. The items command checks its argument, the volume file, the mount
// and the store name in that order before it reads. A step that fails prints one error and
// returns, so JSON is printed only for a complete read.
void WriteItem(CJsonWriter& json, const CNewsItem& item, bool withStore) {
    json.BeginObject();
    if (withStore) {
        json.Key("store").String(item.storeName);
    }
    json.Key("title")
        .String(item.title)
        .Key("link")
        .String(item.link)
        .Key("pubDate")
        .String(item.pubDate)
        .Key("readState")  // the store's own text
        .String(ReadStateText(item.readState))
        .EndObject();
}

int CmdItems(const Args& args) {
    if (args.size() != 1 || args[0].empty()) {
        PrintError("usage: items STORE");
        return EXIT_USAGE;
    }
    std::u16string name = Utf8ToUtf16(args[0]);
    std::u16string volume = ItemVolumePath();
    // Listing never makes a volume: without one there is no store to list.
    if (!FileExists(volume)) {
        PrintError("items: no item store '" + args[0] + "': there is no item volume " +
                   Utf16ToUtf8(volume));
        return EXIT_FAILED;
    }
    if (!MountVolume(volume)) {
        PrintError("items: the item volume " + Utf16ToUtf8(volume) +
                   " cannot be opened (in use, not readable, or from a newer version)");
        return EXIT_FAILED;
    }
    // Asked after the mount, because the store is looked up in that volume, and before the read,
    // so that a mistyped name gets its own message instead of the read error.
    if (!FeedStoreExists(name)) {
        PrintError("items: no item store '" + args[0] + "' in " + Utf16ToUtf8(volume));
        return EXIT_FAILED;
    }
    CChannel channel;
    std::vector<CNewsItem> items;
    // Only a negative result is a failure; a read that succeeds and leaves the vector empty prints
    // count 0 and an empty items array.
    if (channel.ReadItems(name, items) < 0) {
        PrintError("items: the item store '" + args[0] + "' cannot be read");
        return EXIT_FAILED;
    }

    CJsonWriter json;
    json.BeginObject().Key("store").String(name).Key("count").Number(
        static_cast<int64_t>(items.size()));
    json.Key("items").BeginArray();
    for (const CNewsItem& item : items) {
        WriteItem(json, item, false);
    }
    json.EndArray().EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
