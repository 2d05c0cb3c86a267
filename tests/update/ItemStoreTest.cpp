// The item store on a real volume file in a temporary data folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/CSqliteDb.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "update/CItemStore.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// The order used by the tests that name one: publication time, latest first. Opening a database
// with an order other than the stored one fails, so Create and Open have to agree.
const CStoreProp kNewestFirst = CStoreProp::SortOrder(kPropPubTime, kSortDescending);

// Gives each test its own folder with a freshly mounted volume. The stores are built without a
// path and work on whichever volume was mounted last, so a test that mounts another file moves all
// later calls to it.
class ItemStoreTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can rely on a mounted
    // volume.
    void SetUp() override { ASSERT_TRUE(MountVolume(VolumeText())); }
    fs::path VolumeFile() const { return folder.Path() / "RSSBASE.dbs"; }
    std::u16string VolumeText() const { return Utf8ToUtf16(VolumeFile().string()); }

    // Writes a record of the six properties; returns its id.
    static int64_t Write(CItemStore& store, const std::u16string& link, int64_t time) {
        // The record id is left unset, which makes WriteRecord add a new record. Title and link
        // both derive from `link`: "a" gives the title "title a", which later checks rely on.
        CStoreRecord record;
        record.Add(CStoreProp::OwnedText(kPropTitle, u"title " + link));
        record.Add(CStoreProp::OwnedText(kPropDescription, u"<p>text</p>"));
        record.Add(CStoreProp::OwnedText(kPropLink, link));
        record.Add(CStoreProp::OwnedText(kPropPubDate, u"date"));
        record.Add(CStoreProp::OwnedText(kPropReadState, u"UnRead"));
        record.Add(CStoreProp::FileTime(kPropPubTime, time));
        return store.WriteRecord(record);
    }
    static std::u16string Text(const CStoreRecord& record, uint32_t tag) {
        const CStoreProp* prop = record.Find(tag);
        return prop ? std::u16string(prop->Text()) : u"<none>";
    }
    static std::u16string LinkAt(CItemStore& store, uint32_t position) {
        CStoreRecord record;
        if (store.SeekToIndex(position) == 0 || !store.ReadRecord(record)) {
            return u"<none>";
        }
        return Text(record, kPropLink);
    }

    // A member, so the folder lasts as long as the test and its volume file stays in place for
    // remounting.
    test::CTempFolder folder;
};

TEST_F(ItemStoreTest, DatabasesAreNamedRowSetsOfTheVolume) {
    CItemStore store;
    EXPECT_FALSE(store.Exists(u"1.xml"));
    EXPECT_FALSE(FeedStoreExists(u"1.xml"));
    ASSERT_TRUE(store.Create(u"1.xml", kNewestFirst));
    EXPECT_NE(store.DatabaseId(), 0u);
    EXPECT_FALSE(store.Create(u"1.xml", kNewestFirst)) << "a name is taken once";
    // A failed Create also clears the id that the successful one had set.
    EXPECT_EQ(store.DatabaseId(), 0u);
    // 32 units is one more than a name may have.
    EXPECT_FALSE(store.Create(std::u16string(32, u'9'), kNewestFirst)) << "names up to 31 units";
    EXPECT_TRUE(store.Exists(u"1.xml"));
    EXPECT_TRUE(FeedStoreExists(u"1.xml"));
    // The free functions work on the same mounted volume without a store object. This second
    // database is there to outlive the deletion of the first.
    EXPECT_TRUE(CreateFeedStore(u"-2.xml"));

    // Opening with another sort order fails; with none it takes the stored one.
    const CStoreProp oldestFirst = CStoreProp::SortOrder(kPropPubTime, 0);
    // The same property with flag 0 in place of descending is already a different order.
    EXPECT_FALSE(store.Open(u"1.xml", &oldestFirst));
    ASSERT_TRUE(store.Open(u"1.xml", &kNewestFirst));
    // Puts a record into the database, so the deletion below covers one that is not empty.
    Write(store, u"a", 1);
    EXPECT_TRUE(store.Close());
    // Nothing is open any more, so a second Close reports false.
    EXPECT_FALSE(store.Close());

    EXPECT_TRUE(DeleteFeedStore(u"1.xml"));
    EXPECT_FALSE(FeedStoreExists(u"1.xml"));
    EXPECT_FALSE(DeleteFeedStore(u"1.xml"));
    EXPECT_TRUE(FeedStoreExists(u"-2.xml")) << "other databases stay";

    // The volume persists in its file: remount and find the database again.
    ASSERT_TRUE(MountVolume(VolumeText()));
    EXPECT_TRUE(FeedStoreExists(u"-2.xml"));
}

