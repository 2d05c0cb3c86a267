/*
 * Keeps the item stores, the favourites and a feed server in step by comparing each side with the
 * states recorded in the ledger. A full sync first turns local differences into queued changes,
 * then logs in, sends the queue, settles the subscriptions, stores new items and finally applies
 * the server's read and starred states. That order matters: local edits must be queued and sent
 * before server states are applied, or the older server states would undo them. The ledger carries
 * data from one step to the next, while a result object gathers the counts and the first step that
 * fails ends the run. Local changes can also be queued without contacting the server, and the
 * update worker can ask which stores the server fills.
 */
#include "sync/FeedSync.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "sync/CSyncLedger.h"
#include "sync/SyncSteps.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"

namespace vantrel {

namespace {

// Bounds on one sync's paging, so that a server that keeps answering with a
// continuation cannot keep it going forever.
constexpr int kMaxItemPages = 50;
// With 50 pages of 100, one sync asks for up to 5000 items.
constexpr int kItemPageSize = 100;
constexpr int kMaxIdPages = 100;
// Ids are asked for in larger pages than items: 100 pages of 1000 let one listing ask for up to
// 100000 ids.
constexpr int kIdPageSize = 1000;

// These names are stored in the ledger's queue as well as compared here, so changing one would
// leave changes queued under the old name unmatched by SendQueue.
constexpr const char* kRead = "read";
constexpr const char* kStarred = "starred";

// 1601-01-01 to 1970-01-01 in seconds: file times count from 1601.
constexpr int64_t kUnixToFileTimeSeconds = 11644473600;

// The line break keeps the two parts apart: without it, server "ab" with user "c" and server "a"
// with user "bc" would give the same key, and one account would take over the other's tables.
std::string AccountKey(const CSyncAccount& account) {
    return account.server + "\n" + account.user;
}

CStoreProp ItemSortOrder() {
    return CStoreProp::SortOrder(kPropPubTime, kSortDescending);
}

// "Mon, 01 Jan 2024 01:00:00 GMT": the date text a record keeps.
std::u16string DateText(int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r gives null when the year does not fit its result; the record then gets an empty
    // date text.
    if (!gmtime_r(&time, &tm)) {
        return {};
    }
    // Fixed English names keep the text the same whatever the locale, which strftime would not.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A date with a four-digit year takes 29 characters and the terminator; snprintf cuts anything
    // that would pass the end of the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday],
                  tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    return Ascii(text);
}

// What a favourite copy of a synced item is found by: its link, else the
// server's id (the key AddToFavourites gives an item without a link).
std::u16string FavouriteKey(const std::u16string& link, const std::string& itemId) {
    return link.empty() ? Utf8ToUtf16(itemId) : link;
}

struct CLocalRecord {
    ReadState state = ReadState::None;
};

// The read states of a store's records by record id; false when the store
// cannot be read.
bool ReadLocalStates(const std::u16string& storeName,
                     std::unordered_map<int64_t, CLocalRecord>& out) {
    CItemStore store;
    // A missing store gives true and an empty map, so its items count as pruned. A store that
    // exists but cannot be opened gives false, which stops the caller from taking unread data for
    // missing records.
    if (!store.Open(storeName, nullptr)) {
        return !store.Exists(storeName);  // a store that is gone holds nothing
    }
    bool ok = store.ReadAllRecords(
        CItemStore::Fields::WithoutDescription, [&](const CStoreRecord& record) {
            const CStoreProp* state = record.Find(kPropReadState);
            out[record.recordId].state =
                ReadStateFromText(state ? state->Text() : std::u16string_view());
        });
    store.Close();
    return ok;
}

// The links (or keys) of the favourites; false when the store cannot be read.
bool ReadFavourites(std::unordered_map<std::u16string, int64_t>& out) {
    CItemStore store;
    if (!store.Open(kFavouriteStore, nullptr)) {
        return !store.Exists(kFavouriteStore);
    }
    bool ok = store.ReadAllRecords(CItemStore::Fields::WithoutDescription,
                                   [&](const CStoreRecord& record) {
                                       const CStoreProp* link = record.Find(kPropLink);
                                       const CStoreProp* key = record.Find(kPropItemKey);
                                       // The key stands in only when the link is empty, which
                                       // mirrors FavouriteKey; the two must agree, or a starred
                                       // item would not be found among the favourites.
                                       std::u16string text(link ? link->Text() : u"");
                                       if (text.empty() && key) {
                                           text = key->Text();
                                       }
                                       // When several favourites share a link, emplace keeps the
                                       // record id met first.
                                       out.emplace(text, record.recordId);
                                   });
    store.Close();
    return ok;
}

// Writes a record that holds only the id and the read state. False means that the store could not
// be opened or that the write returned 0.
bool SetRecordRead(const std::u16string& storeName, int64_t recordId, bool read) {
    CItemStore store;
    if (!store.Open(storeName, nullptr)) {
        return false;
    }
    CStoreRecord record;
    record.recordId = recordId;
    record.Add(CStoreProp::OwnedText(
        kPropReadState, std::u16string(ReadStateText(read ? ReadState::Read : ReadState::Unread))));
    bool ok = store.WriteRecord(record) != 0;
    store.Close();
    return ok;
}

// Adds a copy of the record to the favourites.
bool AddFavourite(const CSyncItem& item) {
    CChannel channel;
    CItemStore& store = channel.itemStore;
    if (!store.Open(item.storeName, nullptr) || !store.SeekToRecord(item.recordId)) {
        return false;
    }
    CStoreRecord record;
    bool read = store.ReadRecord(record);
    store.Close();
    if (!read) {
        return false;
    }
    CNewsItem news;
    auto text = [&record](uint32_t tag) {
        const CStoreProp* prop = record.Find(tag);
        return prop ? std::u16string(prop->Text()) : std::u16string();
    };
    news.title = text(kPropTitle);
    news.description = text(kPropDescription);
    news.link = text(kPropLink);
    news.pubDate = text(kPropPubDate);
    // The server's id becomes the guid only for an item without a link, so that ReadFavourites
    // later finds the copy under the same key that FavouriteKey computes.
    if (news.link.empty()) {
        news.guid = Utf8ToUtf16(item.itemId);
    }
    return channel.AddToFavourites(news) != 0;
}

bool RemoveFavourite(int64_t recordId) {
    CItemStore store;
    if (!store.Open(kFavouriteStore, nullptr)) {
        return false;
    }
    bool ok = store.DeleteRecord(recordId);
    store.Close();
    return ok;
}

// Step 1 on an open ledger. A synced feed whose items were all read here,
// at least kMarkAllFrom of them just now, was marked read as a whole (a
// feed, a category or everything): one mark-all-as-read up to the newest
// time known says it, in place of an edit-tag per item. Items the server
// took in since then stay unread there.
constexpr size_t kMarkAllFrom = 2;

// Compares each ledger item with its record and with the favourites, queues the differences and
// moves the agreed states to the local ones. False means nothing could be compared or committed;
// queued is then left as it was. On success it counts everything waiting, including changes left
// from earlier runs.
bool CollectLocalChanges(CSyncLedger& ledger, int& queued) {
    std::vector<CSyncItem> items = ledger.Items();
    std::map<std::u16string, std::unordered_map<int64_t, CLocalRecord>> stores;
    for (const CSyncItem& item : items) {
        // Indexing the map creates the store's entry, so a store shared by many items is read
        // once. A read failure ends the step before the ledger is changed.
        if (!stores.count(item.storeName) &&
            !ReadLocalStates(item.storeName, stores[item.storeName])) {
            return false;
        }
    }
    std::unordered_map<std::u16string, int64_t> favourites;
    // An existing favourites store that cannot be read must stop here: going on with an empty map
    // would queue every starred item as unstarred.
    if (!ReadFavourites(favourites)) {
        return false;
    }
    // Per store: whether every item there is read, and how many were just
    // read.
    struct CStoreReads {
        bool allRead = true;
        size_t justRead = 0;
    };
    std::map<std::u16string, CStoreReads> reads;
    for (const CSyncItem& item : items) {
        const auto& records = stores[item.storeName];
        auto found = records.find(item.recordId);
        // Pruned items take no part in the decision, so a feed can still be marked as a whole when
        // some of its old records are gone.
        if (found == records.end()) {
            continue;
        }
        CStoreReads& store = reads[item.storeName];
        // A record without a state, or with any state other than Read, counts as unread.
        const bool read = found->second.state == ReadState::Read;
        store.allRead = store.allRead && read;
        // Adds 1 only for a record that is read here while the ledger still says unread. With
        // three read records of which two were agreed unread, justRead is 2 and the feed qualifies
        // for a mark-all; with only one agreed unread, that item is queued by itself.
        store.justRead += read && !item.read;
    }
    std::map<std::u16string, std::string> markAll;  // store: its stream
    for (const CSyncFeed& feed : ledger.Feeds()) {
        auto store = reads.find(feed.storeName);
        if (!feed.detached && store != reads.end() && store->second.allRead &&
            store->second.justRead >= kMarkAllFrom) {
            markAll.emplace(feed.storeName, feed.streamId);
        }
    }
    // The queue and the agreed states change in one transaction. If the states were kept without
    // the queue entries, the next comparison would see no difference and the change would never be
    // sent.
    if (!ledger.Begin()) {
        return false;
    }
    const int64_t newest = ledger.NewestUsec();
    for (const auto& [storeName, streamId] : markAll) {
        ledger.QueueMarkAll(streamId, newest);
    }
    for (const CSyncItem& item : items) {
        const auto& records = stores[item.storeName];
        auto found = records.find(item.recordId);
        if (found == records.end()) {
            continue;  // pruned: nothing here to differ
        }
        const bool read = found->second.state == ReadState::Read;
        const bool starred = favourites.count(FavouriteKey(item.link, item.itemId)) != 0;
        if (read == item.read && starred == item.starred) {
            continue;
        }
        if (read != item.read) {
            // The store is in markAll only if all its present records are read, so the difference
            // here can only be from unread to read.
            if (markAll.count(item.storeName)) {
                // The mark-all says it, and overrides an unread queued before.
                ledger.Unqueue(kRead, item.itemId);
            } else {
                ledger.Queue(kRead, item.itemId, read);
            }
        }
        if (starred != item.starred) {
            ledger.Queue(kStarred, item.itemId, starred);
        }
        // From now on the queue entry alone carries the change; with the old agreed state left in
        // place, the next run would find the same difference and queue it again.
        ledger.SetItemStates(item.itemId, read, starred);
    }
    if (!ledger.Commit()) {
        return false;
    }
    queued = static_cast<int>(ledger.Queued().size() + ledger.MarkAllQueued().size());
    return true;
}

// Step 2: the mark-alls first (a change made here after one is queued goes
// item by item, so it must come after it), then the queue, in four calls at
// most (each state on and off).
bool SendQueue(CSyncLedger& ledger, CReaderClient& client, CSyncResult& result) {
    for (const auto& [streamId, usec] : ledger.MarkAllQueued()) {
        // For a ServerError the condition stops before Failed is called, so a refused mark-all
        // does not fail the sync. Other failures return with the entry still queued.
        CReaderResult marked = client.MarkAllAsRead(streamId, usec);
        // A refusal (a feed gone from the server meanwhile) would refuse
        // again at every sync: it leaves the queue. Anything else waits.
        if (marked.status != ReaderStatus::ServerError && Failed(marked, result)) {
            return false;
        }
        ledger.UnqueueMarkAll(streamId);
        // A refused mark-all leaves the queue as well, but only an accepted one counts as sent.
        result.sent += marked.Ok() ? 1 : 0;
    }
    // This is a copy, so entries can be taken out of the ledger while the loops below still go
    // through it.
    std::vector<CSyncChange> queue = ledger.Queued();
    for (const char* state : {kRead, kStarred}) {
        for (bool on : {true, false}) {
            // The two lists run in parallel: the id at a given index belongs to the change at the
            // same index, which is how the count in the reply is turned back into queue entries.
            std::vector<const CSyncChange*> changes;
            std::vector<std::string> ids;
            for (const CSyncChange& change : queue) {
                if (change.state == state && change.on == on) {
                    changes.push_back(&change);
                    ids.push_back(change.itemId);
                }
            }
            if (ids.empty()) {
                continue;
            }
            // The comparison with kRead is between pointers and works because the loop takes its
            // values from those same constants; a copy of the text would not match.
            CReaderReply<size_t> reply =
                state == kRead ? client.SetRead(ids, on) : client.SetStarred(ids, on);
            // The reply's value counts the ids accepted from the front of the list, even when a
            // later part failed. If 100 of 250 were accepted, the first 100 leave the queue and
            // 150 wait for the next sync. The minimum keeps the index inside the list.
            size_t sent = std::min(reply.value, changes.size());
            for (size_t i = 0; i < sent; ++i) {
                ledger.Unqueue(changes[i]->id);
            }
            result.sent += static_cast<int>(sent);
            // Checked only after the accepted changes are unqueued, so a partial success is not
            // sent again.
            if (Failed(reply, result)) {
                return false;
            }
        }
    }
    return true;
}

// Stores one feed's new items (newest first, as the server lists them).
bool StoreItems(CSyncLedger& ledger, const std::u16string& storeName,
                const std::vector<const CReaderItem*>& items, CSyncResult& result) {
    CStoreProp sort = ItemSortOrder();
    CItemStore store;
    // The store is created only when it does not exist. The second Open settles both cases: it
    // fails if the creation failed or if an existing store still cannot be opened.
    if (!store.Open(storeName, &sort)) {
        if (!store.Exists(storeName)) {
            store.Create(storeName, sort);
        }
        if (!store.Open(storeName, &sort)) {
            return StoreFailed(result, "cannot open an item store");
        }
    }
    // Ledger entries are held back until the batch has ended, so the ledger does not note ids for
    // records of a cancelled batch. If the run stops between the two, the records are found again
    // by link or key and tied then.
    std::vector<CSyncItem> stored;
    const int64_t now = Host().NowFileTime();
    store.BeginBatch();
    // Goes backwards through the list, so the oldest item is written first and the newest last.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const CReaderItem& item = **it;
        // The agreed states start as the server's. The record id stays 0 until a record is found
        // or written.
        CSyncItem entry{item.id, storeName, 0, Utf8ToUtf16(item.link), item.read, item.starred};
        // A record stored before: from the feed's own site (by its link),
        // or by a sync that ended before it could note the item's id.
        const int64_t existing =
            entry.link.empty() ? store.FindKey(Utf8ToUtf16(item.id)) : store.FindLink(entry.link);
        if (existing) {
            // Tied to that record. Read on either side, it stays read on
            // both (the queue tells the server at the next sync).
            CStoreRecord record;
            store.SeekToRecord(existing);
            store.ReadRecord(record);
            const CStoreProp* state = record.Find(kPropReadState);
            // If the record is read here but unread on the server, the ledger entry still says
            // unread. That difference is what makes CollectLocalChanges queue a read change next
            // time; noting it as read would hide it from the server.
            bool readHere = state && ReadStateFromText(state->Text()) == ReadState::Read;
            if (item.read && !readHere) {
                CStoreRecord mark;
                mark.recordId = existing;
                mark.Add(CStoreProp::OwnedText(kPropReadState,
                                               std::u16string(ReadStateText(ReadState::Read))));
                store.WriteRecord(mark);
            }
            entry.recordId = existing;
            stored.push_back(entry);
            continue;
        }
        // The publishing time is preferred, then the time the server took the item in, and 0 means
        // neither is known. For example, no publishing time and 1704070800500000 microseconds give
        // 1704070800 seconds, or "Mon, 01 Jan 2024 01:00:00 GMT".
        const int64_t seconds = item.published      ? item.published
                                : item.receivedUsec ? item.receivedUsec / 1000000
                                                    : 0;
        const std::u16string title = Utf8ToUtf16(item.title);
        const std::u16string description = Utf8ToUtf16(item.content);
        const std::u16string date = seconds ? DateText(seconds) : std::u16string();
        // Only an item without a link gets a key, matching the lookup above: items with a link are
        // found by FindLink, the others by FindKey.
        const std::u16string key = entry.link.empty() ? Utf8ToUtf16(item.id) : std::u16string();
        CStoreRecord record;
        record.Add(CStoreProp::BorrowedText(kPropTitle, title));
        record.Add(CStoreProp::BorrowedText(kPropDescription, description));
        record.Add(CStoreProp::BorrowedText(kPropLink, entry.link));
        record.Add(CStoreProp::BorrowedText(kPropPubDate, date));
        record.Add(CStoreProp::BorrowedText(
            kPropReadState, ReadStateText(item.read ? ReadState::Read : ReadState::Unread)));
        // File times count units of 100 nanoseconds. 1704070800 seconds becomes 13348544400 after
        // the shift to 1601, then 133485444000000000. An item without a time is sorted under the
        // current time, though its date text stays empty.
        record.Add(CStoreProp::FileTime(
            kPropPubTime, seconds ? (seconds + kUnixToFileTimeSeconds) * 10000000 : now));
        if (!key.empty()) {
            record.Add(CStoreProp::BorrowedText(kPropItemKey, key));
        }
        entry.recordId = store.WriteRecord(record);
        // One failed write gives up the batch for this store, and returning before the ledger step
        // leaves none of its items noted.
        if (entry.recordId == 0) {
            store.CancelBatch();
            return StoreFailed(result, "cannot write an item");
        }
        stored.push_back(entry);
        ++result.items;
    }
    if (!store.EndBatch()) {
        return StoreFailed(result, "cannot write the items");
    }
    store.Close();
    // One transaction notes all of this store's items, including those tied to existing records.
    ledger.Begin();
    for (const CSyncItem& entry : stored) {
        ledger.PutItem(entry);
    }
    if (!ledger.Commit()) {
        return StoreFailed(result, "cannot keep the items' ids");
    }
    return true;
}

// Step 4.
bool SyncItems(CSyncLedger& ledger, CReaderClient& client, CSyncResult& result) {
    // Holds only feeds still on the server, by stream id. Items of detached or unknown feeds are
    // not found here and are left out.
    std::map<std::string, CSyncFeed> feeds;
    for (CSyncFeed& feed : ledger.Feeds()) {
        if (!feed.detached) {
            feeds.emplace(feed.streamId, std::move(feed));
        }
    }
    CStreamQuery query;
    query.count = kItemPageSize;
    const int64_t newestBefore = ledger.NewestUsec();
    // The ledger keeps microseconds but the query takes whole seconds, rounded down:
    // 1704070800123456 asks from 1704070800. Items from that same second can come again, and
    // HasItem drops those already taken in.
    query.oldestTime = newestBefore / 1000000;
    int64_t newest = newestBefore;
    std::vector<CReaderItem> items;
    for (int page = 0; page < kMaxItemPages; ++page) {
        auto reply = client.StreamContents(query);
        if (Failed(reply, result)) {
            return false;
        }
        for (CReaderItem& item : reply.value.items) {
            // Skipped items count towards the newest time too. The time must be read before the
            // item is moved into the list below.
            newest = std::max(newest, item.receivedUsec);
            if (feeds.count(item.feedId) && !ledger.HasItem(item.id)) {
                items.push_back(std::move(item));
            }
        }
        if (reply.value.continuation.empty()) {
            break;
        }
        query.continuation = reply.value.continuation;
    }
    // The groups point into items, so that vector must not grow or be reordered from here on.
    std::map<std::u16string, std::vector<const CReaderItem*>> byStore;
    std::set<std::string> seen;
    for (const CReaderItem& item : items) {
        // The ledger does not know these items yet, so HasItem cannot catch one that came on two
        // pages; the set keeps its first appearance only.
        if (seen.insert(item.id).second) {
            byStore[feeds[item.feedId].storeName].push_back(&item);
        }
    }
    for (const auto& [storeName, storeItems] : byStore) {
        if (!StoreItems(ledger, storeName, storeItems, result)) {
            return false;
        }
    }
    // The time moves forward only after every store took its items. After an earlier failure the
    // next sync asks from the old time again, and the items already noted are skipped.
    return ledger.SetNewestUsec(newest) || StoreFailed(result, "cannot keep the sync time");
}

// Collects the ids of all pages into one set. The query is taken by value, so the page size and
// continuation set here do not reach the caller's copy.
bool AllIds(CReaderClient& client, CStreamQuery query, std::unordered_set<std::string>& ids,
            CSyncResult& result) {
    query.count = kIdPageSize;
    for (int page = 0; page < kMaxIdPages; ++page) {
        auto reply = client.ItemIds(query);
        if (Failed(reply, result)) {
            return false;
        }
        ids.insert(reply.value.ids.begin(), reply.value.ids.end());
        if (reply.value.continuation.empty()) {
            break;
        }
        query.continuation = reply.value.continuation;
    }
    return true;
}

// Step 5.
bool ApplyServerStates(CSyncLedger& ledger, CReaderClient& client, CSyncResult& result) {
    // The server is asked for its unread ids and its starred ids rather than for each item's
    // state. An item in neither list is taken as read and not starred.
    std::unordered_set<std::string> unread;
    std::unordered_set<std::string> starred;
    CStreamQuery unreadQuery;
    unreadQuery.excludeTarget = std::string(kReadState);
    CStreamQuery starredQuery;
    starredQuery.streamId = std::string(kStarredState);
    // Both listings must succeed before any state is applied: with an unfinished unread list,
    // unread items missing from it would be marked read here.
    if (!AllIds(client, unreadQuery, unread, result) ||
        !AllIds(client, starredQuery, starred, result)) {
        return false;
    }
    // Collected by item, not by state: a read change still queued also holds back the item's
    // starred state until a later sync.
    std::set<std::string> queued;
    for (const CSyncChange& change : ledger.Queued()) {
        queued.insert(change.itemId);
    }
    std::unordered_map<std::u16string, int64_t> favourites;
    if (!ReadFavourites(favourites)) {
        return StoreFailed(result, "cannot read the favourites");
    }
    for (const CSyncItem& item : ledger.Items()) {
        if (queued.count(item.itemId)) {
            continue;  // changed here and not sent yet: this side wins
        }
        // Absence from the unread list means read. An item agreed as unread and now absent was
        // therefore read on the server.
        const bool read = !unread.count(item.itemId);
        const bool star = starred.count(item.itemId) != 0;
        if (read == item.read && star == item.starred) {
            continue;
        }
        if (read != item.read) {
            // A pruned record has nothing to mark; the agreed state moves on.
            SetRecordRead(item.storeName, item.recordId, read);
            ++result.received;
        }
        if (star != item.starred) {
            auto favourite = favourites.find(FavouriteKey(item.link, item.itemId));
            // A copy is added only if none is there and removed only if one is, so a favourite
            // already made here is not doubled.
            if (star && favourite == favourites.end()) {
                AddFavourite(item);
            } else if (!star && favourite != favourites.end()) {
                RemoveFavourite(favourite->second);
            }
            // An item whose read and starred states both changed counts twice in received.
            ++result.received;
        }
        // The agreed states follow the server's, so that the next CollectLocalChanges does not
        // take this change for a local one and send it back.
        if (!ledger.SetItemStates(item.itemId, read, star)) {
            return StoreFailed(result, "cannot keep an item's state");
        }
    }
    return true;
}

}  // namespace

