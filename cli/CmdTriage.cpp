// The commands for working through many feeds:
//   unread                 each feed's unread and total count, and the sum
//   search TEXT [--feed TITLE | --category NAME]
//                          the matching items, newest first
//   export FILE            the catalogue as an OPML 2.0 file
//   import FILE            every feed of an OPML file not yet in the catalogue
#include <filesystem>
#include <map>

#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "catalogue/COpmlReader.h"
#include "catalogue/OpmlExport.h"
#include "catalogue/OpmlImport.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/CItemStore.h"
#include "update/ItemSearch.h"

namespace vantrel::cli {

namespace {

// Loads the feed list when there is one (none: the empty catalogue). False,
// with the error printed, when it cannot be read.
bool LoadCatalogue(const char* command, CCatalogue& catalogue) {
    std::error_code ec;
    // With an error_code, exists returns false instead of throwing when the check itself fails, so
    // that case also goes on with the empty catalogue.
    if (std::filesystem::exists(FeedListPath(), ec) && !CFeedListFile().LoadFeedList(catalogue)) {
        PrintError(std::string(command) + ": cannot read " + FeedListPath().string());
        return false;
    }
    return true;
}

// Mounts the item volume when there is one; false (and nothing mounted) when
// there is none. exit is set to EXIT_FAILED, with the error printed, when it
// exists and cannot be mounted.
bool MountExistingVolume(const char* command, int& exit) {
    const std::u16string volume = ItemVolumePath();
    if (!FileExists(volume)) {
        // Leaves exit as it was, so the caller must start it at EXIT_OK: false with EXIT_OK means
        // no volume, false with EXIT_FAILED means a volume that would not mount.
        return false;
    }
    if (!MountVolume(volume)) {
        PrintError(std::string(command) + ": the item volume " + Utf16ToUtf8(volume) +
                   " cannot be opened (in use, not readable, or from a newer version)");
        exit = EXIT_FAILED;
        return false;
    }
    return true;
}

// The store names of the feeds under node (null: every feed).
std::vector<std::u16string> StoresUnder(const CCatalogue& catalogue, const CCatalogueNode* node) {
    std::vector<std::u16string> names;
    auto add = [&](const CCatalogueNode& feed) {
        // A feed without an entry or a file name has no store to name, so it is passed over.
        if (feed.entry && !feed.entry->fileName.empty()) {
            names.push_back(feed.entry->fileName);
        }
    };
    if (node && node->IsFeed()) {
        add(*node);
        return names;
    }
    for (const auto& category : catalogue.Categories()) {
        // Categories are compared by address, so node must come from this same catalogue; a node
        // of another one would match nothing and give an empty list.
        if (!node || category.get() == node) {
            for (const auto& feed : category->Children()) {
                add(*feed);
            }
        }
    }
    return names;
}

}  // namespace

// Joins two sources by store name: the catalogue decides which feeds are listed and in what order,
// the volume supplies their counts. Without a volume the map stays empty and each feed is still
// listed.
int CmdUnread(const Args& args) {
    if (!args.empty()) {
        PrintError("usage: unread");
        return EXIT_USAGE;
    }
    CCatalogue catalogue;
    if (!LoadCatalogue("unread", catalogue)) {
        return EXIT_USAGE;
    }
    int exit = EXIT_OK;
    std::map<std::u16string, CStoreCounts> counts;
    if (MountExistingVolume("unread", exit)) {
        std::vector<CStoreCounts> read;
        if (!ReadStoreCounts(read)) {
            PrintError("unread: the item volume cannot be read");
            return EXIT_FAILED;
        }
        for (CStoreCounts& c : read) {
            // The name is copied as the map key before the assignment moves the rest, since
            // std::move alone moves nothing; the elements of read must not be used afterwards.
            counts[c.name] = std::move(c);
        }
    } else if (exit != EXIT_OK) {
        // Only a failed mount ends the command here; a missing volume leaves exit at EXIT_OK and
        // goes on to print.
        return exit;
    }
    CJsonWriter json;
    json.BeginObject().Key("feeds").BeginArray();
    int64_t unread = 0;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (!feed->IsFeed()) {
                continue;
            }
            // Made anew for each feed, so one without a matching store reports default counts and
            // not those of the feed before it.
            CStoreCounts c;
            if (feed->entry) {
                if (auto it = counts.find(feed->entry->fileName); it != counts.end()) {
                    c = it->second;
                }
            }
            // Sums over listed feeds, not over stores: with 3 unread in a listed store and 2 in a
            // store no feed names, the sum is 3.
            unread += c.unread;
            json.BeginObject()
                .Key("title")
                .String(feed->text)
                .Key("unread")
                .Number(c.unread)
                .Key("total")
                .Number(c.total)
                .EndObject();
        }
    }
    json.EndArray().Key("unread").Number(unread).EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

