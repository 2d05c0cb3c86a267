/*
 * Keeps feeds' item stores in one SQLite volume: a store is a named row in the stores table, and
 * its items are rows of records that carry the store's id. Opening a store takes the thread's idle
 * connection, or makes one, and holds it until Close hands it back. Single records are reached by
 * seeking first, which sets the connection's current id, and reading second. Writes may be grouped
 * in a batch, which Close commits. The free functions at the end wrap this for callers who know a
 * feed store by name, and plug it into the catalogue.
 */
#include "update/CItemStore.h"

#include <algorithm>
#include <limits>

#include "catalogue/CCatalogue.h"
#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "update/CPositionCache.h"
#include "update/ItemStoreConnection.h"

namespace vantrel {

using itemstore::IsDiskFailure;
using itemstore::Run;

namespace {

// The stored texts of the read states.
constexpr char16_t kUnreadText[] = u"UnRead";
// The spelling is stored data: with another one, ReadStateFromText would answer None for records
// already written.
constexpr char16_t kReadText[] = u"Readed";

// The columns of the item properties, in record order.
struct Column {
    uint32_t tag;
    const char* name;
};
// The SELECT lists in ReadRecord and ReadAllRecords, the INSERT list and the parameters ?2 to ?8
// of the UPDATE follow this order. A column added or moved here has to be added or moved in those
// four statements too, or values land in the wrong columns.
constexpr Column kColumns[] = {
    {kPropTitle, "title"},     {kPropDescription, "description"}, {kPropLink, "link"},
    {kPropPubDate, "pubDate"}, {kPropReadState, "readState"},     {kPropPubTime, "pubTime"},
    {kPropItemKey, "itemKey"},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// The index within kColumns, or -1 for a tag that has no column, which BindColumns takes as a
// reason to refuse the record.
int ColumnOf(uint32_t tag) {
    for (int i = 0; i < kColumnCount; ++i) {
        if (kColumns[i].tag == tag) {
            return i;
        }
    }
    return -1;
}

// Adds the columns first .. first + kColumnCount - 1 of a row as properties, skipping the
// ones the record does not carry (NULL) and, if asked, the description.
void AddColumns(const CSqliteStatement& row, int first, bool borrow, bool withDescription,
                CStoreRecord& record) {
    // With first = 1, as in ReadAllRecords where column 0 is the id, pubDate (index 3) is read
    // from column 4; ReadRecord starts at 0 and finds it in column 3.
    for (int i = 0; i < kColumnCount; ++i) {
        int column = first + i;
        uint32_t tag = kColumns[i].tag;
        if (row.ColumnIsNull(column) || (tag == kPropDescription && !withDescription)) {
            continue;
        }
        if (tag == kPropPubTime) {
            record.Add(CStoreProp::FileTime(tag, row.ColumnInt64(column)));
        } else if (borrow) {
            // A borrowed text lies in the statement's current row, which SQLite keeps until the
            // next step or reset. Whoever receives the record must copy what is to outlive that.
            record.Add(CStoreProp::BorrowedText(tag, row.ColumnText(column)));
        } else {
            record.Add(CStoreProp::OwnedText(tag, std::u16string(row.ColumnText(column))));
        }
    }
}

// Binds the record's values to parameters first .. first + kColumnCount - 1
// in column order;
// a property the record does not carry binds NULL. False when the record
// holds a property that has no column.
bool BindColumns(CSqliteStatement& statement, int first, const CStoreRecord& record) {
    // Checked before the values are bound, so a property without a column fails the write instead
    // of being dropped silently.
    for (const CStoreProp& prop : record.Props()) {
        if (ColumnOf(prop.Tag()) < 0) {
            return false;
        }
    }
    for (int i = 0; i < kColumnCount; ++i) {
        const CStoreProp* prop = record.Find(kColumns[i].tag);
        if (!prop) {
            // Bound explicitly because the prepared statements are reused and a reset in SQLite
            // does not clear bindings: a value from the record written before could otherwise be
            // stored with this one.
            statement.BindNull(first + i);
        } else if (prop->Type() == kPropFileTime) {
            statement.Bind(first + i, prop->FileTimeValue());
        } else {
            statement.Bind(first + i, prop->Text());
        }
    }
    return true;
}

// The length counts UTF-16 units. Create is where names are checked; looking up an unsuitable name
// simply finds no row.
bool ValidName(const std::u16string& name) {
    return !name.empty() && name.size() <= kMaxStoreNameLength;
}

// The text of the unread state in SQL. The statements that look for unread
// records (ItemStoreTriage.cpp) name it as a constant, so that the partial
// index recordsUnread (ItemVolume.cpp) can serve them; it is no value from
// outside.
static_assert(sizeof(kUnreadText) == sizeof(u"UnRead"));

}  // namespace

CItemStore::CItemStore() = default;

// Through Close, a batch still open here is committed, not discarded.
CItemStore::~CItemStore() {
    Close();
}

bool CItemStore::IsOpen() const {
    return connection != nullptr;
}

// Answers 1 for a row, 0 for none and -1 when the query failed. It shares the prepared statement
// slot find with Open, so the SQL text must stay the same in both places.
int CItemStore::Lookup(CConnection& open, const std::u16string& name) {
    auto& query =
        open.Prepared(open.find, "SELECT id, sortTag, sortFlags FROM stores WHERE name = ?");
    query.Bind(1, name);
    const int rc = query.Step();
    query.Reset();
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

// For callers without an open store: borrows the thread's idle connection and puts it back
// whatever the answer, -1 included.
int CItemStore::Lookup(const std::u16string& name) {
    std::unique_ptr<CConnection> open = TakeConnection();
    if (!open) {
        return -1;
    }
    const int found = Lookup(*open, name);
    IdleConnection() = std::move(open);
    return found;
}

// A failed query counts as existing, so a busy or unreadable volume is not mistaken for a missing
// store. FeedStoreExists decides the other way.
bool CItemStore::Exists(const std::u16string& name) {
    // A row, or a failure to ask.
    return (connection ? Lookup(*connection, name) : Lookup(name)) != 0;
}

// Adds the store's row and remembers its id, but does not open the store: record calls need an
// Open first. Publication time is the one sort property accepted; its flags are stored, and Open
// compares them.
bool CItemStore::Create(const std::u16string& name, const CStoreProp& sortOrder) {
    databaseId = 0;
    if (!ValidName(name) || sortOrder.Tag() != kPropPubTime) {
        return false;
    }
    std::unique_ptr<CConnection> open = TakeConnection();
    if (!open) {
        return false;
    }
    bool made = false;
    {
        CSqliteStatement insert(open->db,
                                "INSERT INTO stores(name, sortTag, sortFlags) VALUES(?, ?, ?)");
        insert.Bind(1, name)
            .Bind(2, int64_t{sortOrder.Tag()})
            .Bind(3, int64_t{sortOrder.SortFlags()});
        // Fails when the name is taken, or the volume refused the write.
        made = insert.Step() == SQLITE_DONE;
    }
    if (made) {
        databaseId = static_cast<uint32_t>(open->db.LastInsertId());
    }
    // A connection still inside a transaction is not offered for reuse; it is closed when open
    // goes out of scope.
    if (!open->db.InTransaction()) {
        IdleConnection() = std::move(open);
    }
    return made && databaseId != 0;
}

// One slot per thread, so taking a connection and putting it back needs no lock.
std::unique_ptr<CItemStore::CConnection>& CItemStore::IdleConnection() {
    thread_local std::unique_ptr<CConnection> idle;
    return idle;
}

// Affects the calling thread's slot; connections held by open stores or idle in other threads stay
// as they are.
void CItemStore::DropIdleConnection() {
    IdleConnection().reset();
}

// Empties the slot: the caller owns the connection and must put it back, or it is closed. A second
// store opened meanwhile on the same thread therefore gets a connection of its own. An idle
// connection from an earlier mount of the volume is replaced.
std::unique_ptr<CItemStore::CConnection> CItemStore::TakeConnection() {
    std::unique_ptr<CConnection> open = std::move(IdleConnection());
    // Read before connecting: if the volume is mounted anew in between, the connection carries the
    // older number and is replaced at its next use, instead of passing for a current one.
    const uint64_t mount = VolumeMountCount();
    if (!open || open->mount != mount) {
        open = std::make_unique<CConnection>();
        open->mount = mount;
        if (!ConnectVolume(open->db)) {
            return nullptr;
        }
    }
    return open;
}

// Closes the store held so far, even if the new one is then not found. With a sortOrder, both its
// tag and its flags must equal the stored ones; null accepts whatever order the store was created
// with.
bool CItemStore::Open(const std::u16string& name, const CStoreProp* sortOrder) {
    Close();
    std::unique_ptr<CConnection> open = TakeConnection();
    if (!open) {
        return false;
    }
    auto& query =
        open->Prepared(open->find, "SELECT id, sortTag, sortFlags FROM stores WHERE name = ?");
    query.Bind(1, name);
    const bool found = query.Step() == SQLITE_ROW;
    // The columns are copied before the Reset below, which ends the row they are read from.
    const int64_t id = found ? query.ColumnInt64(0) : 0;
    const uint32_t tag = found ? static_cast<uint32_t>(query.ColumnInt64(1)) : 0;
    const uint16_t flags = found ? static_cast<uint16_t>(query.ColumnInt64(2)) : 0;
    query.Reset();
    if (!found || (sortOrder && (sortOrder->Tag() != tag || sortOrder->SortFlags() != flags))) {
        IdleConnection() = std::move(open);
        return false;
    }
    open->databaseId = id;
    // Decides the ORDER BY of the position list and is part of its cache key.
    open->descending = (flags & kSortDescending) != 0;
    databaseId = static_cast<uint32_t>(id);
    connection = std::move(open);
    return true;
}

// Commits a batch still open; a caller who wants to drop it calls CancelBatch first. databaseId is
// kept, because DeleteDatabase closes the store and then deletes by that id. Returns false when
// nothing was open.
bool CItemStore::Close() {
    if (!connection) {
        return false;
    }
    EndBatch();
    // Kept for the next Open only when it holds nothing of this database:
    // no transaction (every statement is reset after use) and no state.
    if (!connection->db.InTransaction()) {
        // Waiting, it holds no cached pages (the file's pages it maps are
        // the system's file cache).
        sqlite3_db_release_memory(connection->db.Handle());
        // Clears what belongs to this store, so that the next one opened on the connection does
        // not start with its id or current record.
        connection->databaseId = 0;
        connection->current = 0;
        connection->tombstones = -1;
        IdleConnection() = std::move(connection);
    }
    // Has an effect only when a transaction survived EndBatch: that connection is closed instead
    // of going back to the slot.
    connection.reset();
    return true;
}

// Deletes the store last opened or created through this object, on a connection of its own. Close
// comes first so that this object's batch does not hold the write lock that BEGIN IMMEDIATE needs.
// On failure databaseId stays, so the call can be repeated; on success it becomes 0 and a second
// call returns false.
bool CItemStore::DeleteDatabase() {
    Close();
    CSqliteDb db;
    if (databaseId == 0 || !ConnectVolume(db) || db.Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
        return false;
    }
    // The database's row goes first, so the per-record triggers find nothing
    // to count down.
    CSqliteStatement dropStore(db, "DELETE FROM stores WHERE id = ?");
    dropStore.Bind(1, int64_t{databaseId});
    CSqliteStatement dropRecords(db, "DELETE FROM records WHERE store = ?");
    dropRecords.Bind(1, int64_t{databaseId});
    // Changes is read before the second delete replaces its value. A store row that is already
    // gone gives 0 and rolls back, while a store without records still succeeds, since the number
    // of deleted records is not checked.
    bool done = Run(dropStore) && db.Changes() == 1 && Run(dropRecords);
    if (!done || db.Exec("COMMIT") != SQLITE_OK) {
        // A COMMIT refused because the file is busy leaves the transaction open, so it is ended
        // here.
        db.Exec("ROLLBACK");
        return false;
    }
    databaseId = 0;
    return true;
}

// 0 stands for an empty store, a closed one and a failed query alike.
uint32_t CItemStore::GetRecordCount() {
    int64_t generation = 0;
    int64_t count = 0;
    if (!connection || !connection->State(generation, count) || count < 0) {
        return 0;
    }
    return static_cast<uint32_t>(std::min<int64_t>(count, std::numeric_limits<uint32_t>::max()));
}

// Turns a zero-based position into a record id and makes it current; 0 means no such record. With
// ids 42, 17 and 9 in sort order, position 1 gives 17 and position 3 gives 0. The whole id list is
// cached under store, generation and direction, so further look-ups need no query over the records
// until the generation changes.
int64_t CItemStore::SeekToIndex(uint32_t position) {
    if (!connection) {
        return 0;
    }
    CConnection& c = *connection;
    // Cleared first, so after a failed seek ReadRecord returns false instead of reading the record
    // sought before.
    c.current = 0;
    int64_t generation = 0;
    int64_t count = 0;
    // Past this test count is greater than 0, which the conversion to size_t below relies on.
    if (!c.State(generation, count) || position >= count) {
        return 0;
    }
    CPositionCache::Ids ids = CPositionCache::Find(c.databaseId, generation, c.descending);
    if (!ids) {
        std::string sql = std::string("SELECT id FROM records WHERE store = ?") + c.OrderBy();
        CSqliteStatement query(c.db, sql.c_str());
        query.Bind(1, c.databaseId);
        auto list = std::make_shared<std::vector<int64_t>>();
        list->reserve(static_cast<size_t>(count));
        int rc;
        while ((rc = query.Step()) == SQLITE_ROW) {
            list->push_back(query.ColumnInt64(0));
        }
        // A list cut short by an error must not reach the cache, where its missing end would look
        // like positions beyond the last record.
        if (rc != SQLITE_DONE) {
            return 0;
        }
        // Read after the generation: at worst the list is newer than its
        // label, and the next look-up reads it again.
        ids = list;
        CPositionCache::Put(c.databaseId, generation, c.descending, ids);
    }
    // The list can be shorter than count when records were deleted between the two queries.
    if (position >= ids->size()) {
        return 0;
    }
    c.current = (*ids)[position];
    return c.current;
}

// Finds the record by id, whatever its position is now. The store is part of the condition, so an
// id from another store is refused and leaves no current record.
bool CItemStore::SeekToRecord(int64_t recordId) {
    if (!connection) {
        return false;
    }
    CConnection& c = *connection;
    c.current = 0;
    auto& s = c.Prepared(c.exists, "SELECT 1 FROM records WHERE id = ? AND store = ?");
    s.Bind(1, recordId).Bind(2, c.databaseId);
    bool found = s.Step() == SQLITE_ROW;
    s.Reset();
    if (found) {
        c.current = recordId;
    }
    return found;
}

// Needs a successful seek before it. The record is emptied first, and stays empty if the row has
// been deleted since the seek.
bool CItemStore::ReadRecord(CStoreRecord& record) {
    record.Clear();
    if (!connection || connection->current == 0) {
        return false;
    }
    CConnection& c = *connection;
    auto& s = c.Prepared(c.read,
                         "SELECT title, description, link, pubDate, readState, pubTime, itemKey "
                         "FROM records WHERE id = ? AND store = ?");
    s.Bind(1, c.current).Bind(2, c.databaseId);
    bool found = s.Step() == SQLITE_ROW;
    if (found) {
        // The texts are copied, not borrowed, because the Reset below ends the row before the
        // caller sees them.
        AddColumns(s, 0, false, true, record);
        record.recordId = c.current;
    }
    s.Reset();
    return found;
}

// A recordId of 0 inserts and puts the new id into the record, so writing the same object again
// updates that row. Returns the id, or 0 on failure; diskFailed then tells whether the volume was
// the cause.
int64_t CItemStore::WriteRecord(CStoreRecord& record) {
    if (!connection) {
        return 0;
    }
    CConnection& c = *connection;
    if (record.recordId == 0) {
        auto& s = c.Prepared(c.insert,
                             "INSERT INTO records(store, title, description, link, pubDate, "
                             "readState, pubTime, itemKey) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        s.Bind(1, c.databaseId);
        int rc = SQLITE_OK;
        // Parameter 1 is the store, so the properties fill 2 to 8. If BindColumns refuses the
        // record, rc is still SQLITE_OK.
        if (!BindColumns(s, 2, record) || !Run(s, &rc)) {
            s.Reset();
            diskFailed = IsDiskFailure(rc);
            return 0;
        }
        // A new record is above the search index's high-water mark: the
        // indexer finds it without a queue row (ItemVolume.cpp, layout 5).
        record.recordId = c.db.LastInsertId();
        diskFailed = false;
        return record.recordId;
    }
    // A property the record does not carry binds NULL and keeps the stored
    // value: a property is never NULL itself.
    auto& s = c.Prepared(c.update,
                         "UPDATE records SET title = coalesce(?2, title), "
                         "description = coalesce(?3, description), link = coalesce(?4, link), "
                         "pubDate = coalesce(?5, pubDate), readState = coalesce(?6, readState), "
                         "pubTime = coalesce(?7, pubTime), itemKey = coalesce(?8, itemKey) "
                         "WHERE id = ?1 AND store = ?9");
    // BindColumns fills ?2 to ?8, which leaves ?1 and ?9 for the id and the store. A record
    // carrying just a read state sets ?6 and binds NULL to the other six, so those columns keep
    // their values.
    s.Bind(1, record.recordId).Bind(9, c.databaseId);
    int rc = SQLITE_OK;
    // No row changes when the record was deleted meanwhile or belongs to another store; that too
    // is a failure, though SQLite reports no error.
    if (!BindColumns(s, 2, record) || !Run(s, &rc) || c.db.Changes() != 1) {
        s.Reset();
        diskFailed = IsDiskFailure(rc);
        return 0;
    }
    // A changed title or description leaves the search index and is queued
    // to be indexed again by the volume's trigger (ItemVolume.cpp, layout 6).
    diskFailed = false;
    return record.recordId;
}

// Returns 0 both for no match and for a failed query, and leaves the current record alone. Among
// records with the same link, which one is returned is not fixed.
int64_t CItemStore::FindLink(std::u16string_view link) {
    if (!connection) {
        return 0;
    }
    CConnection& c = *connection;
    auto& s = c.Prepared(c.findLink, "SELECT id FROM records WHERE store = ? AND link = ? LIMIT 1");
    s.Bind(1, c.databaseId).Bind(2, link);
    int64_t id = s.Step() == SQLITE_ROW ? s.ColumnInt64(0) : 0;
    s.Reset();
    return id;
}

// Records stored without a key hold NULL, which equals nothing in SQL, so they are not found here.
int64_t CItemStore::FindKey(std::u16string_view key) {
    if (!connection) {
        return 0;
    }
    CConnection& c = *connection;
    auto& s =
        c.Prepared(c.findKey, "SELECT id FROM records WHERE store = ? AND itemKey = ? LIMIT 1");
    s.Bind(1, c.databaseId).Bind(2, key);
    int64_t id = s.Step() == SQLITE_ROW ? s.ColumnInt64(0) : 0;
    s.Reset();
    return id;
}

// Matches by title only records that have neither a link nor a key to go by. The link must be
// stored as an empty text; a NULL link does not match.
int64_t CItemStore::FindUnkeyedTitle(std::u16string_view title) {
    if (!connection) {
        return 0;
    }
    CConnection& c = *connection;
    auto& s = c.Prepared(c.findUnkeyed,
                         "SELECT id FROM records WHERE store = ? AND link = '' AND "
                         "itemKey IS NULL AND title = ? LIMIT 1");
    s.Bind(1, c.databaseId).Bind(2, title);
    int64_t id = s.Step() == SQLITE_ROW ? s.ColumnInt64(0) : 0;
    s.Reset();
    return id;
}

// Visits the records in the store's sort order. The texts are borrowed from the row and the same
// record object is refilled for the next one, so visit must copy what it keeps. On a read error
// the result is false although some records may already have been visited.
bool CItemStore::ReadAllRecords(Fields fields,
                                const std::function<void(const CStoreRecord&)>& visit) {
    if (!connection) {
        return false;
    }
    CConnection& c = *connection;
    int64_t generation = 0;
    int64_t count = 0;
    if (!c.State(generation, count)) {
        return false;
    }
    bool withDescription = fields == Fields::All;
    // NULL stands in for the description when it is not wanted, which saves reading it and keeps
    // the later columns in place. The key is NULL even with Fields::All, so visited records carry
    // no kPropItemKey.
    std::string sql =
        std::string("SELECT id, title, ") + (withDescription ? "description" : "NULL") +
        ", link, pubDate, readState, pubTime, NULL FROM records WHERE store = ?" + c.OrderBy();
    CSqliteStatement query(c.db, sql.c_str());
    query.Bind(1, c.databaseId);
    // The list read here is also the position list: keep it for SeekToIndex.
    auto ids = std::make_shared<std::vector<int64_t>>();
    // A negative count would turn into a huge size_t, hence the lower bound of 0.
    ids->reserve(static_cast<size_t>(std::max<int64_t>(count, 0)));
    CStoreRecord record;
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        record.Clear();
        record.recordId = query.ColumnInt64(0);
        AddColumns(query, 1, true, withDescription, record);
        ids->push_back(record.recordId);
        visit(record);
    }
    if (rc != SQLITE_DONE) {
        return false;
    }
    CPositionCache::Put(c.databaseId, generation, c.descending, std::move(ids));
    return true;
}

// False also when the id is not in this store. The current record is forgotten if it has this id,
// even when the delete failed.
bool CItemStore::DeleteRecord(int64_t recordId) {
    if (!connection) {
        return false;
    }
    CConnection& c = *connection;
    CSqliteStatement drop(c.db, "DELETE FROM records WHERE id = ? AND store = ?");
    drop.Bind(1, recordId).Bind(2, c.databaseId);
    int rc = SQLITE_OK;
    bool done = Run(drop, &rc) && c.db.Changes() == 1;
    diskFailed = IsDiskFailure(rc);
    if (c.current == recordId) {
        c.current = 0;
    }
    return done;
}

// Takes the write lock at once, so a busy volume shows here and not halfway through the writes.
// Batches do not nest: within one, this returns false and the running batch goes on.
bool CItemStore::BeginBatch() {
    return connection && !connection->db.InTransaction() &&
           connection->db.Exec("BEGIN IMMEDIATE") == SQLITE_OK;
}

// When the commit fails, the whole batch is rolled back. SQLite may also have ended the
// transaction itself after an error such as a full disk; this then returns false as if no batch
// were open.
bool CItemStore::EndBatch() {
    if (!connection || !connection->db.InTransaction()) {
        return false;
    }
    const int rc = connection->db.Exec("COMMIT");
    if (rc != SQLITE_OK) {
        diskFailed = IsDiskFailure(rc);
        connection->db.Exec("ROLLBACK");
        return false;
    }
    return true;
}

// Undoes the rows but not the ids that WriteRecord put into the caller's records: writing such a
// record again tries an update, not an insert.
bool CItemStore::CancelBatch() {
    if (!connection || !connection->db.InTransaction()) {
        return false;
    }
    return connection->db.Exec("ROLLBACK") == SQLITE_OK;
}

// None has no stored text and gives an empty view.
std::u16string_view ReadStateText(ReadState state) {
    switch (state) {
        case ReadState::Unread:
            return kUnreadText;
        case ReadState::Read:
            return kReadText;
        case ReadState::None:
            break;
    }
    return {};
}

// The reverse of ReadStateText; a text other than the two stored ones, the empty one included,
// gives None.
ReadState ReadStateFromText(std::u16string_view text) {
    if (text == kUnreadText) {
        return ReadState::Unread;
    }
    if (text == kReadText) {
        return ReadState::Read;
    }
    return ReadState::None;
}

// Reads the counters kept in the stores rows, so no records are counted. On failure, out may hold
// some of the stores.
bool ReadStoreCounts(std::vector<CStoreCounts>& out) {
    out.clear();
    CSqliteDb db;
    if (!ConnectVolume(db)) {
        return false;
    }
    CSqliteStatement query(db, "SELECT name, unreadCount, recordCount FROM stores");
    int rc;
    while ((rc = query.Step()) == SQLITE_ROW) {
        out.push_back(
            {std::u16string(query.ColumnText(0)), query.ColumnInt64(1), query.ColumnInt64(2)});
    }
    return rc == SQLITE_DONE;
}

bool FeedStoreExists(const std::u16string& name) {
    // A failed look-up (-1) counts as missing here, unlike in Exists.
    return CItemStore::Lookup(name) == 1;
}

bool CreateFeedStore(const std::u16string& name) {
    CItemStore store;
    // Newest first. An Open that passes a sort order has to pass this same one.
    return store.Create(name, CStoreProp::SortOrder(kPropPubTime, kSortDescending));
}

bool DeleteFeedStore(const std::u16string& name) {
    CItemStore store;
    // Open is what supplies the id that DeleteDatabase needs; the null order accepts a store
    // however it is sorted. Exists lets a failed look-up through, and Open then has to succeed
    // before something is deleted.
    return store.Exists(name) && store.Open(name, nullptr) && store.DeleteDatabase();
}

// An entry without a file name has no store to delete. The result of the deletion is not passed
// on.
void DeleteFeedStoreOf(const CFeedEntry& entry) {
    if (!entry.fileName.empty() && FeedStoreExists(entry.fileName)) {
        DeleteFeedStore(entry.fileName);
    }
}

// Sets the catalogue's three hooks, replacing what they held before.
void ConnectFeedStores(CCatalogue& catalogue) {
    catalogue.onFeedDeleted = DeleteFeedStoreOf;
    catalogue.feedStoreExists = FeedStoreExists;
    catalogue.createFeedStore = CreateFeedStore;
}

}  // namespace vantrel
