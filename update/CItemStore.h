#pragma once
// The item store: one database per feed (named by its CFeedEntry fileName)
// plus "Favourite", all in the volume mounted by MountVolume (ItemVolume.h).
//
// A CItemStore works on one database at a time through its own connection to
// the volume, taken by Open and given back by Close, so stores on different
// threads never share a connection. A closed store's connection (with its
// prepared statements) waits for the next Open on the same thread while the
// same volume stays mounted: making one costs more than storing a feed's
// items. Records are addressed by position in the
// database's sort order (position 0 is the first in that order: with the
// descending publication time of item databases, the newest item; equal
// times put the record stored last first) or by record id.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "update/CNewsItem.h"
#include "update/CStoreProp.h"
#include "update/CStoreRecord.h"
#include "update/ItemVolume.h"

namespace vantrel {

class CCatalogue;
struct CFeedEntry;

// Name of the favourites database.
inline constexpr char16_t kFavouriteStore[] = u"Favourite";

// A database name is at most this many UTF-16 units.
inline constexpr size_t kMaxStoreNameLength = 31;

class CItemStore {
public:
    CItemStore();
    // Closes the database if it is open.
    virtual ~CItemStore();
    CItemStore(const CItemStore&) = delete;
    CItemStore& operator=(const CItemStore&) = delete;

    // True when the database can be opened, and also when looking for it
    // fails for any reason other than its absence (no volume, a volume that
    // cannot be read): a name is never taken for free on a guess.
    bool Exists(const std::u16string& name);
    // 1 when the volume holds a database of that name, 0 when it does not,
    // -1 when it cannot be asked; on the thread's idle connection.
    static int Lookup(const std::u16string& name);
    // Closes the calling thread's idle connection (the volume is remounted).
    static void DropIdleConnection();
    // Makes a new empty database with one sort order (the tag and sort flags
    // of sortOrder; only the publication time kPropPubTime can be a sort key).
    // Holds the new database's id afterwards, 0 on failure (the name is taken,
    // too long or empty, or the volume cannot be written). Does not open it.
    bool Create(const std::u16string& name, const CStoreProp& sortOrder);
    // Opens the database with the sort order given (null: its own). Fails when
    // it does not exist or was created with another sort order.
    bool Open(const std::u16string& name, const CStoreProp* sortOrder);
    // True when a database was open and is now closed. A batch still open is
    // committed first.
    bool Close();
    // Closes, then deletes the database and all its records.
    bool DeleteDatabase();

    uint32_t DatabaseId() const { return databaseId; }
    bool IsOpen() const;

    // The number of records of the open database; 0 on failure.
    uint32_t GetRecordCount();
    // Makes the record at position the current one. Returns its record id, 0
    // when there is no record there.
    int64_t SeekToIndex(uint32_t position);
    // Makes the record with this id the current one; false when the open
    // database holds no such record.
    bool SeekToRecord(int64_t recordId);
    // Reads every property of the current record into record (cleared first)
    // and sets its record id. False on failure.
    bool ReadRecord(CStoreRecord& record);
    // Record id 0: writes a new record with its properties and stores the new
    // id in record. Record id set: writes its properties over that record's
    // (properties the record does not carry stay as they were). Only the six
    // item properties and the item key can be stored. Returns the record id, 0 on failure.
    int64_t WriteRecord(CStoreRecord& record);

    // The id of a record whose link is exactly link, 0 when there is none.
    int64_t FindLink(std::u16string_view link);
    // The id of a record whose item key (kPropItemKey) is exactly key, 0
    // when there is none.
    int64_t FindKey(std::u16string_view key);
    // The id of a record without link and without key whose title is
    // exactly title (stored before items without links had keys), 0 when
    // there is none.
    int64_t FindUnkeyedTitle(std::u16string_view title);

    // Removes the record with this id from the open database (its search text
    // and its unread count go with it; a favourite the sync server no longer
    // stars). False when there is no such record or
    // it cannot be removed.
    bool DeleteRecord(int64_t recordId);
    // Marks every unread record of the open database read in one transaction
    // (a batch already open holds it instead). With favouriteCopies, the
    // favourites' copies of its records (the same link, or for a record
    // without a link the same item key) are marked read in the same
    // transaction. False when it cannot be written: nothing is marked then.
    bool MarkAllRead(bool favouriteCopies);
    // The id of the first unread record after the record afterRecordId in
    // position order (0: from the first position); 0 when there is none, or
    // when afterRecordId is not in the open database.
    int64_t NextUnread(int64_t afterRecordId);