// Narrows the search to a list of store names before it touches the volume, so a wrong feed or
// category name is reported without mounting anything.
int CmdSearch(const Args& args) {
    // A scope needs all three arguments, so a --feed or --category without its name ends in the
    // usage line.
    const bool scoped = args.size() == 3 && (args[1] == "--feed" || args[1] == "--category");
    if (args.size() != 1 && !scoped) {
        PrintError("usage: search TEXT [--feed TITLE | --category NAME]");
        return EXIT_USAGE;
    }
    CCatalogue catalogue;
    if (!LoadCatalogue("search", catalogue)) {
        return EXIT_USAGE;
    }
    const CCatalogueNode* node = nullptr;
    if (scoped) {
        const std::u16string name = Utf8ToUtf16(args[2]);
        node = args[1] == "--feed" ? FindFeed(catalogue, name) : FindCategory(catalogue, name);
        // Must return here: a null node means every feed to StoresUnder, so going on would
        // silently widen the search to the whole catalogue.
        if (!node) {
            PrintError("search: no " +
                       std::string(args[1] == "--feed" ? "feed titled '" : "category named '") +
                       args[2] + "'");
            return EXIT_USAGE;
        }
    }
    const std::vector<std::u16string> stores = StoresUnder(catalogue, node);
    std::vector<CNewsItem> items;
    int exit = EXIT_OK;
    // With no stores to search the mount is skipped and exit stays EXIT_OK, so the command prints
    // count 0 and succeeds, just as it does when there is no volume yet.
    if (!stores.empty() && MountExistingVolume("search", exit)) {
        // The tool finishes the background indexing first, so its answer is
        // complete: no window waits on it.
        if (!IndexWholeSearchBacklog(kToolIndexBatch) ||
            SearchItems(Utf8ToUtf16(args[0]), stores, kSearchLimit, items) ==
                SearchOutcome::Failed) {
            PrintError("search: the item volume cannot be read");
            return EXIT_FAILED;
        }
    } else if (exit != EXIT_OK) {
        return exit;
    }
    CJsonWriter json;
    json.BeginObject().Key("count").Number(static_cast<int64_t>(items.size()));
    json.Key("items").BeginArray();
    for (const CNewsItem& item : items) {
        WriteItem(json, item, true);
    }
    json.EndArray().EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

// Writes the OPML file first and counts afterwards, so the summary is printed only for an export
// that succeeded.
int CmdExport(const Args& args) {
    if (args.size() != 1 || args[0].empty()) {
        PrintError("usage: export FILE");
        return EXIT_USAGE;
    }
    CCatalogue catalogue;
    if (!LoadCatalogue("export", catalogue)) {
        return EXIT_USAGE;
    }
    std::string error;
    if (!ExportOpml(catalogue, Utf8ToUtf16(args[0]), &error)) {
        PrintError("export: " + error);
        return EXIT_FAILED;
    }
    int64_t feeds = 0;
    for (const auto& category : catalogue.Categories()) {
        // Asks StoresUnder category by category, so the sum holds the feeds that have a store file
        // name; categories with 3 and 1 of them give 4.
        feeds += static_cast<int64_t>(StoresUnder(catalogue, category.get()).size());
    }
    CJsonWriter json;
    json.BeginObject()
        .Key("file")
        .String(Utf8ToUtf16(args[0]))
        .Key("categories")
        .Number(static_cast<int64_t>(catalogue.Categories().size()))
        .Key("feeds")
        .Number(feeds)
        .EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

// Loads the feed list before it reads the OPML file, so a list that cannot be read stops the
// import before anything is added to it.
int CmdImport(const Args& args) {
    if (args.size() != 1) {
        PrintError("usage: import FILE");
        return EXIT_USAGE;
    }
    CCatalogue catalogue;
    if (!LoadCatalogue("import", catalogue)) {
        return EXIT_USAGE;
    }
    COpmlReader reader;
    if (int code = ReadOpmlFile("import", args[0], reader); code != EXIT_OK) {
        return code;
    }
    // No dialog is shown, so the full list stands in for the user's choice: every feed the dialog
    // would offer is passed on.
    const std::vector<size_t> chosen = reader.FeedsInDialogOrder();
    size_t skipped = 0;
    if (!ImportOpmlFeeds(catalogue, reader, chosen, &skipped)) {
        PrintError(Utf16ToUtf8(LoadString(IDS_SAVE_FAILED)));
        return EXIT_FAILED;
    }
    CJsonWriter json;
    json.BeginObject()
        .Key("added")
        .Number(static_cast<int64_t>(chosen.size() - skipped))
        .Key("skipped")
        .Number(static_cast<int64_t>(skipped))
        .EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
