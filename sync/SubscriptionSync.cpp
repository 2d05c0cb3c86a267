// Step 3 of a sync: the subscriptions, both ways (see FeedSync.h).
#include <map>
#include <set>
#include <string>

#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/FeedFileName.h"
#include "platform/Text.h"
#include "sync/CSyncLedger.h"
#include "sync/SyncSteps.h"

namespace vantrel {

namespace {

CCatalogueNode* FindFeedByUrl(const CCatalogue& catalogue, const std::u16string& url) {
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->IsFeed() && feed->entry && feed->entry->url == url) {
                return feed.get();
            }
        }
    }
    return nullptr;
}

// The label a category stands for here: its name; none for 未分类, where
// feeds without a label go.
std::u16string LabelOfCategory(const CCatalogueNode& feed) {
    const CCatalogueNode* category = feed.Parent();
    if (!category || category->text == LoadString(IDS_UNCATEGORISED)) {
        return {};
    }
    return category->text;
}

// The catalogue's feeds by item store.
std::map<std::u16string, CCatalogueNode*> FeedsByStore(const CCatalogue& catalogue) {
    std::map<std::u16string, CCatalogueNode*> feeds;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->IsFeed() && feed->entry) {
                feeds.emplace(feed->entry->fileName, feed.get());
            }
        }
    }
    return feeds;
}

// A feed the server no longer has (unsubscribed on another device): it stays
// here, with its items, as a plain feed downloaded from its site; the ledger
// forgets its items and keeps it as detached, so it is not sent back.
bool Detach(CSyncLedger& ledger, CSyncFeed feed) {
    feed.detached = true;
    return ledger.RemoveFeed(feed.streamId) && ledger.PutFeed(feed);
}