    // Retention. A tombstone is the link (for a record without a link, its
    // item key) of a record that Prune removed; the duplicate test asks for
    // them, so that an item pruned never comes back while its feed lists it.
    bool IsTombstoned(std::u16string_view linkOrKey);
    // Drops the tombstones of the open database that are not in listed (the
    // links and keys its feed lists now). False when they cannot be written.
    bool ForgetTombstonesExcept(const std::vector<std::u16string>& listed);
    // Removes the read records that are not among the favourites (no record of
    // the favourites has the same link, or item key) and that are published
    // before olderThan (a file time; 0: no age limit) or come after the
    // keepItems newest of such records (0: no count limit), leaving a
    // tombstone for each; unread records and favourites are neither removed
    // nor counted. One transaction (or the open batch). Returns the number
    // removed, -1 when the database cannot be written (nothing is removed).
    int64_t Prune(int64_t olderThan, uint32_t keepItems);

    // Which properties ReadAllRecords passes on.
    enum class Fields { All, WithoutDescription };
    // Calls visit for every record of the open database in position order.
    // The record's texts point into the database's row and are valid only
    // during the call. False when the records cannot be read (visit may have
    // been called for some of them).
    bool ReadAllRecords(Fields fields, const std::function<void(const CStoreRecord&)>& visit);

    // Groups the writes that follow into one transaction until EndBatch:
    // much faster for many records, and other connections see all or none.
    bool BeginBatch();
    bool EndBatch();
    // Drops the writes made since BeginBatch; false when no batch was open
    // (the database may have dropped it itself after a failed write).
    bool CancelBatch();
    // True when the last WriteRecord, or the commit of EndBatch, failed
    // because the volume's file could not be written (a full disk, an I/O
    // error): the writes that follow would fail the same way.
    bool DiskFailed() const { return diskFailed; }

private:
    struct CConnection;
    // The connection that waits for this thread's next Open.
    static std::unique_ptr<CConnection>& IdleConnection();
    // The thread's idle connection when it was made for the mounted volume,
    // else a new one; null when the volume cannot be reached. Given back by
    // moving it into IdleConnection.
    static std::unique_ptr<CConnection> TakeConnection();
    static int Lookup(CConnection& open, const std::u16string& name);
    std::unique_ptr<CConnection> connection;
    uint32_t databaseId = 0;
    bool diskFailed = false;
};

// The read state as a record keeps it (kPropReadState): "UnRead" and
// "Readed", as every version has written them; None has no text (empty).
std::u16string_view ReadStateText(ReadState state);
// The state a record's text stands for: None for a text that is neither
// (missing, or written by hand).
ReadState ReadStateFromText(std::u16string_view text);

// The counts of one database as its triggers keep them.
struct CStoreCounts {
    std::u16string name;
    int64_t unread = 0;
    int64_t total = 0;
};
// The counts of every database of the mounted volume, in one query (no
// record is counted). False when the volume cannot be read.
bool ReadStoreCounts(std::vector<CStoreCounts>& out);

// Used by the catalogue: whether a feed's database exists, making one for a
// reserved name, and deleting a deleted feed's database. Each returns false
// when the store cannot do it (FeedStoreExists: when the database is not
// found or the volume cannot be asked).
bool FeedStoreExists(const std::u16string& name);
bool CreateFeedStore(const std::u16string& name);
bool DeleteFeedStore(const std::u16string& name);

// The deletion rule's usual hook: deletes the entry's item store when one of
// that name exists.
void DeleteFeedStoreOf(const CFeedEntry& entry);

// Hands catalogue the hooks to the feeds' databases in the mounted volume:
// onFeedDeleted (DeleteFeedStoreOf), feedStoreExists and createFeedStore.
// The main window sets them while it is live and clears onFeedDeleted
// before the catalogue goes.
void ConnectFeedStores(CCatalogue& catalogue);

}  // namespace vantrel
