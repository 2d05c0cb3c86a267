// The item operations of a channel against a real volume file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Strings.h"
#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"

namespace vantrel {
namespace {

// Records what the operations report instead of showing, sounding and waiting.
class CRecordingHost : public CHost {
public:
    // The caption is checked on the spot, so the recorded list holds just text ids and a test can
    // compare it with an exact sequence.
    void ShowMessage(int textId, int captionId) override {
        messages.push_back(textId);
        EXPECT_EQ(captionId, IDS_WARNING);
    }
    void PlayFailureSound() override { ++sounds; }
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
    int64_t NowFileTime() override { return now; }
    // Counts steps of 100 nanoseconds. The clock stands still until a test moves it, so a stored
    // time can be compared for equality.
    int64_t now = 133655247301230000;  // 2024-07-15T13:45:30.123Z
    std::vector<int> messages;
    std::vector<int> pauses;
    int sounds = 0;
};

class CRecordingWindow : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override { texts.push_back(text); }
    // Progress is dropped; the tests here look at status texts alone.
    void SendProgress(int, int64_t) override {}
    std::vector<std::u16string> texts;
};

CNewsItem Item(const std::string& link, int day, const std::string& title = "") {
    CNewsItem item;
    item.link = Ascii("http://example.org/" + link);
    item.title = Ascii(title.empty() ? "title " + link : title);
    item.description = Ascii("<p>about " + link + "</p>");
    item.pubDate = Ascii("Mon, " + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                         " Jan 2024 10:00:00 GMT");
    return item;
}

class ChannelItemsTest : public ::testing::Test {
protected:
    // The volume lies in the temporary folder, where some tests open the same file again through
    // folder.Path(). The store name must be set before StoreFeed, because StoreItems takes no name
    // and works on the channel's own.
    void SetUp() override {
        ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
        SetHost(&host);
        channel.SetNotifyWindow(&window);
        channel.storeName = u"100.xml";
    }
    // The host is registered globally but lives in the fixture, so the pointer is taken back
    // before the fixture is destroyed.
    void TearDown() override { SetHost(nullptr); }

    // The feed lists its newest item first.
    void StoreFeed(std::vector<CNewsItem> feed) {
        // The feed comes in by value and is moved into the channel, so a caller can pass the same
        // vector again for a second update. StoreItems answers 1 on success, for an empty feed
        // too.
        channel.items = std::move(feed);
        ASSERT_EQ(channel.StoreItems(), 1);
    }
    std::vector<CNewsItem> List(const std::u16string& name = u"100.xml") {
        // A fresh channel does the reading, so the result comes from the database and not from
        // what the storing channel still holds in memory.
        CChannel reader;
        std::vector<CNewsItem> items;
        EXPECT_GE(reader.ReadItems(name, items), 0);
        return items;
    }
    // Takes one field from every item, in list order, so that a whole column can be compared in
    // one expectation.
    template <typename Field>
    static std::vector<Field> Column(const std::vector<CNewsItem>& items, Field CNewsItem::*field) {
        std::vector<Field> out;
        for (const CNewsItem& item : items) {
            out.push_back(item.*field);
        }
        return out;
    }

