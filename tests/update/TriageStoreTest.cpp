// Unread counts, marking all read, the next unread item, removing a favourite,
// search over stored items and retention, against a real volume file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ItemSearch.h"
#include "update/ItemVolume.h"
#include "update/Retention.h"
#include "update/SearchIndex.h"
#include "update/StoreTriage.h"

namespace vantrel {
namespace {

class CClockHost : public test::CSilentHost {
public:
    int64_t NowFileTime() override { return now; }
    int64_t now = 133502256000000000;  // 2024-01-20T12:00:00Z
};

class CSilentWindow : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override { texts.push_back(text); }
    void SendProgress(int, int64_t) override {}
    std::vector<std::u16string> texts;
};

// An item of day (January 2024) with its link, title and description.
CNewsItem Item(const std::string& link, int day, const std::u16string& title,
               const std::u16string& description = u"") {
    CNewsItem item;
    item.link = Ascii("http://example.org/" + link);
    item.title = title;
    item.description = description;
    item.pubDate = Ascii("Mon, " + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                         " Jan 2024 10:00:00 GMT");
    return item;
}

using Counts = std::map<std::u16string, std::pair<int64_t, int64_t>>;  // unread, total

class TriageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
        SetHost(&host);
    }
    void TearDown() override { SetHost(nullptr); }

    void Store(const std::u16string& name, std::vector<CNewsItem> feed, CRetention retention = {}) {
        CChannel channel;
        channel.SetNotifyWindow(&window);
        channel.storeName = name;
        channel.items = std::move(feed);
        channel.retention = retention;
        ASSERT_EQ(channel.StoreItems(), 1);
    }
    static std::vector<CNewsItem> List(const std::u16string& name) {
        CChannel reader;
        std::vector<CNewsItem> items;
        reader.ReadItems(name, items);
        return items;
    }
    static std::vector<std::u16string> Titles(const std::vector<CNewsItem>& items) {
        std::vector<std::u16string> titles;
        for (const CNewsItem& item : items) {
            titles.push_back(item.title);
        }
        return titles;
    }
    static Counts ReadCounts() {
        std::vector<CStoreCounts> counts;
        EXPECT_TRUE(ReadStoreCounts(counts));
        Counts out;
        for (const CStoreCounts& c : counts) {
            out[c.name] = {c.unread, c.total};
        }
        return out;
    }
    // The counts as a recount finds them, to hold the triggers' against.
    static Counts Recount() {
        CSqliteDb db;
        EXPECT_TRUE(ConnectVolume(db));
        CSqliteStatement query(db,
                               "SELECT s.name, "
                               "(SELECT count(*) FROM records r WHERE r.store = s.id AND "
                               "r.readState = 'UnRead'), "
                               "(SELECT count(*) FROM records r WHERE r.store = s.id) "
                               "FROM stores s");
        Counts out;
        while (query.Step() == SQLITE_ROW) {
            out[std::u16string(query.ColumnText(0))] = {query.ColumnInt64(1), query.ColumnInt64(2)};
        }
        return out;
    }
    static void Mark(const std::u16string& name, size_t position, ReadState state) {
        CChannel ui;
        ASSERT_EQ(ui.SetReadState(name, static_cast<uint32_t>(position), state), 1);
    }
    static std::vector<std::u16string> Search(std::u16string_view text,
                                              const std::vector<std::u16string>& stores = {}) {
        std::vector<CNewsItem> found;
        EXPECT_NE(SearchItems(text, stores, kSearchLimit, found), SearchOutcome::Failed);
        return Titles(found);
    }
    // Runs the indexer over the backlog, as the window does after an update.
    static void IndexBacklog() {
        int64_t left = SearchBacklog();
        for (int round = 0; round < 100 && left > 0; ++round) {
            left = IndexSearchBacklog(10);
        }
        ASSERT_EQ(left, 0);
    }

    test::CTempFolder folder;
    CClockHost host;
    CSilentWindow window;
};

using TitleList = std::vector<std::u16string>;

