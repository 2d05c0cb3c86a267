#pragma once
// What the source files of CItemStore share (CItemStore.cpp, ItemStoreTriage.cpp):
// the open connection with its prepared statements, and the helpers that run
// and group their writes. Included by them alone.
#include <cstdint>

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "update/CItemStore.h"

namespace vantrel {

namespace itemstore {

// Runs statement once and resets it; true when it completed. rc receives
// the step's result code when given.
inline bool Run(CSqliteStatement& statement, int* rc = nullptr) {
    int result = statement.Step();
    statement.Reset();
    if (rc) {
        *rc = result;
    }
    return result == SQLITE_DONE;
}

// A result code that says the volume's file could not be written: the disk
// is full or failing, so the writes that follow would fail the same way.
inline bool IsDiskFailure(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// One group of writes that lands whole or not at all: its own transaction
// (BEGIN IMMEDIATE, so it waits for another writer instead of failing
// later), or a savepoint inside a batch already open.
class CWriteScope {
public:
    explicit CWriteScope(CSqliteDb& db) : db(db) {
        nested = db.InTransaction();
        rc = db.Exec(nested ? "SAVEPOINT pruneOrMark" : "BEGIN IMMEDIATE");
    }
    ~CWriteScope() {
        if (rc == SQLITE_OK && !done) {
            db.Exec(nested ? "ROLLBACK TO pruneOrMark" : "ROLLBACK");
            if (nested) {
                db.Exec("RELEASE pruneOrMark");
            }
        }
    }
    CWriteScope(const CWriteScope&) = delete;
    CWriteScope& operator=(const CWriteScope&) = delete;
    bool Started() const { return rc == SQLITE_OK; }
    // Keeps the writes; false (and they are dropped) when the commit fails,
    // with its result code in *result when given.
    bool Commit(int* result = nullptr) {
        int commit = db.Exec(nested ? "RELEASE pruneOrMark" : "COMMIT");
        if (result) {
            *result = commit;
        }
        done = commit == SQLITE_OK;
        return done;
    }

private:
    CSqliteDb& db;
    bool nested = false;
    bool done = false;
    int rc = SQLITE_OK;
};

}  // namespace itemstore

// One open database: the connection and the statements made on it, prepared
// when first used.
struct CItemStore::CConnection {
    CSqliteDb db;
    uint64_t mount = 0;  // VolumeMountCount when db was made
    int64_t databaseId = 0;
    bool descending = true;
    int64_t current = 0;  // record id of the current record
    CSqliteStatement find, insert, update, read, findLink, findKey, findUnkeyed, exists, state;
    CSqliteStatement tombstone;
    int tombstones = -1;  // whether the store has any (1) or none (0); -1: not asked yet

    CSqliteStatement& Prepared(CSqliteStatement& statement, const char* sql) {
        if (!statement.Ok()) {
            statement = CSqliteStatement(db, sql);
        }
        return statement;
    }
    const char* OrderBy() const {
        return descending ? " ORDER BY pubTime DESC, id DESC" : " ORDER BY pubTime ASC, id ASC";
    }
    // Generation and record count of the database; false when it is gone.
    bool State(int64_t& generation, int64_t& count) {
        auto& s = Prepared(state, "SELECT generation, recordCount FROM stores WHERE id = ?");
        s.Bind(1, databaseId);
        bool found = s.Step() == SQLITE_ROW;
        if (found) {
            generation = s.ColumnInt64(0);
            count = s.ColumnInt64(1);
        }
        s.Reset();
        return found;
    }
};

}  // namespace vantrel
