/*
 * Compiles one SQL statement and runs it, possibly many times: the Bind calls fill its parameters
 * and return the object so that they chain, Step moves to a row, and the column calls read that
 * row, counting columns from 0. Reset readies it for another run. The object owns the sqlite3_stmt
 * pointer, which is null after a failed prepare or a move.
 */
#include "platform/CSqliteStatement.h"

#include <utility>

#include "platform/CSqliteDb.h"

namespace vantrel {

CSqliteStatement::CSqliteStatement(CSqliteDb& db, const char* sql) {
    if (db.Handle()) {
        // The -1 makes SQLite read sql up to its terminating zero; the persistent flag tells it to
        // expect a long-lived statement.
        sqlite3_prepare_v3(db.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    }
}

CSqliteStatement::~CSqliteStatement() {
    sqlite3_finalize(statement);
}

CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept
    : statement(std::exchange(other.statement, nullptr)) {}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held so far is freed first, or its pointer would be lost.
        sqlite3_finalize(statement);
        statement = std::exchange(other.statement, nullptr);
    }
    return *this;
}

CSqliteStatement& CSqliteStatement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(statement, index, value);
    return *this;
}

CSqliteStatement& CSqliteStatement::Bind(int index, std::u16string_view text) {
    // A null pointer would bind NULL: an empty text must stay an empty text.
    const char16_t* data = text.empty() ? u"" : text.data();
    // The length is in bytes, not code units: three units give 6.
    sqlite3_bind_text16(statement, index, data, static_cast<int>(text.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
    return *this;
}

CSqliteStatement& CSqliteStatement::BindNull(int index) {
    sqlite3_bind_null(statement, index);
    return *this;
}

CSqliteStatement& CSqliteStatement::BindColumn(int index, const CSqliteStatement& from,
                                               int column) {
    sqlite3_bind_value(statement, index, sqlite3_column_value(from.statement, column));
    return *this;
}

int CSqliteStatement::Step() {
    if (!statement) {
        return SQLITE_ERROR;
    }
    return sqlite3_step(statement);
}

void CSqliteStatement::Reset() {
    if (statement) {
        sqlite3_reset(statement);
        // sqlite3_reset alone keeps the old bindings.
        sqlite3_clear_bindings(statement);
    }
}

bool CSqliteStatement::ColumnIsNull(int column) const {
    return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

int64_t CSqliteStatement::ColumnInt64(int column) const {
    return sqlite3_column_int64(statement, column);
}

std::u16string_view CSqliteStatement::ColumnText(int column) const {
    const void* text = sqlite3_column_text16(statement, column);
    if (!text) {
        return {};
    }
    // Asked after the text call, which may convert the value to UTF-16; 6 bytes then make 3 units.
    int bytes = sqlite3_column_bytes16(statement, column);
    return {static_cast<const char16_t*>(text), static_cast<size_t>(bytes) / sizeof(char16_t)};
}

}  // namespace vantrel
