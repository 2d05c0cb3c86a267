#include "update/CHttpStateStore.h"

#include <filesystem>

#include "platform/CSqliteStatement.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

constexpr int kBusyWaitMs = 5000;

}  // namespace

std::u16string HttpStatePath() {
    return AppFolder() + u"/httpstate.db";
}

bool CHttpStateStore::CreateTable() {
    // WAL with NORMAL syncing: a crash may lose the last states (a cache),
    // never damage the file, and a write costs no flush of its own.
    db.Exec("PRAGMA journal_mode=WAL");
    db.Exec("PRAGMA synchronous=NORMAL");
    // One small row a feed, each read or written once an update: no cache
    // worth its memory.
    db.Exec("PRAGMA cache_size=-64");
    return db.Exec(
               "CREATE TABLE IF NOT EXISTS feed_http ("
               "store TEXT PRIMARY KEY, url TEXT NOT NULL, etag TEXT NOT NULL, "
               "last_modified TEXT NOT NULL, retry_after INTEGER NOT NULL, "
               "gone INTEGER NOT NULL, moved_to TEXT NOT NULL)") == SQLITE_OK;
}

bool CHttpStateStore::Open() {
    std::string path = Utf16ToUtf8(HttpStatePath());
    if (db.Open(path, CSqliteDb::Mode::ReadWriteCreate) != SQLITE_OK) {
        db.Close();
        return false;
    }
    db.SetBusyTimeout(kBusyWaitMs);
    if (CreateTable()) {
        return true;
    }
    const std::string error = db.LastError();
    db.Close();
    if (error.find("not a database") == std::string::npos &&
        error.find("malformed") == std::string::npos) {
        return false;  // busy or a full disk: the file stays for a later update
    }
    // Damaged: start again with an empty file.
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(ToPath(HttpStatePath() + Ascii(suffix)), ec);
    }
    if (db.Open(path, CSqliteDb::Mode::ReadWriteCreate) != SQLITE_OK) {
        db.Close();
        return false;
    }
    db.SetBusyTimeout(kBusyWaitMs);
    if (!CreateTable()) {
        db.Close();
        return false;
    }
    return true;
}

CFeedHttpState CHttpStateStore::Read(const std::u16string& storeName) {
    CFeedHttpState state;
    if (!db.IsOpen()) {
        return state;
    }
    CSqliteStatement select(db,
                            "SELECT url, etag, last_modified, retry_after, gone, moved_to "
                            "FROM feed_http WHERE store = ?");
    select.Bind(1, storeName);
    if (select.Step() == SQLITE_ROW) {
        state.url = std::u16string(select.ColumnText(0));
        state.etag = Utf16ToUtf8(select.ColumnText(1));
        state.lastModified = Utf16ToUtf8(select.ColumnText(2));
        state.retryAfter = select.ColumnInt64(3);
        state.gone = select.ColumnInt64(4) != 0;
        state.movedTo = std::u16string(select.ColumnText(5));
    }
    return state;
}

bool CHttpStateStore::Write(const std::u16string& storeName, const CFeedHttpState& state) {
    if (!db.IsOpen()) {
        return false;
    }
    CSqliteStatement replace(db,
                             "INSERT OR REPLACE INTO feed_http (store, url, etag, last_modified, "
                             "retry_after, gone, moved_to) VALUES (?, ?, ?, ?, ?, ?, ?)");
    replace.Bind(1, storeName)
        .Bind(2, state.url)
        .Bind(3, Utf8ToUtf16(state.etag))
        .Bind(4, Utf8ToUtf16(state.lastModified))
        .Bind(5, state.retryAfter)
        .Bind(6, int64_t{state.gone ? 1 : 0})
        .Bind(7, state.movedTo);
    return replace.Step() == SQLITE_DONE;
}

CFeedHttpState StateForAddress(CFeedHttpState stored, const std::u16string& url) {
    if (!stored.movedTo.empty() && stored.movedTo == url) {
        stored.url = url;  // the catalogue has taken the new address
        stored.movedTo.clear();
        return stored;
    }
    if (stored.url != url) {
        CFeedHttpState fresh;
        fresh.url = url;
        return fresh;
    }
    return stored;
}

}  // namespace vantrel
