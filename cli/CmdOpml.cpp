// opml FILE: reads an OPML file as the import dialog does and prints the tree
// the dialog would show, categories without feeds left out.
#include "base/Strings.h"
#include "catalogue/COpmlReader.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "platform/Text.h"

namespace vantrel::cli {

// Reading an OPML file and turning the outcome into an exit code is shared with the import
// command, which passes its own name as the error prefix. A file that cannot be opened counts as a
// usage error, one that is not well formed as a failure, and the error is already printed when
// either code comes back. The opml command then walks the shown categories and the ordered feeds
// side by side to print the tree.
int ReadOpmlFile(const char* command, const std::string& path, COpmlReader& reader) {
    switch (reader.Read(Utf8ToUtf16(path))) {
        case COpmlReader::Result::Ok:
            return EXIT_OK;
        case COpmlReader::Result::CannotOpen:
            PrintError(std::string(command) + ": cannot open " + path);
            return EXIT_USAGE;
        case COpmlReader::Result::NotWellFormed:
            PrintError(Utf16ToUtf8(LoadString(IDS_DATA_SOURCE_ERROR)));
            return EXIT_FAILED;
    }
    // Reached only for a result that no case above names, so that such a value counts as a
    // failure.
    return EXIT_FAILED;
}

int CmdOpml(const Args& args) {
    if (args.size() != 1) {
        PrintError("usage: opml FILE");
        return EXIT_USAGE;
    }
    COpmlReader reader;
    if (int code = ReadOpmlFile("opml", args[0], reader); code != EXIT_OK) {
        return code;
    }

    CJsonWriter json;
    json.BeginObject().Key("categories").BeginArray();
    const std::vector<size_t> order = reader.FeedsInDialogOrder();
    // Declared outside the category loop because it is never reset: each category goes on where
    // the one before stopped.
    size_t next = 0;
    for (size_t category : reader.ShownCategories()) {
        json.BeginObject().Key("name").String(reader.categories[category].name);
        json.Key("feeds").BeginArray();
        // Relies on the feeds being grouped by category in the same order as ShownCategories. With
        // shown categories 0 and 2 and feeds of categories 0, 0, 2, the first pass moves next from
        // 0 to 2 and the second to 3. A feed out of that order would hold next in place, and the
        // categories after it would come out empty.
        for (; next < order.size() &&
               static_cast<size_t>(reader.feeds[order[next]].category) == category;
             ++next) {
            const OpmlFeed& feed = reader.feeds[order[next]];
            json.BeginObject().Key("title").String(feed.title).Key("url").String(feed.url);
            json.EndObject();
        }
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
    PrintJson(json.Text());
    return EXIT_OK;
}

}  // namespace vantrel::cli
