#include "catalogue/OpmlImport.h"

#include <memory>

#include "catalogue/CFeedListFile.h"
#include "catalogue/FeedFileName.h"

namespace vantrel {

bool ImportOpmlFeeds(CCatalogue& catalogue, const COpmlReader& reader,
                     const std::vector<size_t>& chosen) {
    for (size_t index : chosen) {
        if (index >= reader.feeds.size()) {
            continue;
        }
        const OpmlFeed& feed = reader.feeds[index];
        // The name as the dialog's category node holds it: at most
        // kMaxNodeText characters, as every node text that is copied.
        const std::u16string name =
            reader.categories[static_cast<size_t>(feed.category)].name.substr(0, kMaxNodeText);
        auto entry = std::make_shared<CFeedEntry>();
        entry->fileName = ReserveFeedFileName(catalogue);
        entry->url = feed.url;
        catalogue.AppendFeed(catalogue.FindOrAppendCategory(name), feed.title, std::move(entry));
    }
    const bool saved = CFeedListFile().SaveFeedList(catalogue);
    catalogue.ExpandAllCategories();
    return saved;
}

}  // namespace vantrel
