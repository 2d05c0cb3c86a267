#include "update/ItemVolume.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/CItemStore.h"
#include "update/CPositionCache.h"
#include "update/PubDate.h"
#include "update/SearchIndex.h"

namespace vantrel {

namespace {

std::mutex volumeMutex;
std::string volumePath;  // UTF-8; empty when nothing is mounted
// The mount keeps one connection open for the life of the process, so the
// write-ahead log and its index persist between the short connections of the
// store operations instead of being rebuilt by each of them.
CSqliteDb mountConnection;
std::atomic<int> busyTimeout{5000};
std::atomic<int64_t> mapSize{int64_t{1} << 30};
std::atomic<int> cacheKiB{2000};
// SQLite's own wal_autocheckpoint, which a connection keeps unless told.
constexpr int kDefaultCheckpointPages = 1000;
std::atomic<int> checkpointPages{kDefaultCheckpointPages};
std::atomic<uint64_t> mountCount{0};

// Layout 1. A database of the volume is a row of `stores`; its records are
// the rows of `records` that name it. The counters in `stores` are kept by
// triggers: recordCount answers the record count at once, and generation
// changes whenever positions may have changed (see CPositionCache). The long
// description comes last in a row, so that reading the other columns never
// walks through it.
const char* const kLayout1 = R"sql(
CREATE TABLE stores(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    sortTag INTEGER NOT NULL,
    sortFlags INTEGER NOT NULL,
    recordCount INTEGER NOT NULL DEFAULT 0,
    generation INTEGER NOT NULL DEFAULT 0);
CREATE TABLE records(
    id INTEGER PRIMARY KEY,
    store INTEGER NOT NULL,
    title TEXT,
    link TEXT,
    pubDate TEXT,
    readState TEXT,
    pubTime INTEGER,
    description TEXT);
CREATE INDEX recordsByTime ON records(store, pubTime, id);
CREATE INDEX recordsByLink ON records(store, link);
CREATE TRIGGER recordAdded AFTER INSERT ON records BEGIN
    UPDATE stores SET recordCount = recordCount + 1, generation = generation + 1
        WHERE id = NEW.store;
END;
CREATE TRIGGER recordRemoved AFTER DELETE ON records BEGIN
    UPDATE stores SET recordCount = recordCount - 1, generation = generation + 1
        WHERE id = OLD.store;
END;
CREATE TRIGGER recordMoved AFTER UPDATE OF pubTime ON records
    WHEN OLD.pubTime IS NOT NEW.pubTime BEGIN
    UPDATE stores SET generation = generation + 1 WHERE id = NEW.store;
END;
PRAGMA user_version = 1;
)sql";

// Layout 2. Publication times were the clock time a feed wrote, its zone
// dropped and the fields the text lacked taken from the clock; they become
// UTC, read again from the stored date text. A text that holds no date
// keeps its time: that of the day the record was stored. The text itself
// stays as it is. ParsedPubTime is the date parser, given to the patching
// connection by RegisterPatchFunctions.
const char* const kLayout2 = R"sql(
UPDATE records SET pubTime = coalesce(ParsedPubTime(pubDate), pubTime);
PRAGMA user_version = 2;
)sql";

// Layout 3: an item without a link is known by its key (its id in the feed),
// so that such items are stored once each instead of sharing the empty link.
// Only records without a link carry a key; the index holds only them.
const char* const kLayout3 = R"sql(
ALTER TABLE records ADD COLUMN itemKey TEXT;
CREATE INDEX recordsByKey ON records(store, itemKey) WHERE itemKey IS NOT NULL;
PRAGMA user_version = 3;
)sql";

// Layout 4: what a reader with hundreds of feeds needs.
//  - unreadCount beside recordCount, kept by triggers on insert (the one
//    that counts records: one update of the store a record), mark and
//    delete, so every program that writes records (the window, the update
//    worker, the companion tool, a later sync) keeps the counts right and
//    reading them never counts records. `IS` compares without NULLs: a record
//    without a state is not unread.
//  - recordsUnread finds the next unread record without walking read ones;
//    recordsByPubTime lists every record newest first, so that a search
//    walks it and stops at its last result instead of sorting every match.
//  - tombstones: the links (or item keys) of records that retention removed,
//    which the duplicate test sees, so a pruned item never comes back while
//    its feed still lists it. They go with their database.
//  - searchIndex: the text of every record's title and description (markup
//    removed), split by the "vantrel" tokenizer (SearchIndex.h), which every
//    connection registers (ConnectVolume). Its rowid is the record's id.
//  - searchBacklog: the ids of the records whose text the index does not
//    hold yet. Storing a record (or changing its text) only queues its id
//    here, so that storing stays cheap; IndexSearchBacklog indexes the queue
//    in batches, off the path that stores items (the window's background
//    indexer after each update, the companion tool at the end of an update
//    and before a search). Removing a record removes its text and its id.
//    The records stored before this layout start in the backlog.
const char* const kLayout4 = R"sql(
ALTER TABLE stores ADD COLUMN unreadCount INTEGER NOT NULL DEFAULT 0;
UPDATE stores SET unreadCount = (SELECT count(*) FROM records
    WHERE records.store = stores.id AND records.readState = 'UnRead');
