/*
 * Performs a three-way merge keyed by item store name. Both snapshots are indexed first; one pass
 * over the later snapshot adds, edits and moves feeds, and a second over the earlier one removes
 * those that are gone. Each feed is looked up afresh in the target catalogue, since its nodes are
 * different objects and may have been edited meanwhile.
 */
#include "catalogue/CatalogueMerge.h"

#include <map>
#include <string>

namespace vantrel {

namespace {

struct CFeedPlace {
    const CCatalogueNode* category = nullptr;
    const CCatalogueNode* feed = nullptr;
};

// The feeds of a catalogue by item store name.
std::map<std::u16string, CFeedPlace> FeedsByStore(const CCatalogue& catalogue) {
    std::map<std::u16string, CFeedPlace> feeds;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->IsFeed() && feed->entry) {
                // emplace keeps the first feed when two share a store name. The pointers are
                // borrowed, so the catalogue must outlive the map.
                feeds.emplace(feed->entry->fileName, CFeedPlace{category.get(), feed.get()});
            }
        }
    }
    return feeds;
}

CCatalogueNode* FindFeed(const CCatalogue& catalogue, const CFeedEntry& entry, bool byUrlToo) {
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->IsFeed() && feed->entry &&
                (feed->entry->fileName == entry.fileName ||
                 (byUrlToo && feed->entry->url == entry.url))) {
                return feed.get();
            }
        }
    }
    return nullptr;
}

}  // namespace

bool ApplyCatalogueChanges(const CCatalogue& before, const CCatalogue& after, CCatalogue& into) {
    const std::map<std::u16string, CFeedPlace> old = FeedsByStore(before);
    const std::map<std::u16string, CFeedPlace> now = FeedsByStore(after);
    bool changed = false;
    bool renamed = false;  // texts and addresses change without a notification
    // Goes in the order of the store names, not of the tree: new feeds "10.xml" and "9.xml" are
    // appended in that order, as '1' sorts before '9'.
    for (const auto& [store, place] : now) {
        const CFeedEntry& entry = *place.feed->entry;
        auto was = old.find(store);
        if (was == old.end()) {
            if (!FindFeed(into, entry, true)) {
                CCatalogueNode* category = into.FindOrAppendCategory(place.category->text);
                // Copied, so that the two catalogues do not share one CFeedEntry.
                into.AppendFeed(category, place.feed->text, std::make_shared<CFeedEntry>(entry));
                changed = true;
            }
            continue;
        }
        CCatalogueNode* feed = FindFeed(into, entry, false);
        if (!feed) {
            continue;
        }
        const CCatalogueNode& oldFeed = *was->second.feed;
        // With "News" both before and after, a user's "My news" stays; with "Daily" after, it
        // becomes "Daily". The second test avoids a notification when the text already matches.
        if (place.feed->text != oldFeed.text && feed->text != place.feed->text) {
            feed->text = place.feed->text;
            renamed = true;
        }
        if (entry.url != oldFeed.entry->url && feed->entry->url != entry.url) {
            feed->entry->url = entry.url;
            renamed = true;
        }
        if (place.category->text != was->second.category->text &&
            (!feed->Parent() || feed->Parent()->text != place.category->text)) {
            into.MoveFeedTo(feed, into.FindOrAppendCategory(place.category->text));
            changed = true;
        }
    }
    for (const auto& [store, place] : old) {
        if (now.count(store)) {
            continue;
        }
        if (CCatalogueNode* feed = FindFeed(into, *place.feed->entry, false)) {
            // The copy kept the feed's items; so does the catalogue.
            auto rule = std::move(into.onFeedDeleted);
            // Cleared explicitly, as a move alone need not leave its source empty, and DeleteNode
            // must find no rule here.
            into.onFeedDeleted = nullptr;
            into.DeleteNode(feed);
            into.onFeedDeleted = std::move(rule);
            changed = true;
        }
    }
    if (renamed) {
        into.NotifyChanged();
    }
    return changed || renamed;
}

}  // namespace vantrel
