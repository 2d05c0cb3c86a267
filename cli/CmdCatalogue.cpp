// vantrel-cli catalogue: the catalogue of feedlist.lst, read as the program
// reads it.
#include <filesystem>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "cli/Commands.h"
#include "cli/Json.h"

namespace vantrel::cli {

// Prints the loaded catalogue as one JSON object; a stray argument or an unreadable list gives
// EXIT_USAGE and no JSON.
int CmdCatalogue(const Args& args) {
    if (!args.empty()) {
        PrintError("catalogue: no arguments expected");
        return EXIT_USAGE;
    }
    CCatalogue catalogue;
    std::error_code ec;
    // LoadFeedList also returns false for a missing file, so existence is tested first: with no
    // list yet, an empty categories array is printed instead of an error. The overload taking ec
    // returns false when the check itself fails, rather than throwing.
    if (std::filesystem::exists(FeedListPath(), ec) && !CFeedListFile().LoadFeedList(catalogue)) {
        PrintError("catalogue: cannot read " + FeedListPath().string());
        return EXIT_USAGE;
    }
    CJsonWriter json;
    json.BeginObject().Key("categories").BeginArray();
    for (const auto& category : catalogue.Categories()) {
        json.BeginObject().Key("name").String(category->text).Key("feeds").BeginArray();
        for (const auto& feed : category->Children()) {
            json.BeginObject().Key("title").String(feed->text);
            // A node without an entry still gets both keys, with empty strings.
            json.Key("url").String(feed->entry ? feed->entry->url : std::u16string());
            json.Key("fileName").String(feed->entry ? feed->entry->fileName : std::u16string());
            json.EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