    // Members are destroyed in reverse order: the channel goes before the window it points to, and
    // the temporary folder goes last.
    test::CTempFolder folder;
    CRecordingHost host;
    CRecordingWindow window;
    CChannel channel;
};

TEST_F(ChannelItemsTest, StoringAFeedTwiceAddsNothingAndKeepsReadStates) {
    // "a" is listed twice: the later entry (older, last in the feed) is kept.
    std::vector<CNewsItem> feed = {
        Item("e", 9), Item("a", 8, "a early"), Item("d", 7), Item("c", 6),
        Item("b", 5), Item("a", 4, "a late"),  Item("z", 3)};
    StoreFeed(feed);  // the database does not exist yet: created
    std::vector<CNewsItem> first = List();
    // Seven entries give six records. "a early" of day 8 is gone and "a late" stands at its own
    // date, day 4, between b and z.
    EXPECT_EQ(Column(first, &CNewsItem::title),
              (std::vector<std::u16string>{u"title e", u"title d", u"title c", u"title b",
                                           u"a late", u"title z"}));
    for (const CNewsItem& item : first) {
        EXPECT_EQ(item.readState, ReadState::Unread);
        EXPECT_TRUE(item.loaded);
        EXPECT_NE(item.recordId, 0);
    }
    // The index is the position in the list counted from zero, so "title c" has 2.
    EXPECT_EQ(first[2].recordIndex, 2u);

    // Marking position 3 changes that record's state and nothing else.
    CChannel ui;
    // Positions count from zero in newest-first order: e, d, c, b, so 3 is b.
    EXPECT_EQ(ui.SetReadState(u"100.xml", 3, ReadState::Read), 1);
    std::vector<CNewsItem> marked = List();
    ASSERT_EQ(marked.size(), first.size());
    for (size_t i = 0; i < marked.size(); ++i) {
        EXPECT_EQ(marked[i].readState, i == 3 ? ReadState::Read : ReadState::Unread) << i;
        EXPECT_EQ(marked[i].recordId, first[i].recordId) << "the record keeps its position";
        EXPECT_EQ(marked[i].title, first[i].title);
        EXPECT_EQ(marked[i].pubDate, first[i].pubDate);
    }
    EXPECT_EQ(ui.ReadDescription(u"100.xml", 3), u"<p>about b</p>");
    // Reading a single item goes by the same position as the list and sees the state just written.
    CNewsItem one = ui.ReadItem(&channel.storeName, 3);
    EXPECT_EQ(one.link, u"http://example.org/b");
    EXPECT_EQ(one.readState, ReadState::Read);
    EXPECT_TRUE(one.description.empty()) << "the description is read on its own";

    StoreFeed(feed);
    // The second update must find the existing records: had it replaced them, the read mark at
    // position 3 would have come back as unread.
    EXPECT_EQ(Column(List(), &CNewsItem::readState), Column(marked, &CNewsItem::readState));
    EXPECT_EQ(ui.GetItemCount(u"100.xml"), 6);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(window.texts.empty());
}

// A position goes stale when an update puts a newer item on top, while a record id does not. The
// test marks an item through an id taken from a list read before the update.
TEST_F(ChannelItemsTest, MarkingByRecordIdReachesTheChosenItemAfterAnUpdate) {
    StoreFeed({Item("c", 3), Item("b", 2), Item("a", 1)});
    std::vector<CNewsItem> shown = List();  // the list on the screen: c b a
    // The new item moves b from position 1 to position 2; position 1 now belongs to c.
    StoreFeed({Item("new", 9), Item("c", 3), Item("b", 2), Item("a", 1)});

    CChannel ui;
    ASSERT_EQ(shown[1].link, u"http://example.org/b");
    EXPECT_EQ(ui.SetReadStateById(u"100.xml", shown[1].recordId, ReadState::Read), 1);
    EXPECT_EQ(ui.ReadDescriptionById(u"100.xml", shown[1].recordId), u"<p>about b</p>");
    // The order is now new, c, b, a, so the third state is the one that changed. Marking by the
    // old position would have changed the second.
    EXPECT_EQ(Column(List(), &CNewsItem::readState),
              (std::vector<ReadState>{ReadState::Unread, ReadState::Unread, ReadState::Read,
                                      ReadState::Unread}));

    // A record id of another database is not found there.
    CChannel other;
    other.storeName = u"200.xml";
    other.items = {Item("x", 1)};
    // The second store exists and holds a record, so the failure below comes from the id and not
    // from a missing database.
    ASSERT_EQ(other.StoreItems(), 1);
    EXPECT_EQ(ui.SetReadStateById(u"200.xml", shown[1].recordId, ReadState::Read), 0);
    // Exactly one message in the whole test, which also shows that the successful calls before it
    // reported nothing.
    EXPECT_EQ(host.messages, std::vector<int>{IDS_SEEK_DATABASE});
}

TEST_F(ChannelItemsTest, FavouritesKeepOneUnreadCopyPerLink) {
    CNewsItem item = Item("a", 1);
    // The source item is marked read to show that the copy does not take over its state.
    item.readState = ReadState::Read;
    CChannel ui;
    EXPECT_EQ(ui.AddToFavourites(item), 1);
    // Adding the same link again counts as success, not as an error, and leaves one record.
    EXPECT_EQ(ui.AddToFavourites(item), 1);
    std::vector<CNewsItem> favourites = List(kFavouriteStore);
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0].readState, ReadState::Unread);
    EXPECT_EQ(ui.ReadDescription(kFavouriteStore, 0), u"<p>about a</p>");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.sounds, 0);
}

