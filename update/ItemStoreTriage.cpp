// The triage operations of CItemStore: marking a database read, the next
// unread record, and retention (pruning, with the tombstones that keep pruned
// items from coming back).
#include <algorithm>
#include <string>
#include <vector>

#include "update/CItemStore.h"
#include "update/ItemStoreConnection.h"

namespace vantrel {

using itemstore::CWriteScope;
using itemstore::IsDiskFailure;
using itemstore::Run;

// Both updates run in one write scope and are committed only if each succeeds, so the copies are
// not marked without the originals.
bool CItemStore::MarkAllRead(bool favouriteCopies) {
    if (!connection) {
        return false;
    }
    CConnection& c = *connection;
    CWriteScope scope(c.db);
    if (!scope.Started()) {
        return false;
    }
    // Only rows that are exactly 'UnRead' change. A record with a NULL state stays NULL, and the
    // unreadMarked trigger lowers unreadCount once per row changed here.
    CSqliteStatement mark(c.db,
                          "UPDATE records SET readState = ?2 "
                          "WHERE store = ?1 AND readState = 'UnRead'");
    mark.Bind(1, c.databaseId).Bind(2, ReadStateText(ReadState::Read));
    int rc = SQLITE_OK;
    bool done = Run(mark, &rc);
    if (done && favouriteCopies) {
        // Matches by link, or by item key for items without one. Empty links are excluded on both
        // sides, or all linkless items would count as copies of each other. The store <> ?1 test
        // makes this a no-op when the database is the favourites itself; with no favourites store
        // the subquery is NULL and nothing matches.
        CSqliteStatement copies(
            c.db,
            "UPDATE records SET readState = ?2 "
            "WHERE store = (SELECT id FROM stores WHERE name = ?3) AND store <> ?1 "
            "AND readState = 'UnRead' AND ("
            "(link <> '' AND link IN (SELECT link FROM records WHERE store = ?1 AND link <> '')) "
            "OR (itemKey IS NOT NULL AND itemKey IN "
            "(SELECT itemKey FROM records WHERE store = ?1 AND itemKey IS NOT NULL)))");
        copies.Bind(1, c.databaseId)
            .Bind(2, ReadStateText(ReadState::Read))
            .Bind(3, std::u16string_view(kFavouriteStore));
        done = Run(copies, &rc);
    }
    done = done && scope.Commit(&rc);
    // Written on success too, so a completed call clears an earlier failure.
    diskFailed = !done && IsDiskFailure(rc);
    return done;
}

// Zero has two meanings: as the argument it starts from the first unread record, as the result it
// says there is none, or that the query failed.
int64_t CItemStore::NextUnread(int64_t afterRecordId) {
    if (!connection) {
        return 0;
    }
    CConnection& c = *connection;
    std::string sql = "SELECT id FROM records WHERE store = ?1 AND readState = 'UnRead'";
    if (afterRecordId != 0) {
        // The pair (pubTime, id) breaks ties between equal times. Descending with (100, 7), (100,
        // 5) and (90, 9), the record after id 7 is 5, then 9. If the given record is no longer in
        // this store, the comparison is NULL and the result is 0.
        sql += c.descending ? " AND (pubTime, id) < " : " AND (pubTime, id) > ";
        sql += "(SELECT pubTime, id FROM records WHERE id = ?2 AND store = ?1)";
    }
    sql += c.OrderBy();
    sql += " LIMIT 1";
    CSqliteStatement query(c.db, sql.c_str());
    query.Bind(1, c.databaseId);
    if (afterRecordId != 0) {
        query.Bind(2, afterRecordId);
    }
    return query.Step() == SQLITE_ROW ? query.ColumnInt64(0) : 0;
}

bool CItemStore::IsTombstoned(std::u16string_view linkOrKey) {
    if (!connection) {
        return false;
    }
    CConnection& c = *connection;
    // Most stores have none: the duplicate test then asks nothing per item.
    if (c.tombstones < 0) {
        CSqliteStatement any(c.db, "SELECT EXISTS(SELECT 1 FROM tombstones WHERE store = ?)");
        any.Bind(1, c.databaseId);
        // Negative means not asked yet, 0 none, 1 possibly some. A failed query also gives 1, so
        // the lookup below still runs instead of being skipped.
        c.tombstones = any.Step() == SQLITE_ROW && any.ColumnInt64(0) == 0 ? 0 : 1;
    }
    if (c.tombstones == 0) {
        return false;
    }
    auto& s = c.Prepared(c.tombstone, "SELECT 1 FROM tombstones WHERE store = ? AND link = ?");
    s.Bind(1, c.databaseId).Bind(2, linkOrKey);
    bool found = s.Step() == SQLITE_ROW;
    // The statement is kept for the next call; left on its row, it would hold its read open.
    s.Reset();
    return found;
}

// The list must hold item keys as well as links, since a tombstone stores either. An empty list
// drops every tombstone of this database.
bool CItemStore::ForgetTombstonesExcept(const std::vector<std::u16string>& listed) {
    if (!connection) {
        return false;
    }
    CConnection& c = *connection;
    std::vector<std::u16string> gone;
    {
        CSqliteStatement query(c.db, "SELECT link FROM tombstones WHERE store = ?");
        query.Bind(1, c.databaseId);
        while (query.Step() == SQLITE_ROW) {
            std::u16string_view link = query.ColumnText(0);
            if (std::find(listed.begin(), listed.end(), link) == listed.end()) {
                gone.emplace_back(link);
            }
        }
    }
    if (gone.empty()) {
        return true;
    }
    CWriteScope scope(c.db);
    if (!scope.Started()) {
        return false;
    }
    CSqliteStatement drop(c.db, "DELETE FROM tombstones WHERE store = ? AND link = ?");
    for (const std::u16string& link : gone) {
        drop.Bind(1, c.databaseId).Bind(2, link);
        if (!Run(drop)) {
            return false;
        }
    }
    // A cached count of 1 may outlive the last tombstone; later lookups then simply find nothing.
    return scope.Commit();
}

// Returns the number of records removed, 0 when there was nothing to do and -1 on failure. A limit
// of 0 is switched off; with both set, breaking either one removes a record.
int64_t CItemStore::Prune(int64_t olderThan, uint32_t keepItems) {
    if (!connection) {
        return -1;
    }
    CConnection& c = *connection;
    if (olderThan == 0 && keepItems == 0) {
        return 0;
    }
    // The candidates newest first: read, and no copy among the favourites.
    struct Victim {
        int64_t id;
        std::u16string mark;  // link, or item key; empty: no tombstone
    };
    std::vector<Victim> victims;
    {
        std::string sql =
            "SELECT r.id, r.pubTime, r.link, r.itemKey FROM records r "
            "WHERE r.store = ?1 AND r.readState IS NOT 'UnRead' "
            "AND NOT EXISTS (SELECT 1 FROM records f WHERE r.link <> '' AND f.link = r.link "
            "AND f.store = (SELECT id FROM stores WHERE name = ?2)) "
            "AND NOT EXISTS (SELECT 1 FROM records f WHERE r.itemKey IS NOT NULL "
            "AND f.itemKey = r.itemKey AND f.store = (SELECT id FROM stores WHERE name = ?2))";
        sql += c.descending ? " ORDER BY r.pubTime DESC, r.id DESC"
                            : " ORDER BY r.pubTime ASC, r.id ASC";
        CSqliteStatement query(c.db, sql.c_str());
        query.Bind(1, c.databaseId).Bind(2, std::u16string_view(kFavouriteStore));
        uint32_t kept = 0;
        int rc;
        while ((rc = query.Step()) == SQLITE_ROW) {
            // Only survivors are counted. With olderThan 100, keepItems 2 and times 150, 120, 110,
            // 90 in that order, the first two stay, 110 exceeds the count and 90 fails both tests.
            const bool tooOld = olderThan != 0 && query.ColumnInt64(1) < olderThan;
            const bool tooMany = keepItems != 0 && kept >= keepItems;
            if (!tooOld && !tooMany) {
                ++kept;
                continue;
            }
            Victim& victim = victims.emplace_back();
            victim.id = query.ColumnInt64(0);
            victim.mark = query.ColumnText(2);
            if (victim.mark.empty() && !query.ColumnIsNull(3)) {
                victim.mark = query.ColumnText(3);
            }
        }
        // An interrupted read abandons the prune before anything has been deleted.
        if (rc != SQLITE_DONE) {
            return -1;
        }
    }
    if (victims.empty()) {
        return 0;
    }
    CWriteScope scope(c.db);
    if (!scope.Started()) {
        return -1;
    }
    // Two victims may share a link, and (store, link) is the primary key, so the second insert
    // must be ignored rather than fail.
    CSqliteStatement bury(c.db, "INSERT OR IGNORE INTO tombstones(store, link) VALUES(?, ?)");
    CSqliteStatement drop(c.db, "DELETE FROM records WHERE id = ?");
    int rc = SQLITE_OK;
    c.tombstones = -1;  // asked again, whatever this prune leaves
    for (const Victim& victim : victims) {
        if (!victim.mark.empty()) {
            bury.Bind(1, c.databaseId).Bind(2, victim.mark);
            if (!Run(bury, &rc)) {
                diskFailed = IsDiskFailure(rc);
                return -1;
            }
        }
        // Shares the transaction with its tombstone, so neither is committed alone. The delete
        // triggers adjust the store's counters and the search index.
        drop.Bind(1, victim.id);
        if (!Run(drop, &rc)) {
            diskFailed = IsDiskFailure(rc);
            return -1;
        }
    }
    if (!scope.Commit(&rc)) {
        diskFailed = IsDiskFailure(rc);
        return -1;
    }
    c.current = 0;
    return static_cast<int64_t>(victims.size());
}

}  // namespace vantrel
