// The item operations of CChannel: storing a refreshed feed's items in its
// database and reading, marking and copying them back.
//
// Each operation opens the database itself and closes it before returning.
// Failures on the way are reported as the update path reports them (status
// text to the channel's notify window when it has one, the failure sound and
// a pause) or shown as message boxes, as listed with each operation.
#include <limits>

#include "base/Messages.h"
#include "base/Strings.h"
#include "platform/Host.h"
#include "update/CChannel.h"
#include "update/PubDate.h"

namespace vantrel {

namespace {

CStoreProp ItemSortOrder() {
    return CStoreProp::SortOrder(kPropPubTime, kSortDescending);
}

// Unpaced (see CChannel::SetPaced): the text alone.
void Report(CNotifyWindow* window, bool paced, int textId, int pauseMs = 1000) {
    if (window) {
        window->SendStatusText(LoadString(textId));
    }
    if (!paced) {
        return;
    }
    Host().PlayFailureSound();
    Host().Pause(pauseMs);
}

void Warn(int textId) {
    Host().ShowMessage(textId, IDS_WARNING);
}

// What an item without a link is known by in its feed: its own id, else its
// title and date (marked so that they never equal an id). Empty for an item
// with a link, which the link identifies.
std::u16string ItemKey(const CNewsItem& item) {
    if (!item.link.empty()) {
        return {};
    }
    if (!item.guid.empty()) {
        return item.guid;
    }
    if (item.title.empty() && item.description.empty()) {
        return {};
    }
    return u"\x01" + item.title + u"\x01" + item.pubDate;
}

// Whether the store already holds item: by its link (also as the feed wrote
// it, for items stored before links were resolved), or, without a link, by
// its key, or by its title among the records stored without one before keys
// were kept. An item with neither link nor key matches the empty link.
// An item that retention pruned counts as stored while its tombstone (its
// link, or its key) is there.
bool IsStored(CItemStore& store, const CNewsItem& item, const std::u16string& key) {
    if (!item.link.empty()) {
        return store.FindLink(item.link) != 0 ||
               (!item.linkAsWritten.empty() && store.FindLink(item.linkAsWritten) != 0) ||
               store.IsTombstoned(item.link);
    }
    if (key.empty()) {
        return store.FindLink(item.link) != 0;
    }
    return store.FindKey(key) != 0 || store.FindUnkeyedTitle(item.title) != 0 ||
           store.IsTombstoned(key);
}

// What the feed lists now, as tombstones name items: links, and keys of
// items without one.
std::vector<std::u16string> ListedMarks(const std::vector<CNewsItem>& items) {
    std::vector<std::u16string> marks;
    marks.reserve(items.size());
    for (const CNewsItem& item : items) {
        marks.push_back(item.link.empty() ? ItemKey(item) : item.link);
    }
    return marks;
}

// The properties of a new record, in record order; the texts point into
// item and key, which must outlive the record. An item without a date is
// stored at nowFileTime (the host's clock), and keeps that time: a record's
// time is never computed again.
void BuildRecord(const CNewsItem& item, const std::u16string& key, int64_t nowFileTime,
                 CStoreRecord& record) {
    record.Clear();
    record.Add(CStoreProp::BorrowedText(kPropTitle, item.title));
    record.Add(CStoreProp::BorrowedText(kPropDescription, item.description));
    record.Add(CStoreProp::BorrowedText(kPropLink, item.link));
    record.Add(CStoreProp::BorrowedText(kPropPubDate, item.pubDate));
    record.Add(CStoreProp::BorrowedText(kPropReadState, ReadStateText(ReadState::Unread)));
    record.Add(CStoreProp::FileTime(kPropPubTime, PubDateToFileTime(item.pubDate)));
    if (!key.empty()) {
        record.Add(CStoreProp::BorrowedText(kPropItemKey, key));
    }
}

std::u16string TextOf(const CStoreRecord& record, uint32_t tag) {
    const CStoreProp* prop = record.Find(tag);
    return prop ? std::u16string(prop->Text()) : std::u16string();
}

void FillItem(const CStoreRecord& record, CNewsItem& item) {
    item.title = TextOf(record, kPropTitle);
    item.link = TextOf(record, kPropLink);
    item.pubDate = TextOf(record, kPropPubDate);
    item.readState = ReadStateFromText(TextOf(record, kPropReadState));
    if (const CStoreProp* time = record.Find(kPropPubTime)) {
        item.pubTime = time->FileTimeValue();
    }
    item.recordId = record.recordId;
    if (const CStoreProp* key = record.Find(kPropItemKey); key && item.link.empty()) {
        item.guid = key->Text();  // so that a favourite's copy is known by it too
    }
    item.loaded = true;
}

// Opens a database for writing, creating it first when it does not exist.
// The usual case, a database that is there, costs one connection.
bool OpenOrCreate(CItemStore& store, const std::u16string& name, const CStoreProp& sort) {
    if (store.Open(name, &sort)) {
        return true;
    }
    if (!store.Exists(name)) {
        store.Create(name, sort);
    }
    return store.Open(name, &sort);
}

// Opens a database for one read or mark. A database that is missing or
// cannot be opened is reported, and the caller goes on: its next step fails.
// A database that opens exists, so the existence test (one more connection)
// is made only after a failure; the reports are the same.
bool OpenToRead(CChannel& channel, const std::u16string& name) {
    CStoreProp sort = ItemSortOrder();
    if (channel.itemStore.Open(name, &sort)) {
        return true;
    }
    if (!channel.itemStore.Exists(name)) {
        Report(channel.notifyWindow, true, IDS_OPEN_DATABASE_FAILED);
    }
    Report(channel.notifyWindow, true, IDS_OPEN_DATABASE_FAILED);
    return false;
}

// Opens a database for listing or counting with its own sort order; on
// failure reports a missing database and shows the failure.
bool OpenToList(CChannel& channel, const std::u16string& name) {
    if (channel.itemStore.Open(name, nullptr)) {
        return true;
    }
    if (!channel.itemStore.Exists(name)) {
        Report(channel.notifyWindow, true, IDS_OPEN_DATABASE_FAILED);
    }
    Warn(IDS_OPEN_DATABASE_FAILED);
    return false;
}

// Positions on a record (seek) and reads it into record. Shows the message
// box of the step that failed; a failed seek also closes the database.
template <typename Seek>
bool Locate(CItemStore& store, Seek seek, CStoreRecord& record) {
    if (!seek()) {
        Warn(IDS_SEEK_DATABASE);
        store.Close();
        return false;
    }
    if (!store.ReadRecord(record)) {
        Warn(IDS_OPEN_RECORD_FAILED);
        return false;
    }
    return true;
}

template <typename Seek>
std::u16string DescriptionAt(CChannel& channel, const std::u16string& name, Seek seek) {
    OpenToRead(channel, name);
    CStoreRecord record;
    std::u16string text = u" ";
    if (Locate(channel.itemStore, seek, record)) {
        if (const CStoreProp* prop = record.Find(kPropDescription)) {
            text = prop->Text();
        }
    }
    channel.itemStore.Close();
    return text;
}

template <typename Seek>
int MarkAt(CChannel& channel, const std::u16string& name, Seek seek, ReadState state) {
    OpenToRead(channel, name);
    CStoreRecord record;
    if (!Locate(channel.itemStore, seek, record)) {
        channel.itemStore.Close();
        return 0;
    }
    record.Remove(kPropReadState);
    record.Add(CStoreProp::OwnedText(kPropReadState, std::u16string(ReadStateText(state))));
    channel.itemStore.WriteRecord(record);  // a failed write is not reported
    channel.itemStore.Close();
    return 1;
}

}  // namespace

// Stores every item whose link is not yet in the database, oldest first (a
// feed lists its newest first), so that among items with the same link the
// one that stands last in the feed is the one kept. All of a feed's items go
// in one transaction; a record that cannot be written is reported after what
// was written before it has been committed, so the pause holds no lock.
// A write that fails because the volume cannot be written (a full disk)
// ends the feed instead: every later write would fail the same way, so the
// feed's transaction is rolled back, 40240 is reported once and 0 returned.
// What was stored before, read marks included, stays as it was.
int CChannel::StoreItems() {
    newItems = 0;
    CStoreProp sort = ItemSortOrder();
    if (!OpenOrCreate(itemStore, storeName, sort) || !itemStore.BeginBatch()) {
        itemStore.Close();
        Report(notifyWindow, paced, IDS_OPEN_DATABASE_FAILED);
        return 0;
    }
    CStoreRecord record;
    // One time for all of the feed's undated items: among them the order
    // of the feed holds (later records sort first at the same time).
    const int64_t now = Host().NowFileTime();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        CNewsItem& item = *it;
        const std::u16string key = ItemKey(item);
        if (IsStored(itemStore, item, key)) {
            continue;  // stored before: the stored record and its state stay
        }
        item.readState = ReadState::Unread;
        BuildRecord(item, key, now, record);
        if (itemStore.WriteRecord(record) == 0) {
            if (itemStore.DiskFailed()) {
                itemStore.CancelBatch();
                itemStore.Close();
                newItems = 0;
                Report(notifyWindow, paced, IDS_WRITE_RECORD_FAILED, 2000);
                return 0;
            }
            itemStore.EndBatch();
            Report(notifyWindow, paced, IDS_WRITE_RECORD_FAILED, 2000);
            itemStore.BeginBatch();
            continue;
        }
        ++newItems;
    }
    if (!damaged) {
        itemStore.ForgetTombstonesExcept(ListedMarks(items));
    }
    bool committed = itemStore.EndBatch();
    const bool diskFailed = !committed && itemStore.DiskFailed();
    itemStore.Close();
    if (!committed) {
        newItems = 0;
        Report(notifyWindow, paced, IDS_WRITE_RECORD_FAILED, 2000);
    }
    if (committed && !retention.KeepsAll() &&
        ApplyRetention(storeName, retention, now, notifyWindow) > 0 && notifyWindow) {
        notifyWindow->SendPruned(storeName);
    }
    return diskFailed ? 0 : 1;
}