TEST_F(ChannelItemsTest, FailuresAreReportedAndLeaveItemsEmpty) {
    // One stored item makes position 5 lie past the end of 100.xml, while 404.xml is not created
    // at all.
    StoreFeed({Item("a", 1)});
    CChannel ui;
    ui.SetNotifyWindow(&window);
    const std::u16string missing = u"404.xml";
    const std::u16string openFailed = LoadString(IDS_OPEN_DATABASE_FAILED);

    // A failed count is -1, which cannot be mistaken for a number of items. It is reported twice
    // over: as a status text in the window and as a message.
    EXPECT_EQ(ui.GetItemCount(missing), -1);
    EXPECT_EQ(window.texts, std::vector<std::u16string>{openFailed});
    EXPECT_EQ(host.messages, std::vector<int>{IDS_OPEN_DATABASE_FAILED});

    struct Case {
        const char* what;
        std::u16string name;
        int expectedMessage;
        size_t statusTexts;  // reports to the notify window
    };
    const Case cases[] = {
        {"position past the end", u"100.xml", IDS_SEEK_DATABASE, 0},
        {"missing database", missing, IDS_SEEK_DATABASE, 2},
    };
    // Three operations run per case, so three messages are expected, and for the missing database
    // 3 * 2 = 6 status texts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The records of the earlier calls must go first, since the expectations below compare
        // exact counts.
        host.messages.clear();
        window.texts.clear();
        // A description that cannot be read comes back as a single space, not as an empty string.
        EXPECT_EQ(ui.ReadDescription(c.name, 5), u" ");
        EXPECT_FALSE(ui.ReadItem(&c.name, 5).loaded);
        EXPECT_EQ(ui.SetReadState(c.name, 5, ReadState::Read), 0);
        EXPECT_EQ(host.messages, std::vector<int>(3, c.expectedMessage));
        EXPECT_EQ(window.texts.size(), 3 * c.statusTexts);
    }
    // The pauses are not cleared between the cases, so this covers the whole test. It checks how
    // long each one is, not how many there are.
    EXPECT_TRUE(
        std::all_of(host.pauses.begin(), host.pauses.end(), [](int ms) { return ms == 1000; }));
}

// Items without a link are known by their id in the feed (or, without one,
// by title and date): each is stored once, and not again at the next update.
TEST_F(ChannelItemsTest, ItemsWithoutLinksAreKnownByTheirIds) {
    auto linkless = [](const std::string& guid, const std::string& title, int day) {
        CNewsItem item = Item("", day, title);
        // Item("") still builds an address from the empty tail, so the link has to be cleared for
        // the item to count as link-less.
        item.link.clear();
        item.guid = Ascii(guid);
        return item;
    };
    // The last two have no id and share a date, so the title is all that tells them apart.
    const std::vector<CNewsItem> feed = {linkless("id-2", "Second", 2),
                                         linkless("id-1", "First", 1), linkless("", "No id", 1),
                                         linkless("", "No id either", 1)};
    StoreFeed(feed);
    // The three items of day 1 have equal times and stay in the feed's order.
    EXPECT_EQ(Column(List(), &CNewsItem::title),
              (std::vector<std::u16string>{u"Second", u"First", u"No id", u"No id either"}));
    StoreFeed(feed);
    EXPECT_EQ(List().size(), 4u);

    // A favourite's copy is known by the same key.
    CChannel ui;
    // The item read back has to carry its id, because that is what the favourites recognise the
    // second copy by.
    CNewsItem chosen = ui.ReadItem(&channel.storeName, 0);
    EXPECT_EQ(chosen.guid, u"id-2");
    EXPECT_EQ(ui.AddToFavourites(chosen), 1);
    EXPECT_EQ(ui.AddToFavourites(chosen), 1);
    EXPECT_EQ(List(kFavouriteStore).size(), 1u);
}

// Items stored before links were resolved and before link-less items had keys
// are found again: an update after the upgrade stores none of them twice.
TEST_F(ChannelItemsTest, ItemsStoredBeforeKeysAndResolvedLinksAreNotStoredAgain) {
    CSqliteDb db;
    ASSERT_EQ(db.Open((folder.Path() / "RSSBASE.dbs").string(), CSqliteDb::Mode::ReadWrite),
              SQLITE_OK);
    // Storing an empty feed creates the row for 100.xml in stores. Without it the SELECTs below
    // would find no id and insert nothing, yet still succeed.
    StoreFeed({});
    // "Readed" is how the table spells the read state. The two rows are marked so that they can be
    // told from newly stored items, which start as unread.
    ASSERT_EQ(db.Exec("INSERT INTO records(store, title, link, readState, pubTime) SELECT id, "
                      "'Relative', '/a/1.html', 'Readed', 1 FROM stores WHERE name = '100.xml';"
                      "INSERT INTO records(store, title, link, readState, pubTime) SELECT id, "
                      "'Old link-less', '', 'Readed', 2 FROM stores WHERE name = '100.xml'"),
              SQLITE_OK);
    CNewsItem resolved = Item("a/1.html", 1, "Relative");
    // The row holds the relative address and the item's link is the full one, so the two can match
    // just through the address as the feed wrote it.
    resolved.linkAsWritten = u"/a/1.html";
    CNewsItem linkless = Item("", 2, "Old link-less");
    linkless.link.clear();
    // The old row has no id, so the item must be recognised although it now brings one; the title
    // is what both share.
    linkless.guid = u"guid-7";
    StoreFeed({resolved, linkless});
    const std::vector<CNewsItem> items = List();
    EXPECT_EQ(items.size(), 2u);
    // Both still read: the old records were kept, not replaced by new unread ones.
    EXPECT_EQ(Column(items, &CNewsItem::readState),
              (std::vector<ReadState>{ReadState::Read, ReadState::Read}));
}

