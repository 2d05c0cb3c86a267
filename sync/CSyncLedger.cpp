/*
 * Keeps the client's side of a sync in SQLite: which feeds and items of the server belong to which
 * local store, the read and starred states last noted for them, and the changes still to be sent.
 * Open must succeed before anything else, then UseAccount ties the tables to one account and
 * empties them when the account differs. Changes wait in two queues, one for single items and one
 * for whole streams, until they are unqueued. Ids and addresses are UTF-8 outside and UTF-16 in
 * the database calls, so they are converted on the way in and out.
 */
#include "sync/CSyncLedger.h"

#include <charconv>

#include "platform/CSqliteStatement.h"
#include "platform/Text.h"
#include "update/ItemVolume.h"

namespace vantrel {

namespace {

// Tables of their own, made when missing, so that they never depend on (or
// change) the layout version of the item stores' tables.
const char* const kTables = R"sql(
CREATE TABLE IF NOT EXISTS syncMeta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS syncFeeds(
    streamId TEXT PRIMARY KEY,
    storeName TEXT NOT NULL,
    url TEXT NOT NULL,
    title TEXT,
    label TEXT,
    detached INTEGER NOT NULL DEFAULT 0,
    serverTitle TEXT,
    serverLabel TEXT);
CREATE TABLE IF NOT EXISTS syncItems(
    itemId TEXT PRIMARY KEY,
    storeName TEXT NOT NULL,
    record INTEGER NOT NULL,
    link TEXT NOT NULL,
    read INTEGER NOT NULL,
    starred INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS syncQueue(
    id INTEGER PRIMARY KEY,
    state TEXT NOT NULL,
    itemId TEXT NOT NULL,
    value INTEGER NOT NULL,
    UNIQUE(state, itemId) ON CONFLICT REPLACE);
CREATE TABLE IF NOT EXISTS syncMarkAll(streamId TEXT PRIMARY KEY, usec INTEGER NOT NULL);
)sql";

// syncFeeds as earlier versions made it lacks the agreed title and label,
// or the server's own names; they are added empty (NULL: not recorded).
bool AddFeedColumns(CSqliteDb& db) {
    // One column stands for each group added together: title for title, label and detached,
    // serverTitle for the two server names. A table that has title but not serverTitle gets the
    // last two alone, and one just made by kTables needs nothing.
    bool hasTitle = false;
    bool hasServerTitle = false;
    {
        // In a block of its own so that the statement is gone before ALTER TABLE changes the table
        // it asks about.
        CSqliteStatement s(db, "SELECT name FROM pragma_table_info('syncFeeds')");
        while (s.Step() == SQLITE_ROW) {
            hasTitle = hasTitle || s.ColumnText(0) == u"title";
            hasServerTitle = hasServerTitle || s.ColumnText(0) == u"serverTitle";
        }
    }
    // detached needs its default: SQLite adds a NOT NULL column to an existing table only with a
    // default that is not NULL. Existing feeds thus come out as not detached.
    return (hasTitle || db.Exec("ALTER TABLE syncFeeds ADD COLUMN title TEXT;"
                                "ALTER TABLE syncFeeds ADD COLUMN label TEXT;"
                                "ALTER TABLE syncFeeds ADD COLUMN detached INTEGER NOT NULL "
                                "DEFAULT 0;") == SQLITE_OK) &&
           (hasServerTitle ||
            db.Exec("ALTER TABLE syncFeeds ADD COLUMN serverTitle TEXT;"
                    "ALTER TABLE syncFeeds ADD COLUMN serverLabel TEXT;") == SQLITE_OK);
}

// The order of the columns is fixed by FeedOfRow, which reads them by number, 0 to 7. A new column
// goes at the end of both queries and into PutFeed.
const char* const kSelectFeeds =
    "SELECT streamId, storeName, url, title, label, detached, serverTitle, serverLabel FROM "
    "syncFeeds";
const char* const kSelectFeedByStream =
    "SELECT streamId, storeName, url, title, label, detached, serverTitle, serverLabel FROM "
    "syncFeeds WHERE streamId = ?";

CSyncFeed FeedOfRow(CSqliteStatement& s) {
    CSyncFeed feed;
    feed.streamId = Utf16ToUtf8(s.ColumnText(0));
    feed.storeName = s.ColumnText(1);
    feed.url = Utf16ToUtf8(s.ColumnText(2));
    // Both must be there to count as recorded. An empty text is a value of its own, a feed known
    // to have no label, and differs from NULL, where nothing is known.
    feed.recorded = !s.ColumnIsNull(3) && !s.ColumnIsNull(4);
    feed.title = s.ColumnText(3);
    feed.label = s.ColumnText(4);
    feed.detached = s.ColumnInt64(5) != 0;
    feed.serverRecorded = !s.ColumnIsNull(6) && !s.ColumnIsNull(7);
    feed.serverTitle = s.ColumnText(6);
    feed.serverLabel = s.ColumnText(7);
    return feed;
}

std::u16string U16(std::string_view text) {
    return Utf8ToUtf16(text);
}

std::string U8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

// For statements that return no rows. One that matches nothing also ends in SQLITE_DONE, so true
// means that it ran, not that a row changed.
bool Done(CSqliteStatement& statement) {
    return statement.Step() == SQLITE_DONE;
}

}  // namespace

bool CSyncLedger::Open() {
    // Closing first lets Open be called again on a ledger already in use.
    db.Close();
    // The order counts: the tables must exist before their columns can be examined and added, and
    // the first step that fails ends the chain.
    return ConnectVolume(db) && db.Exec(kTables) == SQLITE_OK && AddFeedColumns(db);
}

bool CSyncLedger::BelongsTo(const std::string& key) {
    return Meta("account") == key;
}

bool CSyncLedger::UseAccount(const std::string& key) {
    // The same account keeps its tables untouched, so this can be called before each sync.
    if (Meta("account") == key) {
        return true;
    }
    // One transaction, so records of the old account are not seen under the new key. syncMeta must
    // be emptied before the key is written, or the key would go with it. The newest time goes too,
    // so NewestUsec starts again from 0.
    return Begin() && db.Exec("DELETE FROM syncFeeds") == SQLITE_OK &&
           db.Exec("DELETE FROM syncItems") == SQLITE_OK &&
           db.Exec("DELETE FROM syncQueue") == SQLITE_OK &&
           db.Exec("DELETE FROM syncMarkAll") == SQLITE_OK &&
           db.Exec("DELETE FROM syncMeta") == SQLITE_OK && SetMeta("account", key) && Commit();
}

// No row and a failed read look the same to the caller: no feed.
std::optional<CSyncFeed> CSyncLedger::FeedByStream(const std::string& streamId) {
    CSqliteStatement s(db, kSelectFeedByStream);
    s.Bind(1, U16(streamId));
    if (s.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return FeedOfRow(s);
}

// Replaces the whole row, so feed must be complete: to change one field, read the feed, alter it
// and put it back.
bool CSyncLedger::PutFeed(const CSyncFeed& feed) {
    CSqliteStatement s(db,
                       "INSERT OR REPLACE INTO syncFeeds(streamId, storeName, url, title, label, "
                       "detached, serverTitle, serverLabel) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, U16(feed.streamId))
        .Bind(2, feed.storeName)
        .Bind(3, U16(feed.url))
        .Bind(4, feed.title)
        .Bind(5, feed.label)
        .Bind(6, int64_t{feed.detached});
    // NULL in both columns is how FeedOfRow later knows that the server's names were not recorded;
    // binding the empty strings would not say that.
    if (feed.serverRecorded) {
        s.Bind(7, feed.serverTitle).Bind(8, feed.serverLabel);
    } else {
        s.BindNull(7).BindNull(8);
    }
    return Done(s);
}

std::vector<CSyncFeed> CSyncLedger::Feeds() {
    std::vector<CSyncFeed> feeds;
    CSqliteStatement s(db, kSelectFeeds);
    while (s.Step() == SQLITE_ROW) {
        feeds.push_back(FeedOfRow(s));
    }
    return feeds;
}

bool CSyncLedger::RemoveFeed(const std::string& streamId) {
    std::optional<CSyncFeed> feed = FeedByStream(streamId);
    // A feed that is not there counts as removed, so the call can be repeated.
    if (!feed) {
        return true;
    }
    if (!Begin()) {
        return false;
    }
    // Must run before the items are deleted: syncQueue knows no store, and the inner query finds
    // the item ids through syncItems.
    CSqliteStatement queue(db,
                           "DELETE FROM syncQueue WHERE itemId IN "
                           "(SELECT itemId FROM syncItems WHERE storeName = ?)");
    queue.Bind(1, feed->storeName);
    CSqliteStatement items(db, "DELETE FROM syncItems WHERE storeName = ?");
    items.Bind(1, feed->storeName);
    CSqliteStatement marks(db, "DELETE FROM syncMarkAll WHERE streamId = ?");
    marks.Bind(1, U16(streamId));
    CSqliteStatement row(db, "DELETE FROM syncFeeds WHERE streamId = ?");
    row.Bind(1, U16(streamId));
    // Stops at the first failure and rolls back, so a feed does not lose its items while its own
    // row stays, or the other way round.
    if (!Done(queue) || !Done(items) || !Done(marks) || !Done(row)) {
        db.Exec("ROLLBACK");
        return false;
    }
    return Commit();
}

bool CSyncLedger::HasItem(const std::string& itemId) {
    CSqliteStatement s(db, "SELECT 1 FROM syncItems WHERE itemId = ?");
    s.Bind(1, U16(itemId));
    return s.Step() == SQLITE_ROW;
}

// Writes the whole row and replaces one with the same id. To change the states alone use
// SetItemStates, which leaves store, record and link as they are.
bool CSyncLedger::PutItem(const CSyncItem& item) {
    CSqliteStatement s(db,
                       "INSERT OR REPLACE INTO syncItems(itemId, storeName, record, link, "
                       "read, starred) VALUES(?, ?, ?, ?, ?, ?)");
    s.Bind(1, U16(item.itemId))
        .Bind(2, item.storeName)
        .Bind(3, item.recordId)
        .Bind(4, item.link)
        .Bind(5, int64_t{item.read})
        .Bind(6, int64_t{item.starred});
    return Done(s);
}

// An id that is not in the table changes nothing and still gives true; HasItem tells the
// difference.
bool CSyncLedger::SetItemStates(const std::string& itemId, bool read, bool starred) {
    CSqliteStatement s(db, "UPDATE syncItems SET read = ?, starred = ? WHERE itemId = ?");
    s.Bind(1, int64_t{read}).Bind(2, int64_t{starred}).Bind(3, U16(itemId));
    return Done(s);
}

std::vector<CSyncItem> CSyncLedger::Items() {
    std::vector<CSyncItem> items;
    CSqliteStatement s(db, "SELECT itemId, storeName, record, link, read, starred FROM syncItems");
    while (s.Step() == SQLITE_ROW) {
        CSyncItem& item = items.emplace_back();
        item.itemId = U8(s.ColumnText(0));
        item.storeName = s.ColumnText(1);
        item.recordId = s.ColumnInt64(2);
        item.link = s.ColumnText(3);
        item.read = s.ColumnInt64(4) != 0;
        item.starred = s.ColumnInt64(5) != 0;
    }
    return items;
}

// Keeps one row for a state and item: the UNIQUE rule of the table replaces the earlier one, so
// marking an item read and then unread leaves just "unread" to send. The new row also gets a new,
// higher id and moves to the end of the queue.
bool CSyncLedger::Queue(const std::string& state, const std::string& itemId, bool on) {
    CSqliteStatement s(db, "INSERT INTO syncQueue(state, itemId, value) VALUES(?, ?, ?)");
    s.Bind(1, U16(state)).Bind(2, U16(itemId)).Bind(3, int64_t{on});
    return Done(s);
}

// Oldest first, by id. The id goes along so that the caller can unqueue exactly the rows it has
// sent.
std::vector<CSyncChange> CSyncLedger::Queued() {
    std::vector<CSyncChange> changes;
    CSqliteStatement s(db, "SELECT id, state, itemId, value FROM syncQueue ORDER BY id");
    while (s.Step() == SQLITE_ROW) {
        changes.push_back(
            {s.ColumnInt64(0), U8(s.ColumnText(1)), U8(s.ColumnText(2)), s.ColumnInt64(3) != 0});
    }
    return changes;
}

// Removes the row that was read and no later one: if the same item was queued again in the
// meantime, as id 8 in place of 7, deleting 7 finds nothing and the newer change stays.
bool CSyncLedger::Unqueue(int64_t id) {
    CSqliteStatement s(db, "DELETE FROM syncQueue WHERE id = ?");
    s.Bind(1, id);
    return Done(s);
}

// Drops whatever waits for this state and item, however recent; the other state of the same item
// is not touched.
bool CSyncLedger::Unqueue(const std::string& state, const std::string& itemId) {
    CSqliteStatement s(db, "DELETE FROM syncQueue WHERE state = ? AND itemId = ?");
    s.Bind(1, U16(state)).Bind(2, U16(itemId));
    return Done(s);
}

// One time per stream: a second call replaces the first and puts the stream at the end of the
// order in which MarkAllQueued lists them.
bool CSyncLedger::QueueMarkAll(const std::string& streamId, int64_t usec) {
    CSqliteStatement s(db, "INSERT OR REPLACE INTO syncMarkAll(streamId, usec) VALUES(?, ?)");
    s.Bind(1, U16(streamId)).Bind(2, usec);
    return Done(s);
}

std::vector<std::pair<std::string, int64_t>> CSyncLedger::MarkAllQueued() {
    std::vector<std::pair<std::string, int64_t>> marks;
    CSqliteStatement s(db, "SELECT streamId, usec FROM syncMarkAll ORDER BY rowid");
    while (s.Step() == SQLITE_ROW) {
        marks.emplace_back(U8(s.ColumnText(0)), s.ColumnInt64(1));
    }
    return marks;
}

bool CSyncLedger::UnqueueMarkAll(const std::string& streamId) {
    CSqliteStatement s(db, "DELETE FROM syncMarkAll WHERE streamId = ?");
    s.Bind(1, U16(streamId));
    return Done(s);
}

int64_t CSyncLedger::NewestUsec() {
    std::string text = Meta("newestUsec");
    // Stays 0 when nothing has been stored: Meta then gives an empty text, and from_chars leaves
    // the value alone when it finds no number.
    int64_t usec = 0;
    std::from_chars(text.data(), text.data() + text.size(), usec);  // damaged: 0, all again
    return usec;
}

bool CSyncLedger::SetNewestUsec(int64_t usec) {
    // Stored as decimal text because the value column of syncMeta is TEXT; NewestUsec reads it
    // back.
    return SetMeta("newestUsec", std::to_string(usec));
}

bool CSyncLedger::Begin() {
    // IMMEDIATE takes the write lock at once, so another writer makes this call fail rather than a
    // statement halfway through the transaction.
    return db.Exec("BEGIN IMMEDIATE") == SQLITE_OK;
}

bool CSyncLedger::Commit() {
    return db.Exec("COMMIT") == SQLITE_OK;
}

// A missing key and an empty value both come back as an empty string, so callers cannot tell them
// apart.
std::string CSyncLedger::Meta(const char* key) {
    CSqliteStatement s(db, "SELECT value FROM syncMeta WHERE key = ?");
    s.Bind(1, Ascii(key));
    return s.Step() == SQLITE_ROW ? U8(s.ColumnText(0)) : std::string();
}

// Opens no transaction of its own, which lets UseAccount call it inside one.
bool CSyncLedger::SetMeta(const char* key, const std::string& value) {
    CSqliteStatement s(db, "INSERT OR REPLACE INTO syncMeta(key, value) VALUES(?, ?)");
    s.Bind(1, Ascii(key)).Bind(2, U16(value));
    return Done(s);
}

}  // namespace vantrel