// Step 3a: the edits made here to the feeds both sides know.
// The feeds unsubscribed on the way go into dropped.
bool SendSubscriptionEdits(CSyncLedger& ledger, CCatalogue& catalogue, CReaderClient& client,
                           const std::map<std::string, const CReaderSubscription*>& onServer,
                           const std::set<std::u16string>& serverLabels,
                           std::set<std::string>& dropped, CSyncResult& result) {
    auto here = FeedsByStore(catalogue);
    std::vector<CSyncFeed> synced;
    size_t present = 0;
    for (CSyncFeed& feed : ledger.Feeds()) {
        if (!feed.detached) {
            present += here.count(feed.storeName);
            synced.push_back(std::move(feed));
        }
    }
    // Every synced feed gone at once is a feed list lost or replaced, not
    // the user's deletions: nothing is unsubscribed, and step 3b puts the
    // server's feeds back, each with the store it filled.
    const bool catalogueLost = synced.size() > 1 && present == 0;
    std::vector<CSyncFeed> live;  // synced feeds still in the catalogue
    for (CSyncFeed& feed : synced) {
        auto node = here.find(feed.storeName);
        if (node == here.end() && catalogueLost) {
            continue;  // step 3b puts it back
        }
        if (node == here.end()) {
            // Deleted here (its category too, perhaps).
            if (onServer.count(feed.streamId)) {
                if (Failed(client.Unsubscribe(feed.streamId), result)) {
                    return false;
                }
                --result.subscriptions;
                ++result.sent;
                dropped.insert(feed.streamId);
            }
            if (!ledger.RemoveFeed(feed.streamId)) {
                return StoreFailed(result, "cannot forget a subscription");
            }
            continue;
        }
        if (!onServer.count(feed.streamId)) {
            if (!Detach(ledger, feed)) {
                return StoreFailed(result, "cannot keep a subscription");
            }
            continue;
        }
        const CReaderSubscription& remote = *onServer.at(feed.streamId);
        const std::u16string remoteTitle = Utf8ToUtf16(remote.title).substr(0, kMaxNodeText);
        const std::u16string remoteLabel =
            remote.labels.empty() ? std::u16string() : Utf8ToUtf16(remote.labels.front());
        if (!feed.recorded) {
            feed.title = node->second->text;
            feed.label = LabelOfCategory(*node->second);
            feed.recorded = true;
            feed.serverTitle = remoteTitle;
            feed.serverLabel = remoteLabel;
            feed.serverRecorded = true;
            if (!ledger.PutFeed(feed)) {
                return StoreFailed(result, "cannot keep a subscription");
            }
            continue;
        }
        bool changed = false;
        if (!feed.serverRecorded) {
            // First sight of the server's names: what they are now is no change.
            feed.serverTitle = remoteTitle;
            feed.serverLabel = remoteLabel;
            feed.serverRecorded = true;
            changed = true;
        }
        // A rename or a move made on the server since the last sync comes
        // here, unless the feed was changed here too: the change made here
        // then wins and is sent below.
        if (remoteTitle != feed.serverTitle && !remoteTitle.empty() &&
            node->second->text == feed.title) {
            node->second->text = remoteTitle;
            feed.title = remoteTitle;
            result.catalogueChanged = true;
        }
        if (remoteLabel != feed.serverLabel && LabelOfCategory(*node->second) == feed.label) {
            CCatalogueNode* category = catalogue.FindOrAppendCategory(
                remoteLabel.empty() ? LoadString(IDS_UNCATEGORISED)
                                    : remoteLabel.substr(0, kMaxNodeText));
            if (CCatalogueNode* moved = catalogue.MoveFeedTo(node->second, category)) {
                node->second = moved;
                feed.label = LabelOfCategory(*moved);
                result.catalogueChanged = true;
            }
        }
        changed = changed || feed.serverTitle != remoteTitle || feed.serverLabel != remoteLabel;
        feed.serverTitle = remoteTitle;
        feed.serverLabel = remoteLabel;
        const std::u16string title = node->second->text;
        if (title != feed.title) {
            if (Failed(client.RenameSubscription(feed.streamId, Utf16ToUtf8(title)), result)) {
                return false;
            }
            ++result.sent;
            feed.title = title;
            feed.serverTitle = title;
            changed = true;
        }
        if (changed && !ledger.PutFeed(feed)) {
            return StoreFailed(result, "cannot keep a subscription");
        }
        live.push_back(std::move(feed));
    }

    // Category changes. When every feed of a label went to the same new
    // category, and that name is no label yet, the label was renamed: one
    // rename-tag. Any other change moves its feeds one by one.
    std::set<std::u16string> labels = serverLabels;
    std::map<std::u16string, std::set<std::u16string>> movedTo;  // old label: new ones
    std::map<std::u16string, int> members;                       // old label: its feeds
    for (const CSyncFeed& feed : live) {
        labels.insert(feed.label);
        ++members[feed.label];
        const std::u16string now = LabelOfCategory(*here.at(feed.storeName));
        if (now != feed.label) {
            movedTo[feed.label].insert(now);
        }
    }
    std::map<std::u16string, std::u16string> renamed;
    for (const auto& [from, to] : movedTo) {
        size_t moved = 0;
        for (const CSyncFeed& feed : live) {
            moved += feed.label == from && LabelOfCategory(*here.at(feed.storeName)) != from;
        }
        const std::u16string& name = *to.begin();
        if (!from.empty() && to.size() == 1 && !name.empty() &&
            moved == static_cast<size_t>(members[from]) && !labels.count(name)) {
            if (Failed(client.RenameLabel(Utf16ToUtf8(from), Utf16ToUtf8(name)), result)) {
                return false;
            }
            ++result.sent;
            labels.insert(name);
            renamed[from] = name;
        }
    }
    for (CSyncFeed& feed : live) {
        const std::u16string now = LabelOfCategory(*here.at(feed.storeName));
        if (now == feed.label) {
            continue;
        }
        if (!renamed.count(feed.label)) {
            if (Failed(client.MoveSubscription(feed.streamId, Utf16ToUtf8(now),
                                               Utf16ToUtf8(feed.label)),
                       result)) {
                return false;
            }
            ++result.sent;
        }
        feed.label = now;
        feed.serverLabel = now;
        if (!ledger.PutFeed(feed)) {
            return StoreFailed(result, "cannot keep a subscription");
        }
    }
    return true;
}

// Step 3c: a feed of the catalogue the server does not know is subscribed
// to there, with its title and its category's label. A feed the server
// refuses (it cannot read it, say) stays a plain feed here and is offered
// again at the next sync; the sync goes on.
bool SendNewSubscriptions(CSyncLedger& ledger, CCatalogue& catalogue, CReaderClient& client,
                          CSyncResult& result) {
    std::set<std::u16string> known;
    for (const CSyncFeed& feed : ledger.Feeds()) {
        known.insert(feed.storeName);
    }
    for (const auto& [storeName, node] : FeedsByStore(catalogue)) {
        if (known.count(storeName) || node->entry->url.empty()) {
            continue;
        }
        const std::string url = Utf16ToUtf8(node->entry->url);
        CReaderReply<CQuickAddResult> added = client.QuickAdd(url);
        if (added.status == ReaderStatus::ServerError) {
            continue;
        }
        if (Failed(added, result)) {
            return false;
        }
        if (ledger.FeedByStream(added.value.streamId)) {
            continue;  // the address of a feed synced already: one store fills it
        }
        ++result.subscriptions;
        ++result.sent;
        // Kept at once, as the server has it (its title for the feed, its
        // default label), so that a failure below never subscribes twice:
        // what is left is sent as an edit at the next sync.
        CSyncFeed feed{added.value.streamId, storeName, url, Utf8ToUtf16(added.value.title), u""};
        if (!ledger.PutFeed(feed)) {
            return StoreFailed(result, "cannot keep a subscription");
        }
        if (node->text != feed.title) {
            if (Failed(client.RenameSubscription(feed.streamId, Utf16ToUtf8(node->text)), result)) {
                return false;
            }
            feed.title = node->text;
        }
        const std::u16string label = LabelOfCategory(*node);
        if (!label.empty()) {
            if (Failed(client.MoveSubscription(feed.streamId, Utf16ToUtf8(label), ""), result)) {
                ledger.PutFeed(feed);
                return false;
            }
            feed.label = label;
        }
        if (!ledger.PutFeed(feed)) {
            return StoreFailed(result, "cannot keep a subscription");
        }
    }
    return true;
}

}  // namespace