// Dated items sort by their UTC time whatever zone the feed wrote; an item
// without a date sorts at the time it was first stored, and keeps it.
TEST_F(ChannelItemsTest, ItemsSortByTheirUtcTimeAndUndatedOnesByWhenStored) {
    auto dated = [](const std::string& link, const char* pubDate) {
        CNewsItem item = Item(link, 1);
        item.pubDate = Ascii(pubDate);
        return item;
    };
    std::vector<CNewsItem> feed = {
        dated("beijing", "Tue, 05 Sep 2006 10:00:00 +0800"),  // 02:00 UTC
        dated("london", "2006-09-05T03:00:00Z"),
        dated("undated", ""),
        dated("new-york", "Mon, 04 Sep 2006 23:30:00 EDT"),  // 03:30 UTC
        dated("no-date", "soon"),
    };
    StoreFeed(feed);
    // The undated items take the clock's time in 2024 and so come before those of 2006. The rest
    // follow by UTC: 03:30, 03:00, 02:00, although Beijing's written hour is the largest.
    EXPECT_EQ(
        Column(List(), &CNewsItem::link),
        (std::vector<std::u16string>{u"http://example.org/undated", u"http://example.org/no-date",
                                     u"http://example.org/new-york", u"http://example.org/london",
                                     u"http://example.org/beijing"}));

    const int64_t firstStored = host.now;
    // One hour in 100-nanosecond steps, so that items first stored now differ from those of the
    // first update.
    host.now += 3600 * 10000000LL;
    feed.insert(feed.begin(), dated("later", ""));
    StoreFeed(feed);
    EXPECT_EQ(List().front().link, u"http://example.org/later");

    CSqliteDb db;
    ASSERT_EQ(db.Open((folder.Path() / "RSSBASE.dbs").string(), CSqliteDb::Mode::ReadWrite),
              SQLITE_OK);
    CSqliteStatement time(db, "SELECT pubTime FROM records WHERE link = ?");
    // The undated items were in the second update too, but keep the time of the first; "later"
    // alone gets the moved clock.
    const std::pair<const char16_t*, int64_t> expected[] = {
        {u"http://example.org/undated", firstStored},
        {u"http://example.org/no-date", firstStored},
        {u"http://example.org/later", host.now},
        {u"http://example.org/london", 128018988000000000},  // 2006-09-05T03:00:00Z
    };
    for (const auto& [link, fileTime] : expected) {
        time.Bind(1, std::u16string_view(link));
        ASSERT_EQ(time.Step(), SQLITE_ROW);
        EXPECT_EQ(time.ColumnInt64(0), fileTime) << Utf16ToUtf8(link);
        // SQLite refuses to bind a statement that has been stepped and not reset, so the next
        // round depends on this.
        time.Reset();
    }
}

// The count lies above 65535: held in 16 bits, 70001 would wrap to 4465.
TEST_F(ChannelItemsTest, CountsPastSixteenBits) {
    StoreFeed({Item("a", 1)});
    CSqliteDb db;
    ASSERT_EQ(db.Open((folder.Path() / "RSSBASE.dbs").string(), CSqliteDb::Mode::ReadWrite),
              SQLITE_OK);
    // The query counts from 1 to 70000 and adds one row for each number, with links l1 to l70000
    // and the number as time. The item stored first has created the store row it looks up.
    ASSERT_EQ(db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 70000) INSERT INTO records(store, link, pubTime) "
                      "SELECT (SELECT id FROM stores WHERE name = '100.xml'), 'l' || i, i FROM n"),
              SQLITE_OK);
    CChannel ui;
    EXPECT_EQ(ui.GetItemCount(u"100.xml"), 70001);
    EXPECT_EQ(List().size(), 70001u);
    // Newest first, a stands at 0, l70000 at 1 and so on down to l1 at 70000, so the last position
    // is reached past the 16-bit range.
    EXPECT_EQ(ui.ReadItem(&channel.storeName, 70000).link, u"l1");
}

}  // namespace
}  // namespace vantrel