int CChannel::GetItemCount(const std::u16string& name) {
    if (!OpenToList(*this, name)) {
        return -1;
    }
    uint32_t count = itemStore.GetRecordCount();
    itemStore.Close();
    return static_cast<int>(std::min<uint32_t>(count, std::numeric_limits<int>::max()));
}

CNewsItem CChannel::ReadItem(const std::u16string* name, uint32_t position) {
    CNewsItem item;
    if (name) {
        OpenToRead(*this, *name);
    }
    CStoreRecord record;
    if (Locate(
            itemStore, [&] { return itemStore.SeekToIndex(position) != 0; }, record)) {
        FillItem(record, item);
        item.recordIndex = position;
        item.storeName = name ? *name : storeName;
    }
    if (name) {
        itemStore.Close();
    }
    return item;
}

std::u16string CChannel::ReadDescription(const std::u16string& name, uint32_t position) {
    return DescriptionAt(*this, name, [&] { return itemStore.SeekToIndex(position) != 0; });
}

std::u16string CChannel::ReadDescriptionById(const std::u16string& name, int64_t recordId) {
    return DescriptionAt(*this, name, [&] { return itemStore.SeekToRecord(recordId); });
}

int CChannel::SetReadState(const std::u16string& name, uint32_t position, ReadState state) {
    return MarkAt(
        *this, name, [&] { return itemStore.SeekToIndex(position) != 0; }, state);
}