TEST_F(TriageStoreTest, CountsFollowStoreMarkMarkAllRemoveAndDelete) {
    Store(u"a.xml", {Item("a3", 3, u"a3"), Item("a2", 2, u"a2"), Item("a1", 1, u"a1")});
    Store(u"b.xml", {Item("b2", 2, u"b2"), Item("b1", 1, u"b1")});
    EXPECT_EQ(ReadCounts(), (Counts{{u"a.xml", {3, 3}}, {u"b.xml", {2, 2}}}));

    Mark(u"a.xml", 0, ReadState::Read);
    Mark(u"a.xml", 0, ReadState::Read);  // marking twice counts once
    Mark(u"b.xml", 1, ReadState::Read);
    Mark(u"b.xml", 1, ReadState::Unread);
    EXPECT_EQ(ReadCounts(), (Counts{{u"a.xml", {2, 3}}, {u"b.xml", {2, 2}}}));

    // Two favourites: a copy of a2 and of b1. Marking a.xml read marks the
    // copy of a2 with it, not that of b1.
    CChannel ui;
    ASSERT_EQ(ui.AddToFavourites(List(u"a.xml")[1]), 1);
    ASSERT_EQ(ui.AddToFavourites(List(u"b.xml")[1]), 1);
    EXPECT_EQ(ReadCounts()[kFavouriteStore], (std::pair<int64_t, int64_t>{2, 2}));
    ASSERT_TRUE(MarkStoresRead({u"a.xml", u"missing.xml"}));
    Counts marked = ReadCounts();
    EXPECT_EQ(marked[u"a.xml"], (std::pair<int64_t, int64_t>{0, 3}));
    EXPECT_EQ(marked[u"b.xml"], (std::pair<int64_t, int64_t>{2, 2}));
    EXPECT_EQ(marked[kFavouriteStore], (std::pair<int64_t, int64_t>{1, 2}));
    std::vector<CNewsItem> favourites = List(kFavouriteStore);
    ASSERT_EQ(favourites.size(), 2u);
    EXPECT_EQ(favourites[0].title, u"a2");
    EXPECT_EQ(favourites[0].readState, ReadState::Read);

    // Removing a favourite takes its count with it, and only it.
    EXPECT_TRUE(RemoveFavourite(favourites[1].recordId));
    EXPECT_FALSE(RemoveFavourite(favourites[1].recordId)) << "gone already";
    EXPECT_FALSE(RemoveFavourite(List(u"b.xml")[0].recordId)) << "not a favourite";
    EXPECT_EQ(Titles(List(kFavouriteStore)), (TitleList{u"a2"}));

    ASSERT_TRUE(DeleteFeedStore(u"b.xml"));
    EXPECT_EQ(ReadCounts(), (Counts{{u"a.xml", {0, 3}}, {kFavouriteStore, {0, 1}}}));
    EXPECT_EQ(ReadCounts(), Recount());
}

TEST_F(TriageStoreTest, NextUnreadWalksDownTheListFromAnyItem) {
    Store(u"a.xml", {Item("5", 5, u"5"), Item("4", 4, u"4"), Item("3", 3, u"3"), Item("2", 2, u"2"),
                     Item("1", 1, u"1")});
    Mark(u"a.xml", 0, ReadState::Read);
    Mark(u"a.xml", 2, ReadState::Read);
    Mark(u"a.xml", 4, ReadState::Read);
    const std::vector<CNewsItem> items = List(u"a.xml");
    struct Case {
        int64_t after;
        int64_t next;
    };
    const Case cases[] = {
        {0, items[1].recordId},                  // from the top: the first unread
        {items[0].recordId, items[1].recordId},  // after a read one
        {items[1].recordId, items[3].recordId},  // skips the read one between
        {items[3].recordId, 0},                  // only read ones below
        {items[4].recordId, 0},                  // the last item
        {987654, 0},                             // no such record
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextUnreadIn(u"a.xml", c.after), c.next) << c.after;
    }
    EXPECT_EQ(NextUnreadIn(u"missing.xml", 0), 0);
}

