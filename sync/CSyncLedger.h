#pragma once
// What the sync remembers between runs, in tables of its own in the item
// volume (beside the item stores' tables, created when missing; the
// volume's layout version is left to the item store):
//   syncFeeds  the server's feeds (stream ids), the item store each one
//              fills here, and the feed's title and label as both sides
//              last agreed on; the sync compares the catalogue with these
//              to find the subscription edits made here. A feed the server
//              no longer has is kept as detached: it stays a feed of the
//              catalogue, downloaded from its own site, and is not sent to
//              the server again;
//   syncItems  each server item taken in: its id beside the record it was
//              stored as, and the read and starred states both sides last
//              agreed on. A row stays when its record is pruned, so a
//              pruned item is never fetched again;
//   syncQueue  the changes made here that the server has not taken yet,
//              one per item and state, sent first at the next sync; being
//              in the file, the queue survives a restart;
//   syncMarkAll  feeds whose items were all marked read here, to be sent
//              as one mark-all-as-read each, with the newest time known;
//   syncMeta   the account the tables belong to, the newest time taken in.
// A change of account empties the tables (the items stay in their stores).
//
// Each object has its own connection to the mounted volume (ConnectVolume);
// one thread uses it at a time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CSqliteDb.h"

namespace vantrel {

struct CSyncFeed {
    std::string streamId;
    std::u16string storeName;
    std::string url;
    // The feed's title and label (its category here; empty: no label) as
    // both sides last agreed; recorded is false for a feed kept before the
    // ledger recorded them (the next sync takes the catalogue's).
    std::u16string title;
    std::u16string label;
    bool recorded = true;
    bool detached = false;  // the server dropped it; a plain feed here now
    // The server's own title and label as last seen (after the edits sent
    // from here), so that a rename or move made on the server shows as a
    // change at the next sync; serverRecorded is false until first seen.
    std::u16string serverTitle{};
    std::u16string serverLabel{};
    bool serverRecorded = false;
};

struct CSyncItem {
    std::string itemId;  // CanonicalItemId
    std::u16string storeName;
    int64_t recordId = 0;
    std::u16string link;
    bool read = false;     // as both sides last agreed
    bool starred = false;  // as both sides last agreed
};

// One queued change: an item's state ("read" or "starred") to set or clear.
struct CSyncChange {
    int64_t id = 0;
    std::string state;
    std::string itemId;
    bool on = false;
};

class CSyncLedger {
public:
    // Connects to the mounted volume and makes the tables when missing;
    // false when there is no volume or it cannot be written.
    bool Open();
    // Empties the tables when they belong to another account than key (the
    // server and the user), and makes them belong to key.
    bool UseAccount(const std::string& key);

    // Whether the tables belong to the account of key (UseAccount), without
    // changing anything.
    bool BelongsTo(const std::string& key);

    std::optional<CSyncFeed> FeedByStream(const std::string& streamId);
    bool PutFeed(const CSyncFeed& feed);
    // Every feed, detached ones included.
    std::vector<CSyncFeed> Feeds();
    // Forgets a feed, the items it filled and their queued changes (the
    // items stay in their store).
    bool RemoveFeed(const std::string& streamId);

    bool HasItem(const std::string& itemId);
    bool PutItem(const CSyncItem& item);
    // Sets the agreed states of an item.
    bool SetItemStates(const std::string& itemId, bool read, bool starred);
    std::vector<CSyncItem> Items();

    // Queues a change, replacing a queued one of the same item and state.
    bool Queue(const std::string& state, const std::string& itemId, bool on);
    std::vector<CSyncChange> Queued();
    bool Unqueue(int64_t id);
    // Takes a queued change of an item and state out of the queue, if any.
    bool Unqueue(const std::string& state, const std::string& itemId);

    // Queues a mark-all-as-read of a feed's stream up to usec, replacing a
    // queued one of the same stream.
    bool QueueMarkAll(const std::string& streamId, int64_t usec);
    std::vector<std::pair<std::string, int64_t>> MarkAllQueued();
    bool UnqueueMarkAll(const std::string& streamId);

    // The newest time (microseconds since 1970) an item was taken in by the
    // server among the items fetched so far; 0 before the first sync.
    int64_t NewestUsec();
    bool SetNewestUsec(int64_t usec);

    // A transaction around many writes.
    bool Begin();
    bool Commit();

private:
    std::string Meta(const char* key);
    bool SetMeta(const char* key, const std::string& value);

    CSqliteDb db;
};

}  // namespace vantrel