TEST_F(ItemStoreTest, PositionsFollowTheSortOrderNewestFirst) {
    ASSERT_TRUE(CreateFeedStore(u"f.xml"));
    CItemStore store;
    ASSERT_TRUE(store.Open(u"f.xml", &kNewestFirst));
    // Written out of time order and with a tie at 200, so neither insertion order nor its reverse
    // gives the expected list. Among equal times the record written later comes first.
    Write(store, u"old", 100);
    Write(store, u"tie-first", 200);
    Write(store, u"new", 300);
    Write(store, u"tie-second", 200);
    EXPECT_EQ(store.GetRecordCount(), 4u);
    std::vector<std::u16string> order;
    for (uint32_t i = 0; i < 4; ++i) {
        order.push_back(LinkAt(store, i));
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"new", u"tie-second", u"tie-first", u"old"}));
    // Four records fill positions 0 to 3, so 4 is just past the end.
    EXPECT_EQ(store.SeekToIndex(4), 0);

    // A newer record shifts every position under it; ids stay.
    int64_t oldId = store.SeekToIndex(3);
    Write(store, u"newest", 400);
    EXPECT_EQ(LinkAt(store, 0), u"newest");
    EXPECT_EQ(LinkAt(store, 4), u"old");
    ASSERT_TRUE(store.SeekToRecord(oldId));
    CStoreRecord record;
    ASSERT_TRUE(store.ReadRecord(record));
    EXPECT_EQ(Text(record, kPropLink), u"old");
    EXPECT_EQ(record.recordId, oldId);

    // The whole list in one pass, in the same order, with ids.
    std::vector<std::u16string> listed;
    std::vector<int64_t> ids;
    // The callback gets one record at a time. With WithoutDescription the description is absent
    // from it, so Find gives null for that tag.
    ASSERT_TRUE(
        store.ReadAllRecords(CItemStore::Fields::WithoutDescription, [&](const CStoreRecord& r) {
            listed.emplace_back(r.Find(kPropLink)->Text());
            ids.push_back(r.recordId);
            EXPECT_EQ(r.Find(kPropDescription), nullptr);
        }));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"newest", u"new", u"tie-second", u"tie-first",
                                                   u"old"}));
    EXPECT_EQ(ids.back(), oldId);

    // Another database's records are not in this one.
    CItemStore other;
    ASSERT_TRUE(other.Create(u"g.xml", kNewestFirst));
    // With no order given, Open takes the one that Create stored.
    ASSERT_TRUE(other.Open(u"g.xml", nullptr));
    EXPECT_EQ(other.GetRecordCount(), 0u);
    // The id and the link both exist in the volume, but under the other database. Both lookups
    // have to stay within the open one.
    EXPECT_FALSE(other.SeekToRecord(oldId));
    EXPECT_EQ(other.FindLink(u"old"), 0);
    EXPECT_EQ(store.FindLink(u"old"), oldId);
    EXPECT_EQ(store.FindLink(u"OLD"), 0) << "links compare exactly";
}

TEST_F(ItemStoreTest, WritingOverARecordChangesOnlyItsProperties) {
    ASSERT_TRUE(CreateFeedStore(u"f.xml"));
    CItemStore store;
    ASSERT_TRUE(store.Open(u"f.xml", &kNewestFirst));
    int64_t id = Write(store, u"a", 100);
    ASSERT_NE(id, 0);
    Write(store, u"b", 50);

    // Holds an id and a single property. The id makes WriteRecord change that record instead of
    // adding one, and the properties not named here have to keep their values.
    CStoreRecord mark;
    mark.recordId = id;
    mark.Add(CStoreProp::OwnedText(kPropReadState, u"Readed"));
    EXPECT_EQ(store.WriteRecord(mark), id);

    ASSERT_TRUE(store.SeekToRecord(id));
    CStoreRecord record;
    ASSERT_TRUE(store.ReadRecord(record));
    EXPECT_EQ(Text(record, kPropReadState), u"Readed");
    EXPECT_EQ(Text(record, kPropTitle), u"title a");
    EXPECT_EQ(Text(record, kPropDescription), u"<p>text</p>");
    EXPECT_EQ(record.Find(kPropPubTime)->FileTimeValue(), 100);
    // Still six: the new read state took the place of the old one and was not added beside it.
    EXPECT_EQ(record.Props().size(), 6u);
    // Time 100 is still ahead of b's 50, so the change did not move the record.
    EXPECT_EQ(LinkAt(store, 0), u"a");

    // An unsupported property makes the write fail and store nothing; the count of 2 at the end
    // covers this too.
    CStoreRecord foreign;
    foreign.Add(CStoreProp::OwnedText(PropTag(200, kPropString), u"x"));
    EXPECT_EQ(store.WriteRecord(foreign), 0) << "only the six item properties are stored";
    // An id with no record behind it gives 0. The write must not turn into an insertion, which the
    // count below would show.
    CStoreRecord missing;
    missing.recordId = id + 1000;
    missing.Add(CStoreProp::OwnedText(kPropReadState, u"Readed"));
    EXPECT_EQ(store.WriteRecord(missing), 0);
    EXPECT_EQ(store.GetRecordCount(), 2u);
}