TEST_F(TriageStoreTest, SearchFindsStoredTextWithoutMarkupInTheScopeAsked) {
    Store(u"a.xml", {Item("1", 1, u"Update of the week", u"<p class=\"lead\">人工智能助手</p>"),
                     Item("2", 2, u"今日要闻", u"<b>weather</b> &amp; 天气")});
    Store(u"b.xml", {Item("3", 3, u"智能手机 review", u"")});
    CChannel ui;
    ASSERT_EQ(ui.AddToFavourites(List(u"b.xml")[0]), 1);
    // Storing only queues the items: the indexer makes them searchable.
    EXPECT_EQ(SearchBacklog(), 4);
    EXPECT_EQ(Search(u"智能"), TitleList{});
    IndexBacklog();

    struct Case {
        std::u16string text;
        std::vector<std::u16string> stores;
        TitleList found;  // newest first
    };
    const Case cases[] = {
        {u"智能", {}, {u"智能手机 review", u"Update of the week"}},  // inside longer words
        {u"能助", {}, {u"Update of the week"}},
        {u"UPD", {}, {u"Update of the week"}},  // prefix, any case
        {u"weath", {}, {u"今日要闻"}},          // text of the markup
        {u"lead", {}, {}},                      // markup itself is not text
        {u"amp", {}, {}},                       // nor a character reference
        {u"智能", {u"a.xml"}, {u"Update of the week"}},
        {u"智能", {kFavouriteStore}, {u"智能手机 review"}},  // favourites only when asked
        {u"闻", {}, {u"今日要闻"}},                          // one character: titles by scan
        {u"天", {}, {}},                                     // ... and only titles
        {u"智能 week", {}, {u"Update of the week"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Search(c.text, c.stores), c.found) << Utf16ToUtf8(c.text);
    }
    std::vector<CNewsItem> found;
    EXPECT_EQ(SearchItems(u"  ", {}, kSearchLimit, found), SearchOutcome::Nothing);
    ASSERT_EQ(SearchItems(u"review", {}, kSearchLimit, found), SearchOutcome::Done);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].storeName, u"b.xml");
    EXPECT_EQ(found[0].recordId, List(u"b.xml")[0].recordId);
    EXPECT_EQ(found[0].readState, ReadState::Unread);

    // A removed record leaves the index with it, and the backlog when it
    // was not indexed yet.
    Store(u"b.xml", {Item("4", 4, u"review of phones", u"")});
    EXPECT_EQ(SearchBacklog(), 1);
    ASSERT_TRUE(DeleteFeedStore(u"b.xml"));
    EXPECT_EQ(SearchBacklog(), 0);
    EXPECT_EQ(Search(u"review"), TitleList{});
    EXPECT_EQ(Search(u"review", {kFavouriteStore}), (TitleList{u"智能手机 review"}));
}

// A volume of the layout before counts and search: the counts are made once
// at the upgrade, and the old items become searchable in the background.
TEST_F(TriageStoreTest, AnOlderVolumeGetsCountsAndIsIndexedInTheBackground) {
    std::vector<CNewsItem> feed;
    for (int i = 1; i <= 25; ++i) {
        feed.push_back(Item(std::to_string(i), 1 + i % 28, u"旧闻 " + Ascii(std::to_string(i))));
    }
    Store(u"old.xml", feed);
    Mark(u"old.xml", 3, ReadState::Read);
    // Take the volume back to layout 3, as the previous version left it.
    const std::filesystem::path file = folder.Path() / "RSSBASE.dbs";
    {
        CSqliteDb db;
        ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
        ASSERT_TRUE(RegisterSearchTokenizer(db.Handle()));
        ASSERT_EQ(db.Exec("DROP TRIGGER recordAdded; CREATE TRIGGER recordAdded AFTER INSERT ON "
                          "records BEGIN UPDATE stores SET recordCount = recordCount + 1, "
                          "generation = generation + 1 WHERE id = NEW.store; END; "
                          "DROP TRIGGER unreadRemoved; "
                          "DROP TRIGGER unreadMarked; DROP TRIGGER storeRemoved; "
                          "DROP TRIGGER recordUnindexed; DROP TRIGGER recordRetexted; "
                          "DROP INDEX recordsUnread; DROP INDEX "
                          "recordsByPubTime; "
                          "DROP TABLE tombstones; DROP TABLE searchIndex; "
                          "DROP TABLE searchBacklog; DROP TABLE searchMark; "
                          "ALTER TABLE stores DROP COLUMN unreadCount; "
                          "PRAGMA user_version = 3;"),
                  SQLITE_OK)
            << db.LastError();
    }
    ASSERT_TRUE(MountVolume(Utf8ToUtf16(file.string())));
    EXPECT_EQ(ReadCounts(), (Counts{{u"old.xml", {24, 25}}}));
    EXPECT_GT(SearchBacklog(), 0);
    EXPECT_EQ(Search(u"旧闻"), TitleList{}) << "not indexed yet";
    EXPECT_EQ(Search(u"旧").size(), 25u) << "the title scan needs no index";

    EXPECT_EQ(SearchBacklog(), 25);
    Store(u"old.xml", {Item("new", 28, u"旧闻 new")});  // joins the backlog
    EXPECT_EQ(SearchBacklog(), 26);
    EXPECT_EQ(IndexSearchBacklog(10), 16);
    EXPECT_EQ(Search(u"旧闻").size(), 10u) << "the newest ids first";
    EXPECT_EQ(Search(u"旧闻")[0], u"旧闻 new");

    IndexBacklog();
    EXPECT_EQ(Search(u"旧闻").size(), 26u);
    EXPECT_EQ(ReadCounts(), Recount());
}