CREATE INDEX recordsUnread ON records(store, pubTime, id) WHERE readState = 'UnRead';
CREATE INDEX recordsByPubTime ON records(pubTime);
DROP TRIGGER recordAdded;
CREATE TRIGGER recordAdded AFTER INSERT ON records BEGIN
    UPDATE stores SET recordCount = recordCount + 1, generation = generation + 1,
        unreadCount = unreadCount + (NEW.readState IS 'UnRead') WHERE id = NEW.store;
END;
CREATE TRIGGER unreadRemoved AFTER DELETE ON records WHEN OLD.readState IS 'UnRead' BEGIN
    UPDATE stores SET unreadCount = unreadCount - 1 WHERE id = OLD.store;
END;
CREATE TRIGGER unreadMarked AFTER UPDATE OF readState ON records
    WHEN (OLD.readState IS 'UnRead') <> (NEW.readState IS 'UnRead') BEGIN
    UPDATE stores SET unreadCount = unreadCount +
        CASE WHEN NEW.readState IS 'UnRead' THEN 1 ELSE -1 END WHERE id = NEW.store;
END;
CREATE TABLE tombstones(
    store INTEGER NOT NULL,
    link TEXT NOT NULL,
    PRIMARY KEY(store, link)) WITHOUT ROWID;
CREATE TRIGGER storeRemoved AFTER DELETE ON stores BEGIN
    DELETE FROM tombstones WHERE store = OLD.id;
END;
CREATE VIRTUAL TABLE searchIndex USING fts5(title, body, tokenize = 'vantrel');
CREATE TABLE searchBacklog(id INTEGER PRIMARY KEY);
INSERT INTO searchBacklog SELECT id FROM records;
CREATE TRIGGER recordUnindexed AFTER DELETE ON records BEGIN
    DELETE FROM searchIndex WHERE rowid = OLD.id;
    DELETE FROM searchBacklog WHERE id = OLD.id;
END;
PRAGMA user_version = 4;
)sql";

// Layout 5: storing a record writes no row for the search index. The
// records the index lacks are those above a high-water mark of record ids
// (searchMark.indexedUpTo, one row) and the ids still in searchBacklog (the
// records stored before layout 4, and records whose text changed), so an
// insert costs nothing for search. Record ids are not AUTOINCREMENT: once
// the highest record goes, a new record can get an id at or below the
// mark, so removing a record lowers the mark to the highest id left
// whenever it stood above it. Every record of a layout 4 volume that is
// not in the backlog is indexed: the mark starts at the highest id.
const char* const kLayout5 = R"sql(
CREATE TABLE searchMark(indexedUpTo INTEGER NOT NULL);
INSERT INTO searchMark SELECT coalesce(max(id), 0) FROM records;
DROP TRIGGER recordUnindexed;
CREATE TRIGGER recordUnindexed AFTER DELETE ON records BEGIN
    DELETE FROM searchIndex WHERE rowid = OLD.id;
    DELETE FROM searchBacklog WHERE id = OLD.id;
    UPDATE searchMark SET indexedUpTo =
        min(indexedUpTo, (SELECT coalesce(max(id), 0) FROM records))
        WHERE indexedUpTo >= OLD.id;
END;
PRAGMA user_version = 5;
)sql";

// Layout 6: the search index keeps no copy of the text (content=''), which
// doubled every description in the volume and in the work of indexing it.
// Its tokenizer reads the stored values themselves: the description as
// HTML and the title as the markup of its text ('&' and '<' written as
// references), so the index holds what it held before. Without content,
// FTS5 forgets a document only when given its values again ('delete'): a
// record is in the index when its id is at or below the mark and not
// queued, and these triggers give the values of such a record before they
// go (removed) or change (the record is queued to be indexed again). The
// index is made again from the records: the mark starts at zero.
const char* const kLayout6 = R"sql(
DROP TRIGGER recordUnindexed;
DROP TABLE searchIndex;
CREATE VIRTUAL TABLE searchIndex USING fts5(title, body, content = '',
    tokenize = 'vantrel markup');