// Translates the client's status into the sync's. An unusable answer is reported as a server error
// too, through the return after the switch.
SyncStatus SyncStatusOf(ReaderStatus status) {
    switch (status) {
        case ReaderStatus::Ok:
            return SyncStatus::Ok;
        case ReaderStatus::Unauthorized:
            return SyncStatus::Unauthorized;
        case ReaderStatus::NetworkFailed:
            return SyncStatus::NetworkFailed;
        case ReaderStatus::Refused:
            return SyncStatus::Refused;
        case ReaderStatus::Stopped:
            return SyncStatus::Stopped;
        case ReaderStatus::ServerError:
        case ReaderStatus::BadAnswer:
            break;
    }
    return SyncStatus::ServerError;
}

// A stopped sync shows the same text as a finished one, since stopping is not reported as an
// error.
int SyncStatusStringId(SyncStatus status) {
    switch (status) {
        case SyncStatus::Ok:
        case SyncStatus::Stopped:
            return IDS_SYNC_DONE;
        case SyncStatus::NoAccount:
            return IDS_SYNC_NO_ACCOUNT;
        case SyncStatus::Unauthorized:
            return IDS_SYNC_UNAUTHORIZED;
        case SyncStatus::NetworkFailed:
            return IDS_SYNC_NETWORK;
        case SyncStatus::Refused:
            return IDS_SYNC_ADDRESS_REFUSED;
        case SyncStatus::StoreFailed:
            return IDS_SYNC_STORE_FAILED;
        case SyncStatus::ServerError:
            break;
    }
    return IDS_SYNC_SERVER_ERROR;
}