// Storing writes nothing for search: the indexer finds the records above its
// high-water mark of ids, newest first, however many a batch can take.
TEST_F(TriageStoreTest, TheIndexerTakesNewRecordsNewestFirstAcrossBatches) {
    std::vector<CNewsItem> feed;  // newest first, as a feed lists them
    for (int i = 25; i >= 1; --i) {
        feed.push_back(Item(std::to_string(i), i, u"快讯 " + Ascii(std::to_string(i))));
    }
    Store(u"a.xml", feed);
    EXPECT_EQ(SearchBacklog(), 25);
    EXPECT_EQ(IndexSearchBacklog(10), 15);
    EXPECT_EQ(Search(u"快讯"),
              (TitleList{u"快讯 25", u"快讯 24", u"快讯 23", u"快讯 22", u"快讯 21", u"快讯 20",
                         u"快讯 19", u"快讯 18", u"快讯 17", u"快讯 16"}));
    // A record stored now is newer than those still waiting: it goes first.
    Store(u"a.xml", {Item("26", 26, u"快讯 26")});
    EXPECT_EQ(SearchBacklog(), 16);
    EXPECT_EQ(IndexSearchBacklog(1), 15);
    EXPECT_EQ(Search(u"快讯").size(), 11u);
    EXPECT_EQ(Search(u"快讯")[0], u"快讯 26");
    IndexBacklog();
    EXPECT_EQ(Search(u"快讯").size(), 26u);
}

// A run that waits for the whole backlog (the tool) takes the records above
// the mark oldest first, then the queue a newest-first pass left behind.
TEST_F(TriageStoreTest, TheWholeBacklogIsIndexedOldestFirstWithTheQueue) {
    std::vector<CNewsItem> feed;
    for (int i = 25; i >= 1; --i) {
        feed.push_back(Item(std::to_string(i), i, u"快讯 " + Ascii(std::to_string(i))));
    }
    Store(u"a.xml", feed);
    EXPECT_EQ(IndexSearchBacklog(4), 21) << "the rest of the ids join the queue";
    Store(u"a.xml", {Item("26", 26, u"快讯 26"), Item("27", 27, u"快讯 27")});
    EXPECT_EQ(SearchBacklog(), 23);
    EXPECT_TRUE(IndexWholeSearchBacklog(3));
    EXPECT_EQ(SearchBacklog(), 0);
    EXPECT_EQ(Search(u"快讯").size(), 27u);
    EXPECT_TRUE(IndexWholeSearchBacklog(3)) << "nothing left to do";
    Store(u"a.xml", {Item("28", 28, u"快讯 28")});
    EXPECT_TRUE(IndexWholeSearchBacklog(3));
    EXPECT_EQ(Search(u"快讯").size(), 28u);
    EXPECT_EQ(SearchBacklog(), 0);
}

// Record ids are reused once the highest record goes: a record that gets an
// id the indexer had already passed must still be indexed.
TEST_F(TriageStoreTest, ARecordReusingARemovedIdIsStillIndexed) {
    Store(u"a.xml", {Item("1", 1, u"first")});
    Store(u"b.xml", {Item("2", 2, u"second"), Item("3", 3, u"third")});
    IndexBacklog();
    const int64_t highest = List(u"b.xml")[0].recordId;
    ASSERT_TRUE(DeleteFeedStore(u"b.xml"));
    EXPECT_EQ(SearchBacklog(), 0);

    Store(u"c.xml", {Item("4", 4, u"reused")});
    ASSERT_LE(List(u"c.xml")[0].recordId, highest) << "the fixture needs a reused id";
    EXPECT_EQ(SearchBacklog(), 1);
    IndexBacklog();
    EXPECT_EQ(Search(u"reused"), (TitleList{u"reused"}));
    EXPECT_EQ(Search(u"first"), (TitleList{u"first"}));
    EXPECT_EQ(Search(u"second"), TitleList{});
}