bool SyncSubscriptions(CSyncLedger& ledger, CCatalogue& catalogue, CReaderClient& client,
                       CSyncResult& result) {
    auto reply = client.Subscriptions();
    if (Failed(reply, result)) {
        return false;
    }
    result.subscriptions = static_cast<int>(reply.value.size());
    std::map<std::string, const CReaderSubscription*> onServer;
    std::set<std::u16string> serverLabels;
    for (const CReaderSubscription& subscription : reply.value) {
        onServer.emplace(subscription.id, &subscription);
        for (const std::string& label : subscription.labels) {
            serverLabels.insert(Utf8ToUtf16(label));
        }
    }
    std::set<std::string> dropped;
    if (!SendSubscriptionEdits(ledger, catalogue, client, onServer, serverLabels, dropped,
                               result)) {
        return false;
    }
    // Step 3b: the server's subscriptions the ledger does not hold.
    std::map<std::u16string, CSyncFeed> byStore;
    for (CSyncFeed& feed : ledger.Feeds()) {
        byStore.emplace(feed.storeName, std::move(feed));
    }
    for (const CReaderSubscription& subscription : reply.value) {
        if (subscription.id.empty() || subscription.url.empty() || dropped.count(subscription.id)) {
            continue;
        }
        std::optional<CSyncFeed> known = ledger.FeedByStream(subscription.id);
        std::u16string storeName;  // the store a new feed node fills
        if (known && !known->detached) {
            if (FeedsByStore(catalogue).count(known->storeName)) {
                continue;
            }
            // The feed list was lost (step 3a): the feed comes back with the
            // store it filled, its items and their states.
            storeName = known->storeName;
        }
        const std::u16string url = Utf8ToUtf16(subscription.url);
        CCatalogueNode* feed = FindFeedByUrl(catalogue, url);
        if (feed && !storeName.empty()) {
            storeName.clear();
            if (!ledger.RemoveFeed(subscription.id)) {
                return StoreFailed(result, "cannot keep the subscription " + subscription.url);
            }
            byStore.erase(known->storeName);
        }
        if (feed) {
            // Matched by address; a feed synced under another subscription
            // stays with it, and a detached one is synced again.
            auto record = byStore.find(feed->entry->fileName);
            if (record != byStore.end() && !record->second.detached) {
                feed = nullptr;
            } else if (record != byStore.end() && !ledger.RemoveFeed(record->second.streamId)) {
                return StoreFailed(result, "cannot keep the subscription " + subscription.url);
            }
        }
        if (!feed) {
            std::u16string name = subscription.labels.empty()
                                      ? LoadString(IDS_UNCATEGORISED)
                                      : Utf8ToUtf16(subscription.labels.front());
            CCatalogueNode* category = catalogue.FindOrAppendCategory(name.substr(0, kMaxNodeText));
            auto entry = std::make_shared<CFeedEntry>(
                CFeedEntry{url, storeName.empty() ? ReserveFeedFileName(catalogue) : storeName});
            std::u16string title =
                Utf8ToUtf16(subscription.title.empty() ? subscription.url : subscription.title);
            feed = catalogue.AppendFeed(category, title.substr(0, kMaxNodeText), entry);
            result.catalogueChanged = true;
        }
        // Both sides agree on the names as they are here: a feed matched
        // in a full catalogue keeps its own title and category, and the
        // server its own.
        if (!feed) {
            return StoreFailed(result, "cannot add the subscription " + subscription.url);
        }
        CSyncFeed record{subscription.id, feed->entry->fileName, subscription.url, feed->text,
                         LabelOfCategory(*feed)};
        record.serverTitle = Utf8ToUtf16(subscription.title).substr(0, kMaxNodeText);
        record.serverLabel =
            subscription.labels.empty() ? u"" : Utf8ToUtf16(subscription.labels.front());
        record.serverRecorded = true;
        if (!ledger.PutFeed(record)) {
            return StoreFailed(result, "cannot keep the subscription " + subscription.url);
        }
        byStore[record.storeName] = record;
    }
    return SendNewSubscriptions(ledger, catalogue, client, result);
}

}  // namespace vantrel