// The texts records keep for read states are those every version wrote; any
// other text (a record without one, a hand-edited one) is no state.
TEST(ReadStateText, IsTheTextEveryVersionStores) {
    EXPECT_EQ(ReadStateText(ReadState::Unread), u"UnRead");
    EXPECT_EQ(ReadStateText(ReadState::Read), u"Readed");
    EXPECT_EQ(ReadStateText(ReadState::None), u"");
    EXPECT_EQ(ReadStateFromText(u"UnRead"), ReadState::Unread);
    EXPECT_EQ(ReadStateFromText(u"Readed"), ReadState::Read);
    // Near misses: other letter case, a trailing space and the correctly spelled "Read". Matching
    // is exact.
    for (std::u16string_view other : {u"", u"unread", u"Read", u"Readed ", u"READED"}) {
        EXPECT_EQ(ReadStateFromText(other), ReadState::None) << Utf16ToUtf8(other);
    }
}

TEST_F(ItemStoreTest, UnusableVolumeFiles) {
    const std::string garbage = "this is not a database, but it is the user's file\n";
    struct Case {
        const char* what;
        std::string bytes;  // written over the volume file
        int version;        // or, when not 0, the layout version to claim
        // Expected result of MountVolume.
        bool mounts;
        // Whether the old file is expected to survive under a "damaged-" name.
        bool keptAside;
    };
    // Garbage is moved aside and replaced. An empty file is taken as a new volume, with nothing
    // worth keeping. A volume one layout version ahead is refused and stays where it is.
    const Case cases[] = {
        {"garbage", garbage, 0, true, true},
        {"empty file", "", 0, true, false},
        {"newer layout", "", kVolumeVersion + 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own folder, so files set aside by one row are not counted in the next.
        test::CTempFolder data;
        fs::path file = data.Path() / "RSSBASE.dbs";
        std::u16string text = Utf8ToUtf16(file.string());
        // A version can only be claimed by a real volume, so one is made first, with a database in
        // it to look for afterwards. Its version number is then raised through a separate
        // connection.
        if (c.version != 0) {
            ASSERT_TRUE(MountVolume(text));
            ASSERT_TRUE(CreateFeedStore(u"kept.xml"));
            CSqliteDb db;
            ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
            ASSERT_EQ(db.Exec(("PRAGMA user_version=" + std::to_string(c.version)).c_str()),
                      SQLITE_OK);
        } else {
            test::WriteFileBytes(file, c.bytes);
        }

        EXPECT_EQ(MountVolume(text), c.mounts);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(data.Path())) {
            if (entry.path().filename().string().starts_with("RSSBASE.dbs.damaged-")) {
                aside.push_back(entry.path());
            }
        }
        // Has to be fatal on a mismatch, because `aside[0]` is read next.
        ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_TRUE(test::ReadFileBytes(aside[0]) == c.bytes) << "kept as it was";
        }
        if (c.mounts) {
            EXPECT_TRUE(CreateFeedStore(u"new.xml")) << "a working volume in its place";
        } else {
            // After a refusal no volume counts as mounted, not even the one mounted just before
            // with the same path.
            EXPECT_TRUE(MountedVolumePath().empty());
            CSqliteDb db;  // a refused volume is left as it was
            ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
            EXPECT_EQ(db.QueryInt("PRAGMA user_version", -1), c.version);
            EXPECT_EQ(db.QueryInt("SELECT count(*) FROM stores WHERE name = 'kept.xml'", -1), 1);
        }
    }
}