// A volume of layout 5 kept a copy of the text in its index. The upgrade
// makes the index again from the records, without the copy, and from then
// on a record whose text changes or that goes leaves no word behind.
TEST_F(TriageStoreTest, ALayout5VolumeIsIndexedAgainAndChangedTextLeavesNoOldWords) {
    Store(u"a.xml",
          {Item("1", 1, u"indexed one", u"<p>body &amp; soul</p>"), Item("2", 2, u"indexed two")});
    IndexBacklog();
    Store(u"a.xml", {Item("3", 3, u"queued three")});
    Mark(u"a.xml", 0, ReadState::Read);
    const std::filesystem::path file = folder.Path() / "RSSBASE.dbs";
    {
        CSqliteDb db;
        ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
        ASSERT_TRUE(RegisterSearchTokenizer(db.Handle()));
        ASSERT_EQ(db.Exec("DROP TRIGGER recordUnindexed; DROP TRIGGER recordRetexted; "
                          "DROP TABLE searchIndex; CREATE VIRTUAL TABLE searchIndex USING "
                          "fts5(title, body, tokenize = 'vantrel'); "
                          "INSERT INTO searchIndex(rowid, title, body) SELECT id, title, "
                          "'body soul' FROM records WHERE id <= (SELECT indexedUpTo FROM "
                          "searchMark); "
                          "CREATE TRIGGER recordUnindexed AFTER DELETE ON records BEGIN "
                          "DELETE FROM searchIndex WHERE rowid = OLD.id; "
                          "DELETE FROM searchBacklog WHERE id = OLD.id; "
                          "UPDATE searchMark SET indexedUpTo = min(indexedUpTo, "
                          "(SELECT coalesce(max(id), 0) FROM records)) "
                          "WHERE indexedUpTo >= OLD.id; END; "
                          "PRAGMA user_version = 5;"),
                  SQLITE_OK)
            << db.LastError();
    }
    ASSERT_TRUE(MountVolume(Utf8ToUtf16(file.string())));
    {
        CSqliteDb db;
        ASSERT_TRUE(ConnectVolume(db));
        EXPECT_EQ(db.QueryInt("PRAGMA user_version", -1), kVolumeVersion);
        EXPECT_EQ(db.QueryInt("SELECT count(*) FROM sqlite_master WHERE name = "
                              "'searchIndex_content'",
                              -1),
                  0);
    }
    EXPECT_EQ(ReadCounts(), (Counts{{u"a.xml", {2, 3}}}));
    EXPECT_EQ(SearchBacklog(), 3);
    EXPECT_EQ(Search(u"indexed"), TitleList{});
    IndexBacklog();
    EXPECT_EQ(Search(u"indexed"), (TitleList{u"indexed two", u"indexed one"}));
    EXPECT_EQ(Search(u"soul"), (TitleList{u"indexed one"}));
    EXPECT_EQ(Search(u"amp"), TitleList{});

    // Titles are text even where they look like markup.
    Store(u"a.xml", {Item("4", 4, u"AT&amp;T <b>bold</b> & <3 ratings")});
    IndexBacklog();
    for (const char16_t* word : {u"amp", u"bold", u"ratings", u"3"}) {
        EXPECT_EQ(Search(word), (TitleList{u"AT&amp;T <b>bold</b> & <3 ratings"}))
            << Utf16ToUtf8(word);
    }

    // Changed text: the old words go at once, the new ones come with the
    // indexer; a record not indexed yet changes without leaving the queue.
    const CNewsItem before = List(u"a.xml")[0];
    ASSERT_EQ(before.title, u"AT&amp;T <b>bold</b> & <3 ratings");
    {
        CItemStore store;
        ASSERT_TRUE(store.Open(u"a.xml", nullptr));
        CStoreRecord changed;
        changed.recordId = before.recordId;
        changed.Add(CStoreProp::OwnedText(kPropTitle, u"renamed one"));
        changed.Add(CStoreProp::OwnedText(kPropDescription, u"<p>new words</p>"));
        ASSERT_EQ(store.WriteRecord(changed), before.recordId);
    }
    for (const char16_t* word : {u"amp", u"bold", u"ratings"}) {
        EXPECT_EQ(Search(word), TitleList{}) << Utf16ToUtf8(word);
    }
    EXPECT_EQ(SearchBacklog(), 1);
    IndexBacklog();
    EXPECT_EQ(Search(u"renamed"), (TitleList{u"renamed one"}));
    EXPECT_EQ(Search(u"words"), (TitleList{u"renamed one"}));

    // A removed record's words go with it, also from the records that take
    // the ids.
    ASSERT_TRUE(DeleteFeedStore(u"a.xml"));
    Store(u"b.xml", {Item("5", 5, u"fresh"), Item("6", 6, u"fresh"), Item("7", 7, u"fresh"),
                     Item("8", 8, u"fresh")});
    IndexBacklog();
    for (const char16_t* word : {u"indexed", u"soul", u"renamed", u"words", u"queued"}) {
        EXPECT_EQ(Search(word), TitleList{}) << Utf16ToUtf8(word);
    }
    EXPECT_EQ(Search(u"fresh").size(), 4u);
    EXPECT_EQ(ReadCounts(), Recount());
}