// Gives an empty set when no account is set up, the ledger cannot be opened or its tables belong
// to another account. BelongsTo is used because UseAccount would empty another account's tables
// for a mere question.
std::set<std::u16string> SyncedFeedStores(const CSyncAccount& account) {
    std::set<std::u16string> stores;
    CSyncLedger ledger;
    if (!account.Configured() || !ledger.Open() || !ledger.BelongsTo(AccountKey(account))) {
        return stores;
    }
    for (const CSyncFeed& feed : ledger.Feeds()) {
        if (!feed.detached) {
            stores.insert(feed.storeName);
        }
    }
    return stores;
}

// The set is read once, when the test is made, and travels inside the function; later subscription
// changes show only in a new test. Without an account there is no test at all.
CUpdateWorker::SyncedTest SyncedFeedTest(const CSyncAccount& account) {
    if (!account.Configured()) {
        return nullptr;
    }
    return [stores = SyncedFeedStores(account)](const CFeedToUpdate& feed) {
        return stores.count(feed.fileName) != 0;
    };
}

// Runs only the comparison step, with no server involved. Tables of another account are emptied
// first. The caller may pass null for queued, and the number is written only on success.
bool QueueLocalChanges(const CSyncAccount& account, int* queued) {
    CSyncLedger ledger;
    int count = 0;
    if (!ledger.Open() || !ledger.UseAccount(AccountKey(account)) ||
        !CollectLocalChanges(ledger, count)) {
        return false;
    }
    if (queued) {
        *queued = count;
    }
    return true;
}

