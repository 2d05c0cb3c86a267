#include "update/ItemSearch.h"

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"
#include "update/SearchIndex.h"

#include <string>
#include <vector>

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
    return db.QueryInt("SELECT count(*) FROM searchBacklog", -1);
}

int64_t IndexSearchBacklog(size_t batch) {
    CSqliteDb db;
    if (!ConnectVolume(db) || db.Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        return -1;
    }
    // A queued id always has its record (removing a record removes its id),
    // but an id without one is still taken off the queue.
    CSqliteStatement query(db,
                           "SELECT b.id, r.id IS NOT NULL, r.title, r.description "
                           "FROM searchBacklog b LEFT JOIN records r ON r.id = b.id "
                           "ORDER BY b.id DESC LIMIT ?");
    query.Bind(1, static_cast<int64_t>(batch));
    // The batch is read before the queue changes under it.
    struct CQueued {
        int64_t id = 0;
        bool exists = false;
        std::u16string title, body;
    };
    std::vector<CQueued> queued;
    int rc = SQLITE_DONE;
    while ((rc = query.Step()) == SQLITE_ROW) {
        queued.push_back({query.ColumnInt64(0), query.ColumnInt64(1) != 0,
                          std::u16string(query.ColumnText(2)),
                          SearchableText(query.ColumnText(3))});
    }
    query.Reset();
    CSqliteStatement drop(db, "DELETE FROM searchIndex WHERE rowid = ?");
    CSqliteStatement add(db, "INSERT INTO searchIndex(rowid, title, body) VALUES(?, ?, ?)");
    CSqliteStatement done(db, "DELETE FROM searchBacklog WHERE id = ?");
    bool ok = rc == SQLITE_DONE;
    for (size_t i = 0; ok && i < queued.size(); ++i) {
        const CQueued& q = queued[i];
        drop.Bind(1, q.id);
        ok = drop.Step() == SQLITE_DONE;
        drop.Reset();
        if (ok && q.exists) {
            add.Bind(1, q.id).Bind(2, q.title).Bind(3, q.body);
            ok = add.Step() == SQLITE_DONE;
            add.Reset();
        }
        done.Bind(1, q.id);
        ok = ok && done.Step() == SQLITE_DONE;
        done.Reset();
    }
    const int64_t left = ok ? db.QueryInt("SELECT count(*) FROM searchBacklog", -1) : -1;
    if (!ok || left < 0 || db.Exec("COMMIT") != SQLITE_OK) {
        db.Exec("ROLLBACK");
        return -1;
    }
    return left;
}

}  // namespace vantrel
