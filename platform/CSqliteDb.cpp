/*
 * Wraps one sqlite3 handle, where null means closed. Open stores the handle only after its checks
 * pass; Close and being moved from set it back to null. Without a handle, calls give a fixed
 * answer or do nothing instead of reaching SQLite. The busy timeout belongs to the handle, so it
 * must be set again after each Open.
 */
#include "platform/CSqliteDb.h"

#include <utility>

#include "platform/CSqliteStatement.h"

namespace vantrel {

CSqliteDb::~CSqliteDb() {
    Close();
}

CSqliteDb::CSqliteDb(CSqliteDb&& other) noexcept : db(std::exchange(other.db, nullptr)) {}

CSqliteDb& CSqliteDb::operator=(CSqliteDb&& other) noexcept {
    if (this != &other) {
        Close();
        db = std::exchange(other.db, nullptr);
    }
    return *this;
}

int CSqliteDb::Open(const std::string& path, Mode mode) {
    Close();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::ReadWriteCreate) {
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    // SQLite may fall back to read-only access and still report success for a read-write open, so
    // the result is checked here.
    if (rc == SQLITE_OK && sqlite3_db_readonly(handle, "main") == 1) {
        rc = SQLITE_READONLY;
    }
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(handle);  // a handle is returned even on failure
        return rc;
    }
    // Turns extended codes off, so callers compare primary codes only: SQLITE_BUSY_SNAPSHOT (517)
    // arrives as SQLITE_BUSY (517 & 255 = 5).
    sqlite3_extended_result_codes(handle, 0);
    db = handle;
    return SQLITE_OK;
}

void CSqliteDb::Close() {
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

void CSqliteDb::SetBusyTimeout(int milliseconds) {
    if (db) {
        sqlite3_busy_timeout(db, milliseconds);
    }
}

int CSqliteDb::Exec(const char* sql) {
    if (!db) {
        return SQLITE_MISUSE;
    }
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int64_t CSqliteDb::QueryInt(const char* sql, int64_t fallback) {
    CSqliteStatement statement(*this, sql);
    if (statement.Step() != SQLITE_ROW) {
        return fallback;
    }
    return statement.ColumnInt64(0);
}

int64_t CSqliteDb::LastInsertId() const {
    return db ? sqlite3_last_insert_rowid(db) : 0;
}

int CSqliteDb::Changes() const {
    return db ? sqlite3_changes(db) : 0;
}

bool CSqliteDb::InTransaction() const {
    return db && sqlite3_get_autocommit(db) == 0;
}

std::string CSqliteDb::LastError() const {
    return db ? sqlite3_errmsg(db) : "no connection";
}

}  // namespace vantrel
