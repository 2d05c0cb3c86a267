/*
 * Copies chosen feeds from an OPML reader into the catalogue, then saves the list and expands the
 * tree. One set of addresses, filled from the catalogue and extended in the loop, catches
 * duplicates from both sources.
 */
#include "catalogue/OpmlImport.h"

#include <memory>
#include <unordered_set>

#include "catalogue/CFeedListFile.h"
#include "catalogue/FeedFileName.h"

namespace vantrel {

bool ImportOpmlFeeds(CCatalogue& catalogue, const COpmlReader& reader,
                     const std::vector<size_t>& chosen, size_t* skipped) {
    std::unordered_set<std::u16string> known;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->entry) {
                known.insert(feed->entry->url);
            }
        }
    }
    size_t skips = 0;
    for (size_t index : chosen) {
        if (index >= reader.feeds.size()) {
            continue;
        }
        const OpmlFeed& feed = reader.feeds[index];
        // insert both tests and records: addresses a, b, a add two feeds and count one skip. An
        // empty address is treated like any other. The store name is reserved only after this
        // test, so a skipped feed creates no store.
        if (!known.insert(feed.url).second) {
            ++skips;
            continue;
        }
        // The name as the dialog's category node holds it: at most
        // kMaxNodeText characters, as every node text that is copied.
        const std::u16string name =
            reader.categories[static_cast<size_t>(feed.category)].name.substr(0, kMaxNodeText);
        auto entry = std::make_shared<CFeedEntry>();
        entry->fileName = ReserveFeedFileName(catalogue);
        entry->url = feed.url;
        catalogue.AppendFeed(catalogue.FindOrAppendCategory(name), feed.title, std::move(entry));
    }
    if (skipped) {
        *skipped = skips;
    }
    const bool saved = CFeedListFile().SaveFeedList(catalogue);
    catalogue.ExpandAllCategories();
    return saved;
}

}  // namespace vantrel