int CChannel::SetReadStateById(const std::u16string& name, int64_t recordId, ReadState state) {
    return MarkAt(
        *this, name, [&] { return itemStore.SeekToRecord(recordId); }, state);
}

int CChannel::ReadItems(const std::u16string& name, std::vector<CNewsItem>& out) {
    out.clear();
    if (!OpenToList(*this, name)) {
        return -1;
    }
    out.reserve(itemStore.GetRecordCount());
    bool read = itemStore.ReadAllRecords(
        CItemStore::Fields::WithoutDescription, [&](const CStoreRecord& record) {
            CNewsItem& item = out.emplace_back();
            FillItem(record, item);
            item.recordIndex = static_cast<uint32_t>(out.size() - 1);
            item.storeName = name;
        });
    itemStore.Close();
    if (!read) {
        Warn(IDS_OPEN_RECORD_FAILED);
    }
    return static_cast<int>(out.size());
}

// The favourites hold copies: a new favourite starts unread whatever its state
// in its feed, and a link already among the favourites is not added again.
int CChannel::AddToFavourites(const CNewsItem& item) {
    CStoreProp sort = ItemSortOrder();
    if (!OpenOrCreate(itemStore, kFavouriteStore, sort)) {
        Report(notifyWindow, paced, IDS_OPEN_DATABASE_FAILED);
        return 0;
    }
    const std::u16string key = ItemKey(item);
    if (IsStored(itemStore, item, key)) {
        itemStore.Close();
        return 1;
    }
    CStoreRecord record;
    BuildRecord(item, key, Host().NowFileTime(), record);
    if (itemStore.WriteRecord(record) == 0) {
        Warn(IDS_WRITE_RECORD_FAILED);
        itemStore.Close();
        return 0;
    }
    itemStore.Close();
    return 1;
}

}  // namespace vantrel