TEST_F(ItemStoreTest, AnotherProgramsDatabaseIsKeptAside) {
    fs::path file = folder.Path() / "other.db";
    {
        // A valid SQLite file with a foreign table, so it opens without error and has to be
        // recognised by its contents. The inner block closes the connection before the file is
        // mounted.
        CSqliteDb db;
        ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWriteCreate), SQLITE_OK);
        ASSERT_EQ(db.Exec("CREATE TABLE notes(text)"), SQLITE_OK);
    }
    ASSERT_TRUE(MountVolume(Utf8ToUtf16(file.string())));
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        // The comparison adds 1 for a match and 0 otherwise; exactly one file set aside is
        // expected.
        kept += entry.path().filename().string().starts_with("other.db.damaged-");
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(ItemStoreTest, BusyVolumeIsRefusedNotReplaced) {
    ASSERT_TRUE(CreateFeedStore(u"kept.xml"));
    // Mounting another file makes the volume under test no longer the mounted one, so the
    // connection below can lock it.
    ASSERT_TRUE(MountVolume(Utf8ToUtf16((folder.Path() / "elsewhere.dbs").string())));
    CSqliteDb other;  // another program holding the volume exclusively
    ASSERT_EQ(other.Open(VolumeFile().string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
    // BEGIN EXCLUSIVE takes the lock at once instead of at the first write. The exclusive locking
    // mode matters if the file uses a write-ahead log, where the transaction alone would still let
    // readers in.
    ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"), SQLITE_OK);
    // The short wait lets the mount give up quickly. The setting outlives this test, so it is
    // raised again right after the attempt; the check between them is an EXPECT so that a failure
    // cannot skip that step.
    SetVolumeBusyTimeout(50);
    EXPECT_FALSE(MountVolume(VolumeText()));
    SetVolumeBusyTimeout(5000);
    other.Close();
    ASSERT_TRUE(MountVolume(VolumeText()));
    // Finding the old database shows that the busy file was not replaced by a fresh volume.
    EXPECT_TRUE(FeedStoreExists(u"kept.xml"));
}

TEST_F(ItemStoreTest, NoVolumeMounted) {
    // The folder does not exist, so the file cannot be created. The failed mount also drops the
    // volume that SetUp mounted, as the refused calls below show.
    ASSERT_TRUE(MountVolume(Utf8ToUtf16((folder.Path() / "missing-dir" / "v.dbs").string())) ==
                false);
    CItemStore store;
    // The two checks answer differently without a volume: the store's says taken, so that a caller
    // looking for a free name does not settle on it, while the free function below says there is
    // no such database.
    EXPECT_TRUE(store.Exists(u"1.xml")) << "a name that cannot be checked counts as taken";
    EXPECT_FALSE(FeedStoreExists(u"1.xml"));
    EXPECT_FALSE(CreateFeedStore(u"1.xml"));
    EXPECT_FALSE(store.Open(u"1.xml", nullptr));
}

// The writer stops at one chosen point of its work until the reader has
// looked at the store there; both waits are bounded.
class CHandOver {
public:
    // Writer: stops here until the reader has looked (false: it never did).
    bool Pause() {
        // The wait releases the mutex, so the reader can take it meanwhile. The predicate guards
        // against spurious wake-ups, and its last value is the result after a timeout.
        std::unique_lock lock(mutex);
        paused = true;
        changed.notify_all();
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return looked; });
    }
    // Reader: true while the writer stands at the point, not yet looked at.
    bool WriterPaused() {
        std::lock_guard lock(mutex);
        // Once `looked` is set it stays set, so the point is handed over only once.
        return paused && !looked;
    }
    void Looked() {
        {
            // The flag changes under the mutex, so the writer cannot check it and then miss the
            // wake-up. Notifying after the block spares the woken writer a wait for the lock.
            std::lock_guard lock(mutex);
            looked = true;
        }
        changed.notify_all();
    }

private:
    // Guards both flags below.
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    bool looked = false;
};