DELETE FROM searchBacklog;
UPDATE searchMark SET indexedUpTo = 0;
CREATE TRIGGER recordUnindexed AFTER DELETE ON records BEGIN
    INSERT INTO searchIndex(searchIndex, rowid, title, body)
        SELECT 'delete', OLD.id, replace(replace(OLD.title, '&', '&amp;'), '<', '&lt;'),
            OLD.description
        WHERE OLD.id <= (SELECT indexedUpTo FROM searchMark)
            AND NOT EXISTS (SELECT 1 FROM searchBacklog WHERE id = OLD.id);
    DELETE FROM searchBacklog WHERE id = OLD.id;
    UPDATE searchMark SET indexedUpTo =
        min(indexedUpTo, (SELECT coalesce(max(id), 0) FROM records))
        WHERE indexedUpTo >= OLD.id;
END;
CREATE TRIGGER recordRetexted AFTER UPDATE OF title, description ON records
    WHEN OLD.title IS NOT NEW.title OR OLD.description IS NOT NEW.description BEGIN
    INSERT INTO searchIndex(searchIndex, rowid, title, body)
        SELECT 'delete', OLD.id, replace(replace(OLD.title, '&', '&amp;'), '<', '&lt;'),
            OLD.description
        WHERE OLD.id <= (SELECT indexedUpTo FROM searchMark)
            AND NOT EXISTS (SELECT 1 FROM searchBacklog WHERE id = OLD.id);
    INSERT OR IGNORE INTO searchBacklog(id)
        SELECT OLD.id WHERE OLD.id <= (SELECT indexedUpTo FROM searchMark);
END;
PRAGMA user_version = 6;
)sql";

// Patches from one layout to the next, in order: kPatches[v - 1] brings a
// volume of layout v - 1 to layout v. All the patches a volume needs run in
// one transaction.
const char* const kPatches[] = {kLayout1, kLayout2, kLayout3, kLayout4, kLayout5, kLayout6};
static_assert(std::size(kPatches) == kVolumeVersion);

enum class Outcome { Mounted, Damaged, Refused };

// ParsedPubTime(text): the UTC file time of the date in text, NULL when it
// holds none (ParsePubDate).
void ParsedPubTime(sqlite3_context* context, int, sqlite3_value** values) {
    int64_t fileTime = 0;
    if (sqlite3_value_type(values[0]) == SQLITE_TEXT) {
        auto* text = static_cast<const char16_t*>(sqlite3_value_text16(values[0]));
        size_t length = static_cast<size_t>(sqlite3_value_bytes16(values[0])) / 2;
        if (text && ParsePubDate(std::u16string_view(text, length), fileTime)) {
            sqlite3_result_int64(context, fileTime);
            return;
        }
    }
    sqlite3_result_null(context);
}

// The functions of our own that the patches call. Direct-only: the schema
// never names them, so the connections of other programs (and our own
// later ones, which lack them) can always read it.
int RegisterPatchFunctions(CSqliteDb& db) {
    return sqlite3_create_function_v2(db.Handle(), "ParsedPubTime", 1,
                                      SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                      nullptr, ParsedPubTime, nullptr, nullptr, nullptr);
}

// A result code that says the file is not a usable database, as opposed to
// one that says we may not or cannot reach it now.
bool IsDamage(int rc) {
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT;
}

Outcome Classify(int rc) {
    return IsDamage(rc) ? Outcome::Damaged : Outcome::Refused;
}

// SQLite takes a file shorter than one page for an empty database and would
// write over it: such a file must start as a database file does, or it is
// not a volume.
bool LooksLikeDatabase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return true;  // missing (a new volume), or opening it will tell
    }
    char head[16] = {};
    in.read(head, sizeof head);
    std::streamsize got = in.gcount();
    return got == 0 || (got == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0);
}

