#include "update/ItemSearch.h"

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"
#include "update/SearchIndex.h"

namespace vantrel {

namespace {

// The columns every search reads, from records r and stores s.
constexpr char kColumns[] =
    "SELECT r.id, s.name, r.title, r.link, r.pubDate, r.readState, r.itemKey ";

// The condition on s.name for the databases searched, its values bound from
// parameter first on; returns the next free parameter.
std::string ScopeCondition(const std::vector<std::u16string>& stores) {
    if (stores.empty()) {
        return " AND s.name <> ?";
    }
    std::string sql = " AND s.name IN (";
    for (size_t i = 0; i < stores.size(); ++i) {
        sql += i == 0 ? "?" : ", ?";
    }
    return sql + ")";
}

int BindScope(CSqliteStatement& query, int first, const std::vector<std::u16string>& stores) {
    if (stores.empty()) {
        query.Bind(first, std::u16string_view(kFavouriteStore));
        return first + 1;
    }
    for (const std::u16string& name : stores) {
        query.Bind(first++, name);
    }
    return first;
}

}  // namespace

SearchOutcome SearchItems(std::u16string_view text, const std::vector<std::u16string>& stores,
                          size_t limit, std::vector<CNewsItem>& out) {
    out.clear();
    const CSearchQuery search = SearchQuery(text);
    if (search.kind == CSearchQuery::Kind::Nothing) {
        return SearchOutcome::Nothing;
    }
    CSqliteDb db;
    if (!ConnectVolume(db)) {
        return SearchOutcome::Failed;
    }
    // Records newest first (recordsByPubTime, its rowid order breaking ties)
    // until the limit: a common word stops early, a rare one walks the index
    // once, and no search sorts its matches.
    std::string sql = kColumns;
    sql += "FROM records r INDEXED BY recordsByPubTime JOIN stores s ON s.id = r.store WHERE ";
    if (search.kind == CSearchQuery::Kind::Index) {
        sql += "r.id IN (SELECT rowid FROM searchIndex WHERE searchIndex MATCH ?)";
    } else {
        sql += "1";
        for (size_t i = 0; i < search.likePatterns.size(); ++i) {
            sql += " AND r.title LIKE ? ESCAPE '\\'";
        }
    }
    sql += ScopeCondition(stores);
    sql += " ORDER BY r.pubTime DESC, r.id DESC LIMIT ?";
    CSqliteStatement query(db, sql.c_str());
    int parameter = 1;
    if (search.kind == CSearchQuery::Kind::Index) {
        query.Bind(parameter++, search.match);
    } else {
        for (const std::u16string& pattern : search.likePatterns) {
            query.Bind(parameter++, pattern);
        }
    }
    parameter = BindScope(query, parameter, stores);
    query.Bind(parameter, static_cast<int64_t>(limit));
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        CNewsItem& item = out.emplace_back();
        item.recordId = query.ColumnInt64(0);
        item.storeName = query.ColumnText(1);
        item.title = query.ColumnText(2);
        item.link = query.ColumnText(3);
        item.pubDate = query.ColumnText(4);
        item.readState = ReadStateFromText(query.ColumnText(5));
        if (item.link.empty() && !query.ColumnIsNull(6)) {
            item.guid = query.ColumnText(6);
        }
        item.loaded = true;
    }
    if (rc != SQLITE_DONE) {
        out.clear();
        return SearchOutcome::Failed;
    }
    return SearchOutcome::Done;
}

int64_t SearchBacklog() {
    CSqliteDb db;
    if (!ConnectVolume(db)) {
        return -1;
    }
    return db.QueryInt("SELECT coalesce(max(pending), 0) FROM searchBacklog", -1);
}

int64_t IndexSearchBacklog(size_t batch) {
    CSqliteDb db;
    if (!ConnectVolume(db) || db.Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        return -1;
    }
    const int64_t pending = db.QueryInt("SELECT coalesce(max(pending), 0) FROM searchBacklog", -1);
    if (pending <= 0) {
        db.Exec("ROLLBACK");
        return pending;
    }
    CSqliteStatement query(db,
                           "SELECT id, title, description FROM records WHERE id <= ? "
                           "ORDER BY id DESC LIMIT ?");
    query.Bind(1, pending).Bind(2, static_cast<int64_t>(batch));
    // A record stored since the layout came may have taken a freed id below
    // the backlog: it was indexed when written, and is not indexed twice.
    CSqliteStatement indexed(db, "SELECT 1 FROM searchIndex WHERE rowid = ?");
    CSqliteStatement add(db, "INSERT INTO searchIndex(rowid, title, body) VALUES(?, ?, ?)");
    int64_t lowest = pending + 1;
    size_t seen = 0;
    bool ok = true;
    int rc = SQLITE_DONE;
    while (ok && (rc = query.Step()) == SQLITE_ROW) {
        const int64_t id = query.ColumnInt64(0);
        lowest = id;
        ++seen;
        indexed.Bind(1, id);
        const bool known = indexed.Step() == SQLITE_ROW;
        indexed.Reset();
        if (known) {
            continue;
        }
        add.Bind(1, id).Bind(2, query.ColumnText(1)).Bind(3, SearchableText(query.ColumnText(2)));
        ok = add.Step() == SQLITE_DONE;
        add.Reset();
    }
    ok = ok && rc == SQLITE_DONE;
    // Fewer rows than asked: nothing is left below the lowest one.
    const int64_t left = seen < batch ? 0 : lowest - 1;
    CSqliteStatement progress(db, "UPDATE searchBacklog SET pending = ?");
    progress.Bind(1, left);
    ok = ok && progress.Step() == SQLITE_DONE;
    if (!ok || db.Exec("COMMIT") != SQLITE_OK) {
        db.Exec("ROLLBACK");
        return -1;
    }
    return left;
}

}  // namespace vantrel