// The update worker stores batches while the user interface lists, reads and
// marks the same database, each through its own connection. Half-way, between
// two batches, the writer waits for one round of the reader, which then sees
// exactly the batches written so far.
TEST_F(ItemStoreTest, AWriterAndAReaderWorkAtOnce) {
    ASSERT_TRUE(CreateFeedStore(u"f.xml"));
    // 20 batches of 50 make 1000 records. The pause comes before batch 10, when 500 are stored.
    constexpr int kBatches = 20;
    constexpr int kPerBatch = 50;
    constexpr int kPauseBatch = kBatches / 2;  // the writer waits before it
    std::atomic<bool> writing{true};
    std::atomic<int> writeFailures{0};
    std::atomic<bool> reading{false};
    CHandOver handOver;
    // A plain bool is enough: only the worker writes it, and it is read after the join.
    bool readerLooked = false;

    std::thread worker([&] {
        // Waits up to 1000 sleeps of 1 ms for the reader's first round, so the two threads really
        // overlap. The limit keeps the worker from hanging if that round never comes.
        for (int wait = 0; !reading && wait < 1000; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (int b = 0; b < kBatches; ++b) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (b == kPauseBatch) {
                // Stops before the store is opened, so no batch is pending while the reader looks
                // and the count then is a whole number of batches.
                readerLooked = handOver.Pause();
            }
            CItemStore store;
            // A failed batch is counted and skipped, and the loop goes on. Leaving the thread
            // early would keep `writing` true and the reader looping.
            if (!store.Open(u"f.xml", &kNewestFirst) || !store.BeginBatch()) {
                ++writeFailures;
                continue;
            }
            for (int i = 0; i < kPerBatch; ++i) {
                // The running number serves as link and as time: batch 3, record 7 is "l157" with
                // time 157. Later records are therefore newer and go in at the top.
                std::u16string link = Ascii("l" + std::to_string(b * kPerBatch + i));
                if (store.FindLink(link) == 0 && Write(store, link, b * kPerBatch + i) == 0) {
                    ++writeFailures;
                }
            }
            if (!store.EndBatch()) {
                ++writeFailures;
            }
        }
        // Set last, after the final batch has ended, since it lets the reader's loop finish.
        writing = false;
    });

    // One round of the interface: counts, reads the middle record and marks
    // it read. Returns the count, -1 on a failure.
    auto readAndMark = [&]() -> int64_t {
        CItemStore store;
        if (!store.Open(u"f.xml", &kNewestFirst)) {
            return -1;
        }
        uint32_t count = store.GetRecordCount();
        // An empty database is normal before the first batch is stored, so it is not a failure.
        if (count == 0) {
            return 0;
        }
        CStoreRecord record;
        // The writer may add records between the count and the seek. Position count / 2 stays
        // valid because records are only ever added here, though it may by then belong to another
        // record.
        if (store.SeekToIndex(count / 2) == 0 || !store.ReadRecord(record)) {
            return -1;
        }
        // Taking the old state out first leaves one read state in the record. The id filled in by
        // ReadRecord makes the write below change that record instead of adding a copy.
        record.Remove(kPropReadState);
        record.Add(CStoreProp::OwnedText(kPropReadState, u"Readed"));
        return store.WriteRecord(record) == 0 ? -1 : count;
    };
    int readFailures = 0;
    int rounds = 0;
    int64_t countAtPause = -1;  // what the reader saw with the writer half-way
    // Runs while the worker writes, and for at least five rounds in any case. The upper limit ends
    // the loop should the worker never finish.
    for (; rounds < 100000 && (writing || rounds < 5); ++rounds) {
        reading = true;
        // Has to be asked before the count. If it is true, the writer stands still until Looked is
        // called, so the round between sees a fixed number of records.
        bool atPause = handOver.WriterPaused();
        int64_t count = readAndMark();
        readFailures += count < 0;
        if (atPause) {
            countAtPause = count;
            handOver.Looked();
        }
    }
    // Comes before any check, since an ASSERT that returned with the thread still joinable would
    // end the program. It also makes `readerLooked` fit to read here.
    worker.join();
    EXPECT_EQ(writeFailures, 0);
    EXPECT_EQ(readFailures, 0);
    EXPECT_TRUE(readerLooked) << "the reader never came by while the writer waited";
    // 10 batches of 50 give 500. The initial -1 would show that no round met the pause.
    EXPECT_EQ(countAtPause, kPauseBatch * kPerBatch);
    CItemStore store;
    ASSERT_TRUE(store.Open(u"f.xml", nullptr));
    // Exactly 1000 also shows that marking records as read added none.
    EXPECT_EQ(store.GetRecordCount(), uint32_t{kBatches * kPerBatch});
}

}  // namespace
}  // namespace vantrel