TEST_F(TriageStoreTest, RetentionKeepsUnreadAndFavouritesAndPrunedItemsStayAway) {
    // Ten items of days 11..20 (now is day 20); the odd days are read, and
    // day 13 is also a favourite.
    std::vector<CNewsItem> feed;
    for (int day = 20; day >= 11; --day) {
        feed.push_back(Item(std::to_string(day), day, Ascii(std::to_string(day))));
    }
    struct Case {
        const char* what;
        CRetention rule;
        TitleList kept;
    };
    const Case cases[] = {
        {"keep all",
         {0, 0},
         {u"20", u"19", u"18", u"17", u"16", u"15", u"14", u"13", u"12", u"11"}},
        {"two read items", {0, 2}, {u"20", u"19", u"18", u"17", u"16", u"14", u"13", u"12"}},
        {"five days", {5, 0}, {u"20", u"19", u"18", u"17", u"16", u"14", u"13", u"12"}},
        {"three days, one item", {3, 1}, {u"20", u"19", u"18", u"16", u"14", u"13", u"12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(!FeedStoreExists(u"r.xml") || DeleteFeedStore(u"r.xml"));
        Store(u"r.xml", feed);
        for (size_t i = 1; i < 10; i += 2) {
            Mark(u"r.xml", i, ReadState::Read);  // days 19, 17, 15, 13, 11
        }
        CChannel ui;
        if (!FeedStoreExists(kFavouriteStore)) {
            ASSERT_EQ(ui.AddToFavourites(List(u"r.xml")[7]), 1);  // day 13
        }
        IndexBacklog();
        Store(u"r.xml", feed, c.rule);
        EXPECT_EQ(Titles(List(u"r.xml")), c.kept);
        EXPECT_EQ(ReadCounts(), Recount());
        {
            CSqliteDb db;
            ASSERT_TRUE(ConnectVolume(db));
            EXPECT_EQ(db.QueryInt("SELECT (SELECT count(*) FROM searchIndex WHERE rowid NOT IN "
                                  "(SELECT id FROM records)) + (SELECT count(*) FROM "
                                  "searchBacklog WHERE id NOT IN (SELECT id FROM records))",
                                  -1),
                      0)
                << "pruned records leave the index and the backlog";
        }
        EXPECT_EQ(ReadCounts()[u"r.xml"].first, 5) << "every unread item stays";

        // The next update lists the same items: the pruned ones do not come back.
        Store(u"r.xml", feed, c.rule);
        EXPECT_EQ(Titles(List(u"r.xml")), c.kept);
    }
    EXPECT_EQ(Titles(List(kFavouriteStore)), (TitleList{u"13"}));

    // Once the feed stops listing a pruned item, its tombstone goes: should
    // the feed list it again, it is new again.
    Store(u"r.xml", {Item("20", 20, u"20")}, {3, 1});
    Store(u"r.xml", {Item("20", 20, u"20"), Item("17", 17, u"17")});
    EXPECT_EQ(Titles(List(u"r.xml")),
              (TitleList{u"20", u"19", u"18", u"17", u"16", u"14", u"13", u"12"}));

    CSqliteDb db;
    ASSERT_TRUE(ConnectVolume(db));
    EXPECT_EQ(db.QueryInt("PRAGMA auto_vacuum", -1), 2) << "incremental from the first prune on";
    EXPECT_TRUE(window.texts.empty());
}

}  // namespace
}  // namespace vantrel
