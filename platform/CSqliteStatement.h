#pragma once
// A prepared SQLite statement, finalized with the object. Values reach SQL
// only through the Bind calls, never through the SQL text.
#include <sqlite3.h>

#include <cstdint>
#include <string_view>

namespace vantrel {

class CSqliteDb;

class CSqliteStatement {
public:
    CSqliteStatement() = default;
    // Prepares sql on db; check Ok() (a failed prepare leaves no statement,
    // and then every Step returns SQLITE_ERROR).
    CSqliteStatement(CSqliteDb& db, const char* sql);
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;

    bool Ok() const { return statement != nullptr; }

    // Parameters count from 1. Text is copied, so it need not outlive the call.
    CSqliteStatement& Bind(int index, int64_t value);
    CSqliteStatement& Bind(int index, std::u16string_view text);
    CSqliteStatement& BindNull(int index);
    // The value of column of from's current row, as it is stored (text stays
    // in the database's encoding: nothing is converted).
    CSqliteStatement& BindColumn(int index, const CSqliteStatement& from, int column);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Makes the statement ready to run again; the bound values are cleared.
    void Reset();

    bool ColumnIsNull(int column) const;
    int64_t ColumnInt64(int column) const;
    // Valid until the next Step, Reset or a column call of another type.
    std::u16string_view ColumnText(int column) const;

private:
    sqlite3_stmt* statement = nullptr;
};

}  // namespace vantrel
