#include "update/ItemSearch.h"

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"
#include "update/SearchIndex.h"

#include <limits>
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

namespace {

// The backlog: the queued ids and the records above the high-water mark,
// each once (a record above the mark is queued too when its text changed).
constexpr char kBacklogCount[] =
    "SELECT count(*) FROM (SELECT id FROM searchBacklog UNION "
    "SELECT id FROM records WHERE id > (SELECT indexedUpTo FROM searchMark))";

// A connection for the backlog. Counting the records above the mark and
// indexing them read their rows, after a first update the whole volume:
// through a map of the file every page read would count as the process's
// memory until the connection closes, so these read through the page cache,
// whose memory is bounded.
bool ConnectUnmapped(CSqliteDb& db) {
    return ConnectVolume(db) && db.Exec("PRAGMA mmap_size=0") == SQLITE_OK;
}

}  // namespace

int64_t SearchBacklog() {
    CSqliteDb db;
    if (!ConnectUnmapped(db)) {
        return -1;
    }
    return db.QueryInt(kBacklogCount, -1);
}

namespace {

// Which records above the high-water mark a batch takes.
enum class Order {
    NewestFirst,  // the newest first, the rest joining the queue
    OldestFirst,  // the oldest first, none queued: for runs that take them all
};

// Indexes one batch on db, in one transaction; returns the backlog left (at
// least; see below), -1 on failure (the transaction is rolled back).
int64_t IndexBatch(CSqliteDb& db, size_t batch, Order order) {
    if (db.Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        return -1;
    }
    // The ids of the batch are read before the queue and the mark change
    // under them.
    struct CQueued {
        int64_t id = 0;
        bool exists = false;
    };
    std::vector<CQueued> queued;
    int rc = SQLITE_DONE;
    auto readBatch = [&](CSqliteStatement& query) {
        while ((rc = query.Step()) == SQLITE_ROW) {
            queued.push_back({query.ColumnInt64(0), query.ColumnInt64(1) != 0});
        }
        query.Reset();
        return rc == SQLITE_DONE;
    };
    // First the records above the mark. Newest first, they are newer than
    // any queued id: the mark moves to the newest of them, and those the
    // batch cannot take join the queue, so the newest ids still go first.
    // Oldest first, the mark moves to the newest taken and nothing between
    // it and the old mark is left out.
    const int64_t mark = db.QueryInt("SELECT indexedUpTo FROM searchMark", -1);
    const bool newestFirst = order == Order::NewestFirst;
    bool ok = mark >= 0;
    if (ok) {
        CSqliteStatement fresh(db, newestFirst ? "SELECT id, 1 FROM records "
                                                 "WHERE id > ? ORDER BY id DESC LIMIT ?"
                                               : "SELECT id, 1 FROM records "
                                                 "WHERE id > ? ORDER BY id ASC LIMIT ?");
        fresh.Bind(1, mark).Bind(2, static_cast<int64_t>(batch));
        ok = readBatch(fresh);
    }
    if (ok && !queued.empty()) {
        const int64_t newest = newestFirst ? queued.front().id : queued.back().id;
        CSqliteStatement raise(db, "UPDATE searchMark SET indexedUpTo = ?");
        raise.Bind(1, newest);
        if (newestFirst && queued.size() == batch) {
            CSqliteStatement move(db,
                                  "INSERT OR IGNORE INTO searchBacklog(id) "
                                  "SELECT id FROM records WHERE id > ?1 AND id < ?2");
            move.Bind(1, mark).Bind(2, queued.back().id);
            ok = move.Step() == SQLITE_DONE;
        }
        ok = ok && raise.Step() == SQLITE_DONE;
    }
    // Then the queue (oldest first only once nothing is above the mark). A
    // queued id always has its record (removing a record removes its id),
    // but an id without one is still taken off the queue.
    if (ok && queued.size() < batch && (newestFirst || queued.empty())) {
        CSqliteStatement query(db,
                               "SELECT b.id, r.id IS NOT NULL "
                               "FROM searchBacklog b LEFT JOIN records r ON r.id = b.id "
                               "WHERE b.id < ?1 ORDER BY b.id DESC LIMIT ?2");
        query.Bind(1, queued.empty() ? std::numeric_limits<int64_t>::max() : queued.back().id)
            .Bind(2, static_cast<int64_t>(batch - queued.size()));
        ok = readBatch(query);
    }
    // None of the batch is in the index: records above the old mark never
    // were, and a queued record left it when it was queued (the triggers of
    // layout 6). The index reads the stored values as its triggers give them
    // back: the title as the markup of its text, the description as it is.
    // One row at a time through VALUES: an INSERT ... SELECT may write many
    // rows, so it runs in a savepoint, where FTS5 writes the terms it holds
    // out as a segment of their own (one a record instead of one a batch).
    CSqliteStatement text(db,
                          "SELECT replace(replace(title, '&', '&amp;'), '<', '&lt;'), "
                          "description FROM records WHERE id = ?");
    CSqliteStatement add(db, "INSERT INTO searchIndex(rowid, title, body) VALUES(?, ?, ?)");
    CSqliteStatement done(db, "DELETE FROM searchBacklog WHERE id = ?");
    for (size_t i = 0; ok && i < queued.size(); ++i) {
        const CQueued& q = queued[i];
        if (q.exists) {
            text.Bind(1, q.id);
            const int found = text.Step();
            ok = found == SQLITE_ROW || found == SQLITE_DONE;
            if (found == SQLITE_ROW) {
                add.Bind(1, q.id).BindColumn(2, text, 0).BindColumn(3, text, 1);
                ok = add.Step() == SQLITE_DONE;
                add.Reset();
            }
            text.Reset();
        }
        done.Bind(1, q.id);
        ok = ok && done.Step() == SQLITE_DONE;
        done.Reset();
    }
    // Newest first leaves nothing above the mark (it stands at the newest
    // record taken, or nothing was above it): the queue is the backlog.
    // Oldest first, a full batch may have left records above the mark, and
    // counting them would read them all: it answers 1, "more to do".
    int64_t left = -1;
    if (ok) {
        left = !newestFirst && queued.size() == batch
                   ? 1
                   : db.QueryInt("SELECT count(*) FROM searchBacklog", -1);
    }
    if (!ok || left < 0 || db.Exec("COMMIT") != SQLITE_OK) {
        db.Exec("ROLLBACK");
        return -1;
    }
    return left;
}

}  // namespace

int64_t IndexSearchBacklog(size_t batch) {
    CSqliteDb db;
    if (!ConnectUnmapped(db)) {
        return -1;
    }
    return IndexBatch(db, batch, Order::NewestFirst);
}

bool IndexWholeSearchBacklog(size_t batch) {
    return CSearchIndexer(batch).Finish();
}

int64_t CSearchIndexer::Step() {
    if (!connected && !(connected = ConnectUnmapped(db))) {
        return -1;
    }
    const int64_t left = IndexBatch(db, batch, Order::OldestFirst);
    // Other work runs between steps: the pages read stay in the system's
    // file cache, not in this connection's.
    sqlite3_db_release_memory(db.Handle());
    return left;
}

bool CSearchIndexer::Checkpoint() {
    if (!connected && !(connected = ConnectUnmapped(db))) {
        return false;
    }
    return sqlite3_wal_checkpoint_v2(db.Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                     nullptr) == SQLITE_OK;
}

bool CSearchIndexer::Finish() {
    int64_t left = 0;
    do {
        left = Step();
    } while (left > 0);
    return left == 0;
}

}  // namespace vantrel
