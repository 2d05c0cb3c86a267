#pragma once
// One SQLite connection, closed with the object. Used from one thread at a
// time; each thread that reaches a database file opens its own connection.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

class CSqliteStatement;

class CSqliteDb {
public:
    enum class Mode { ReadWrite, ReadWriteCreate };

    CSqliteDb() = default;
    ~CSqliteDb();
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;
    CSqliteDb(CSqliteDb&& other) noexcept;
    CSqliteDb& operator=(CSqliteDb&& other) noexcept;

    // Opens the file at path (UTF-8). Returns the SQLite result code
    // (SQLITE_OK on success); on failure the object stays closed. A file that
    // can only be read open fails with SQLITE_READONLY rather than opening
    // read-only behind the caller's back.
    int Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return db != nullptr; }

    // Waits up to milliseconds for a lock another connection holds.
    void SetBusyTimeout(int milliseconds);
    // Runs SQL text that takes no values (schema, pragmas, transactions).
    // Returns the SQLite result code.
    int Exec(const char* sql);
    // The first column of the first row of a statement without values, as an
    // integer; fallback when there is no row or the statement fails.
    int64_t QueryInt(const char* sql, int64_t fallback);

    int64_t LastInsertId() const;
    int Changes() const;
    bool InTransaction() const;
    // The message of the last failure, for diagnostics.
    std::string LastError() const;

    sqlite3* Handle() const { return db; }

private:
    sqlite3* db = nullptr;
};

}  // namespace vantrel
