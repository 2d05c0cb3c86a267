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
    url TEXT NOT NULL);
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
)sql";

std::u16string U16(std::string_view text) {
    return Utf8ToUtf16(text);
}

std::string U8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

bool Done(CSqliteStatement& statement) {
    return statement.Step() == SQLITE_DONE;
}

}  // namespace

bool CSyncLedger::Open() {
    db.Close();
    return ConnectVolume(db) && db.Exec(kTables) == SQLITE_OK;
}

bool CSyncLedger::UseAccount(const std::string& key) {
    if (Meta("account") == key) {
        return true;
    }
    return Begin() && db.Exec("DELETE FROM syncFeeds") == SQLITE_OK &&
           db.Exec("DELETE FROM syncItems") == SQLITE_OK &&
           db.Exec("DELETE FROM syncQueue") == SQLITE_OK &&
           db.Exec("DELETE FROM syncMeta") == SQLITE_OK && SetMeta("account", key) && Commit();
}

std::optional<CSyncFeed> CSyncLedger::FeedByStream(const std::string& streamId) {
    CSqliteStatement s(db, "SELECT storeName, url FROM syncFeeds WHERE streamId = ?");
    s.Bind(1, U16(streamId));
    if (s.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return CSyncFeed{streamId, std::u16string(s.ColumnText(0)), U8(s.ColumnText(1))};
}

bool CSyncLedger::PutFeed(const CSyncFeed& feed) {
    CSqliteStatement s(db,
                       "INSERT OR REPLACE INTO syncFeeds(streamId, storeName, url) "
                       "VALUES(?, ?, ?)");
    s.Bind(1, U16(feed.streamId)).Bind(2, feed.storeName).Bind(3, U16(feed.url));
    return Done(s);
}

std::vector<CSyncFeed> CSyncLedger::Feeds() {
    std::vector<CSyncFeed> feeds;
    CSqliteStatement s(db, "SELECT streamId, storeName, url FROM syncFeeds");
    while (s.Step() == SQLITE_ROW) {
        feeds.push_back(
            {U8(s.ColumnText(0)), std::u16string(s.ColumnText(1)), U8(s.ColumnText(2))});
    }
    return feeds;
}

bool CSyncLedger::HasItem(const std::string& itemId) {
    CSqliteStatement s(db, "SELECT 1 FROM syncItems WHERE itemId = ?");
    s.Bind(1, U16(itemId));
    return s.Step() == SQLITE_ROW;
}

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

bool CSyncLedger::Queue(const std::string& state, const std::string& itemId, bool on) {
    CSqliteStatement s(db, "INSERT INTO syncQueue(state, itemId, value) VALUES(?, ?, ?)");
    s.Bind(1, U16(state)).Bind(2, U16(itemId)).Bind(3, int64_t{on});
    return Done(s);
}

std::vector<CSyncChange> CSyncLedger::Queued() {
    std::vector<CSyncChange> changes;
    CSqliteStatement s(db, "SELECT id, state, itemId, value FROM syncQueue ORDER BY id");
    while (s.Step() == SQLITE_ROW) {
        changes.push_back(
            {s.ColumnInt64(0), U8(s.ColumnText(1)), U8(s.ColumnText(2)), s.ColumnInt64(3) != 0});
    }
    return changes;
}

bool CSyncLedger::Unqueue(int64_t id) {
    CSqliteStatement s(db, "DELETE FROM syncQueue WHERE id = ?");
    s.Bind(1, id);
    return Done(s);
}

int64_t CSyncLedger::NewestUsec() {
    std::string text = Meta("newestUsec");
    int64_t usec = 0;
    std::from_chars(text.data(), text.data() + text.size(), usec);  // damaged: 0, all again
    return usec;
}

bool CSyncLedger::SetNewestUsec(int64_t usec) {
    return SetMeta("newestUsec", std::to_string(usec));
}

bool CSyncLedger::Begin() {
    return db.Exec("BEGIN IMMEDIATE") == SQLITE_OK;
}

bool CSyncLedger::Commit() {
    return db.Exec("COMMIT") == SQLITE_OK;
}

std::string CSyncLedger::Meta(const char* key) {
    CSqliteStatement s(db, "SELECT value FROM syncMeta WHERE key = ?");
    s.Bind(1, Ascii(key));
    return s.Step() == SQLITE_ROW ? U8(s.ColumnText(0)) : std::string();
}

bool CSyncLedger::SetMeta(const char* key, const std::string& value) {
    CSqliteStatement s(db, "INSERT OR REPLACE INTO syncMeta(key, value) VALUES(?, ?)");
    s.Bind(1, Ascii(key)).Bind(2, U16(value));
    return Done(s);
}

}  // namespace vantrel