Outcome OpenVolume(const std::string& path, CSqliteDb& db) {
    if (!LooksLikeDatabase(path)) {
        return Outcome::Damaged;
    }
    int rc = db.Open(path, CSqliteDb::Mode::ReadWriteCreate);
    if (rc != SQLITE_OK) {
        return Classify(rc);
    }
    db.SetBusyTimeout(busyTimeout);
    if (!RegisterSearchTokenizer(db.Handle())) {
        return Outcome::Refused;  // without it the search index cannot be opened
    }
    {
        CSqliteStatement wal(db, "PRAGMA journal_mode=WAL");
        rc = wal.Step();
        if (rc != SQLITE_ROW) {
            return Classify(rc);
        }
        if (wal.ColumnText(0) != u"wal") {
            return Outcome::Refused;
        }
    }
    CSqliteStatement versionQuery(db, "PRAGMA user_version");
    rc = versionQuery.Step();
    if (rc != SQLITE_ROW) {
        return Classify(rc);
    }
    int64_t version = versionQuery.ColumnInt64(0);
    versionQuery = CSqliteStatement();
    if (version > kVolumeVersion) {
        return Outcome::Refused;  // a newer program's volume: keep it as it is
    }
    if (version == 0 && db.QueryInt("SELECT count(*) FROM sqlite_master", -1) != 0) {
        return Outcome::Damaged;  // some other database, not a volume
    }
    if (version < kVolumeVersion) {
        rc = RegisterPatchFunctions(db);
        if (rc != SQLITE_OK) {
            return Outcome::Refused;
        }
        rc = db.Exec("BEGIN IMMEDIATE");
        for (int64_t v = version; rc == SQLITE_OK && v < kVolumeVersion; ++v) {
            rc = db.Exec(kPatches[v]);
        }
        if (rc == SQLITE_OK) {
            rc = db.Exec("COMMIT");
        }
        if (rc != SQLITE_OK) {
            db.Exec("ROLLBACK");
            return Classify(rc);
        }
    }
    int64_t tables = db.QueryInt(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('stores', 'records')",
        -1);
    return tables == 2 ? Outcome::Mounted : Outcome::Damaged;
}

std::string TimeStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves a damaged volume and its log out of the way under a name not yet
// taken. False when it cannot be moved: then nothing may replace it.
bool MoveAside(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string base = file.string() + ".damaged-" + TimeStamp();
    fs::path aside = base;
    for (int n = 2; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    fs::rename(file, aside, ec);
    if (ec) {
        return false;
    }
    fs::path wal = file.string() + "-wal";
    if (fs::exists(wal, ec)) {
        fs::rename(wal, aside.string() + "-wal", ec);
    }
    fs::remove(file.string() + "-shm", ec);  // an index of the log, rebuilt on open
    return true;
}

}  // namespace

std::u16string ItemVolumePath() {
    return AppFolder() + u"/" + kVolumeFileName;
}

bool MountVolume(const std::u16string& path) {
    std::lock_guard lock(volumeMutex);
    ++mountCount;
    mountConnection.Close();
    // This thread's idle store connection would hold the old file open
    // until its next use; other threads drop theirs at their next use.
    CItemStore::DropIdleConnection();
    volumePath.clear();
    CPositionCache::Clear();

    std::filesystem::path file = ToPath(path);
    CSqliteDb db;
    Outcome outcome = OpenVolume(file.string(), db);
    if (outcome == Outcome::Damaged) {
        db.Close();
        if (!MoveAside(file)) {
            return false;
        }
        outcome = OpenVolume(file.string(), db);
    }
    if (outcome != Outcome::Mounted) {
        return false;
    }
    db.Exec("PRAGMA synchronous=NORMAL");
    volumePath = file.string();
    mountConnection = std::move(db);
    return true;
}

uint64_t VolumeMountCount() {
    return mountCount;
}

std::u16string MountedVolumePath() {
    std::lock_guard lock(volumeMutex);
    return Utf8ToUtf16(volumePath);
}

bool ConnectVolume(CSqliteDb& db) {
    std::string path;
    {
        std::lock_guard lock(volumeMutex);
        path = volumePath;
    }
    if (path.empty() || db.Open(path, CSqliteDb::Mode::ReadWrite) != SQLITE_OK) {
        db.Close();
        return false;
    }
    db.SetBusyTimeout(busyTimeout);
    if (!RegisterSearchTokenizer(db.Handle())) {
        db.Close();
        return false;
    }
    // Reads through a memory map share the system's file cache between the
    // short connections instead of each filling a page cache of its own.
    db.Exec(("PRAGMA mmap_size=" + std::to_string(mapSize.load())).c_str());
    db.Exec(("PRAGMA cache_size=-" + std::to_string(cacheKiB.load())).c_str());
    // With the write-ahead log, NORMAL keeps the file consistent through any
    // crash; only the last commits before a power loss can be rolled back.
    db.Exec("PRAGMA synchronous=NORMAL");
    if (const int pages = checkpointPages.load(); pages != kDefaultCheckpointPages) {
        db.Exec(("PRAGMA wal_autocheckpoint=" + std::to_string(pages)).c_str());
    }
    return true;
}

void SetVolumeBusyTimeout(int milliseconds) {
    busyTimeout = milliseconds;
}

void SetVolumeCheckpointPages(int pages) {
    checkpointPages = pages;
}

void SetVolumeMemory(int64_t mapBytes, int cacheKiBEach) {
    mapSize = mapBytes;
    cacheKiB = cacheKiBEach;
}

}  // namespace vantrel