CSyncResult RunSync(CCatalogue& catalogue, CReaderClient& client, const CSyncAccount& account,
                    std::string_view password) {
    CSyncResult result;
    if (!account.Configured()) {
        result.status = SyncStatus::NoAccount;
        result.errorText = "sync: no account set up";
        return result;
    }
    CSyncLedger ledger;
    // Local changes are queued before the login, so they are kept in the ledger even when the
    // server cannot be reached.
    if (!ledger.Open() || !ledger.UseAccount(AccountKey(account)) ||
        !CollectLocalChanges(ledger, result.queued)) {
        StoreFailed(result, "cannot use the item volume");
        return result;
    }
    // Each step runs only when the ones before it went through.
    CReaderResult login = client.Login(account.user, password);
    // The conditions run from left to right and stop at the first failure, whose cause is already
    // in the result. A failed send thus keeps the server's states from being applied over changes
    // it has not received.
    if (!Failed(login, result) && SendQueue(ledger, client, result) &&
        SyncSubscriptions(ledger, catalogue, client, result) && SyncItems(ledger, client, result)) {
        // Its return value is not needed because nothing follows it; a failure is told through the
        // result.
        ApplyServerStates(ledger, client, result);
    }
    // Counted again after the steps, successful or not, so the result tells what is still waiting
    // rather than what was queued at the start.
    result.queued = static_cast<int>(ledger.Queued().size() + ledger.MarkAllQueued().size());
    return result;
}

}  // namespace vantrel
