// The item list against a real item store: filling, keys, opening, marking,
// favourites, row drawing and the marquee.
#include <gtest/gtest.h>

#include <QFont>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <string>
#include <vector>

#include "base/Strings.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "ui/CItemList.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/PubDate.h"

namespace vantrel {
namespace {

using test::CTempFolder;

class CQuietHost : public CHost {
public:
    void ShowMessage(int textId, int) override { messages.push_back(textId); }
    void ShowMessageText(const std::u16string&, int) override { messages.push_back(0); }
    void PlayFailureSound() override {}
    void Pause(int) override {}
    int64_t NowFileTime() override { return now ? now : CHost::NowFileTime(); }
    std::vector<int> messages;
    int64_t now = 0;  // the host's clock when set
};

// Records what the list asks of the main window, in order.
class CFakeListHost : public CItemListHost {
public:
    void ShowItem(std::unique_ptr<CNewsItem> item) override {
        calls.push_back("item");
        items.push_back(std::move(item));
    }
    void ShowScreen(Screen screen) override {
        calls.push_back("screen" + std::to_string(static_cast<int>(screen)));
    }
    void ShowStatus(const std::u16string& text) override {
        calls.push_back("status");
        status = text;
    }
    void SetFavouritesView(bool on) override { calls.push_back(on ? "fav-on" : "fav-off"); }
    void ShowListInsteadOfTree() override { calls.push_back("list-shown"); }

    std::vector<std::string> calls;
    std::vector<std::unique_ptr<CNewsItem>> items;
    std::u16string status;
};

// Item k of a feed; a larger k is newer. Items given a title share it and
// their date, so that their rows look alike.
CNewsItem Item(int k, const std::u16string& title = u"") {
    CNewsItem item;
    item.link = Ascii("http://127.0.0.1/item/" + std::to_string(k));
    item.title = title.empty() ? Ascii("Item " + std::to_string(k)) : title;
    item.description = Ascii("<p>text of " + std::to_string(k) + "</p>");
    item.pubDate =
        Ascii("Mon, 01 Jan 2024 " + std::string(k / 60 < 10 ? "0" : "") + std::to_string(k / 60) +
              ":" + (k % 60 < 10 ? "0" : "") + std::to_string(k % 60) + ":00 GMT");
    if (!title.empty()) {
        item.pubDate = u"Mon, 01 Jan 2024 10:00:00 GMT";
    }
    return item;
}

class ItemListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
        SetHost(&quiet);
    }
    void TearDown() override { SetHost(nullptr); }

    // Stores items 0..count-1 (item count-1 is the newest) in store name.
    void Store(const std::u16string& name, int count, const std::u16string& title = u"") {
        CChannel channel;
        channel.storeName = name;
        for (int k = 0; k < count; ++k) {
            channel.items.push_back(Item(k, title));
        }
        ASSERT_EQ(channel.StoreItems(), 1);
    }
    std::vector<CNewsItem> Stored(const std::u16string& name) {
        std::vector<CNewsItem> items;
        CChannel().ReadItems(name, items);
        return items;
    }
    // A shown list of the given size, filled from store name.
    std::unique_ptr<CItemList> MakeList(const std::u16string& name, QSize size = {240, 300}) {
        auto list = std::make_unique<CItemList>(host);
        list->resize(size);
        list->show();
        list->FillFromStore(CFeedEntry{u"", name});
        QApplication::processEvents();
        return list;
    }
    static QListView* View(CItemList& list) { return list.findChild<QListView*>(); }
    static QImage RowImage(CItemList& list, int row) {
        QListView* view = View(list);
        view->viewport()->repaint();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        return view->viewport()->grab(rect).toImage();
    }

    CTempFolder folder;
    CQuietHost quiet;
    CFakeListHost host;
};

TEST_F(ItemListTest, FillsNewestFirstSelectsRowZeroAndShowsTheHint) {
    Store(u"1.xml", 3);
    auto list = MakeList(u"1.xml");
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->Row(0)->title, u"Item 2");
    EXPECT_EQ(list->Row(2)->title, u"Item 0");
    EXPECT_EQ(list->Row(0)->storeName, u"1.xml");
    EXPECT_NE(list->Row(0)->recordId, 0);
    EXPECT_EQ(list->SelectedRow(), 0);
    EXPECT_EQ(list->MarqueeOffset(), -20);
    EXPECT_EQ(host.status, LoadString(IDS_FAVOURITES_HINT));

    // Filling again replaces the rows.
    Store(u"2.xml", 1);
    list->FillFromStore(CFeedEntry{u"", u"2.xml"});
    EXPECT_EQ(list->RowCount(), 1);
    list->Clear();
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(list->SelectedRow(), -1);
}

// Rows show the store's times in the local zone's short form; an undated
// item the time it was stored; the feed's date text stays as it was.
TEST_F(ItemListTest, RowsShowShortLocalDatesAndUndatedItemsTheirStoredTime) {
    test::CLocalZone zone("CST-8");
    ASSERT_TRUE(ParsePubDate(u"2026-12-28 09:30", quiet.now));
    CChannel channel;
    channel.storeName = u"1.xml";
    for (const char16_t* date :
         {u"Wed, 28 Dec 2022 12:00:00 GMT", u"2026-12-24T08:00:00Z",
          u"Sun, 27 Dec 2026 21:00:00 +0800", u"Mon, 28 Dec 2026 03:00:00 +0800", u""}) {
        CNewsItem item = Item(static_cast<int>(channel.items.size()));
        item.pubDate = date;
        channel.items.push_back(item);
    }
    ASSERT_EQ(channel.StoreItems(), 1);
    auto list = MakeList(u"1.xml");
    ASSERT_EQ(list->RowCount(), 5);
    const std::vector<QString> shown = {"今天 09:30", "今天 03:00", "昨天 21:00", "12月24日",
                                        "2022年12月28日"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(RowDate(*list->Row(row), quiet.now), shown[size_t(row)]) << row;
    }
    EXPECT_EQ(list->Row(0)->pubDate, u"");
    EXPECT_EQ(list->Row(1)->pubDate, u"Mon, 28 Dec 2026 03:00:00 +0800");
    // A record without a time (never read from a store) shows its text.
    EXPECT_EQ(RowDate(Item(3), quiet.now), QStringLiteral("Mon, 01 Jan 2024 00:03:00 GMT"));

    // The item opened carries its time for the page's full date.
    list->SelectRow(1);
    list->OpenSelectedItem();
    ASSERT_EQ(host.items.size(), 1u);
    EXPECT_EQ(host.items[0]->pubTime, list->Row(1)->pubTime);
}

TEST_F(ItemListTest, EmptyOrMissingStoreLeavesTheListEmptyAndTheStatusAlone) {
    ASSERT_TRUE(CreateFeedStore(u"3.xml"));
    auto list = MakeList(u"3.xml");
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_TRUE(host.calls.empty());

    list->FillFromStore(CFeedEntry{u"", u"404.xml"});
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(quiet.messages.empty());  // the store said it could not open it

    // Commands without a row do nothing.
    list->OpenSelectedItem();
    list->MarkSelected(ReadState::Read);
    list->AddSelectedToFavourites();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(FeedStoreExists(kFavouriteStore));
}

// Each case: rows in the list, the selected row and the top row before the
// key, the key, and the selected row and top row after it. The list shows
// 5 whole rows a page.
struct KeyCase {
    int rows;
    int selected;
    int top;
    Qt::Key key;
    int wantSelected;
    int wantTop;
};

TEST_F(ItemListTest, KeysPageAndWrapAsTheTableSays) {
    const std::vector<KeyCase> cases = {
        // Up on the first row goes to the last, Down on the last to the first.
        {40, 0, 0, Qt::Key_Up, 39, 35},
        {40, 39, 35, Qt::Key_Down, 0, 0},
        {40, 12, 10, Qt::Key_Up, 11, 10},
        {40, 12, 10, Qt::Key_Down, 13, 10},
        // Left below the top row: the top row, one page up.
        {40, 13, 10, Qt::Key_Left, 10, 5},
        {40, 3, 2, Qt::Key_Left, 2, 0},
        // Left on the top row: one page above it, no scrolling.
        {40, 10, 10, Qt::Key_Left, 5, 10},
        {40, 3, 3, Qt::Key_Left, 0, 3},
        {40, 0, 0, Qt::Key_Left, 0, 0},
        // Right: one page below the top row, which becomes the top.
        {40, 12, 10, Qt::Key_Right, 15, 15},
        {40, 37, 35, Qt::Key_Right, 39, 35},
        {2, 0, 0, Qt::Key_Up, 1, 0},
        {2, 1, 0, Qt::Key_Down, 0, 0},
        {2, 1, 0, Qt::Key_Left, 0, 0},
        {2, 0, 0, Qt::Key_Right, 1, 0},
        {1, 0, 0, Qt::Key_Up, 0, 0},
        {1, 0, 0, Qt::Key_Down, 0, 0},
        {1, 0, 0, Qt::Key_Left, 0, 0},
        {1, 0, 0, Qt::Key_Right, 0, 0},
        {0, -1, 0, Qt::Key_Up, -1, 0},
        {0, -1, 0, Qt::Key_Down, -1, 0},
        {0, -1, 0, Qt::Key_Left, -1, 0},
        {0, -1, 0, Qt::Key_Right, -1, 0},
        {0, -1, 0, Qt::Key_Return, -1, 0},
    };
    Store(u"40.xml", 40);
    Store(u"2.xml", 2);
    Store(u"1.xml", 1);
    ASSERT_TRUE(CreateFeedStore(u"0.xml"));
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, selected " << c.selected << ", top "
                                        << c.top << ", key " << c.key);
        auto list = MakeList(Ascii(std::to_string(c.rows) + ".xml"));
        list->resize(240, 5 * list->RowHeight() + list->RowHeight() / 2);
        QApplication::processEvents();
        ASSERT_EQ(list->RowsPerPage(), 5);
        ASSERT_EQ(list->RowCount(), c.rows);
        View(*list)->verticalScrollBar()->setValue(c.top);
        list->SelectRow(c.selected);
        ASSERT_EQ(list->TopRow(), c.top);
        ASSERT_EQ(list->SelectedRow(), c.selected);

        QTest::keyClick(View(*list), c.key);
        EXPECT_EQ(list->SelectedRow(), c.wantSelected);
        EXPECT_EQ(list->TopRow(), c.wantTop);
        EXPECT_TRUE(host.items.empty());
    }
}

TEST_F(ItemListTest, EnterOpensTheItemByRecordAndMarksItRead) {
    Store(u"1.xml", 3);
    auto list = MakeList(u"1.xml");
    list->SelectRow(1);
    const int64_t id = list->Row(1)->recordId;
    // An update stores a newer item meanwhile: every position shifts by one.
    {
        CChannel channel;
        channel.storeName = u"1.xml";
        channel.items.push_back(Item(50));
        ASSERT_EQ(channel.StoreItems(), 1);
    }

    QTest::keyClick(View(*list), Qt::Key_Return);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"status", "item", "screen2"}));
    ASSERT_EQ(host.items.size(), 1u);
    const CNewsItem& opened = *host.items[0];
    EXPECT_EQ(opened.title, u"Item 1");
    EXPECT_EQ(opened.link, u"http://127.0.0.1/item/1");
    EXPECT_EQ(opened.storeName, u"1.xml");
    EXPECT_EQ(opened.description, u"<p>text of 1</p>");
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->Row(1)->readState, ReadState::Read);

    // The store marked the same record, now at position 2; nothing else.
    std::vector<CNewsItem> stored = Stored(u"1.xml");
    ASSERT_EQ(stored.size(), 4u);
    for (const CNewsItem& item : stored) {
        EXPECT_EQ(item.readState, item.recordId == id ? ReadState::Read : ReadState::Unread)
            << item.recordIndex;
    }
    EXPECT_EQ(stored[2].recordId, id);
}

TEST_F(ItemListTest, DoubleClickOpensTheRowClicked) {
    Store(u"1.xml", 3);
    auto list = MakeList(u"1.xml");
    QListView* view = View(*list);
    const QPoint centre = view->visualRect(view->model()->index(2, 0)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    ASSERT_EQ(host.items.size(), 1u);
    EXPECT_EQ(host.items[0]->title, u"Item 0");
}

TEST_F(ItemListTest, MarkingWritesAtOnceAndTheRowIsDrawnFromItsRecord) {
    // Three rows that look alike when they share a state.
    Store(u"1.xml", 3, u"Same title");
    auto list = MakeList(u"1.xml");
    list->SelectRow(0);
    const QImage unread = RowImage(*list, 1);
    EXPECT_EQ(RowImage(*list, 2), unread);

    list->SelectRow(2);
    list->MarkSelected(ReadState::Read);
    EXPECT_EQ(Stored(u"1.xml")[2].readState, ReadState::Read);
    EXPECT_EQ(Stored(u"1.xml")[1].readState, ReadState::Unread);
    list->SelectRow(0);
    const QImage read = RowImage(*list, 2);
    EXPECT_NE(read, unread);

    list->SelectRow(1);
    list->MarkSelected(ReadState::Read);
    list->SelectRow(0);
    EXPECT_EQ(RowImage(*list, 1), read);

    list->SelectRow(2);
    list->MarkSelected(ReadState::Unread);
    EXPECT_EQ(Stored(u"1.xml")[2].readState, ReadState::Unread);
    list->SelectRow(0);
    EXPECT_EQ(RowImage(*list, 2), unread);
}

TEST_F(ItemListTest, FavouritesAreCopiesShownFromTheirOwnStore) {
    Store(u"1.xml", 3);
    auto list = MakeList(u"1.xml");
    list->SelectRow(1);
    list->MarkSelected(ReadState::Read);
    list->AddSelectedToFavourites();
    list->AddSelectedToFavourites();  // once only
    host.calls.clear();

    list->ShowFavourites();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"fav-on", "status", "list-shown", "screen1"}));
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Row(0)->title, u"Item 1");
    EXPECT_EQ(list->Row(0)->storeName, kFavouriteStore);
    EXPECT_EQ(list->Row(0)->readState, ReadState::Unread);  // a new favourite starts unread

    list->OpenSelectedItem();
    ASSERT_EQ(host.items.size(), 1u);
    EXPECT_EQ(host.items[0]->storeName, kFavouriteStore);
    EXPECT_EQ(host.items[0]->description, u"<p>text of 1</p>");
    EXPECT_EQ(Stored(kFavouriteStore)[0].readState, ReadState::Read);
    EXPECT_EQ(Stored(u"1.xml")[1].readState, ReadState::Read);  // the feed's copy as it was
}

TEST_F(ItemListTest, FitTextToWidthCutsAfterTenCharactersAndAtLineBreaks) {
    QFont font;
    font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString longText = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    const int dots = metrics.horizontalAdvance(QStringLiteral(".."));
    const int twenty = metrics.horizontalAdvance(longText.left(20));

    struct Case {
        QString text;
        int width;
        QString want;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("short"), 200, QStringLiteral("short")},
        {longText, 10000, longText},
        {longText, twenty + dots, longText.left(20) + QStringLiteral("..")},
        {longText, twenty + dots - 1, longText.left(19) + QStringLiteral("..")},
        {longText, 0, longText.left(10) + QStringLiteral("..")},
        {QStringLiteral("first line\nsecond line"), 10000, QStringLiteral("first line")},
        {QStringLiteral("tab\there"), 10000, QStringLiteral("tab")},
        {QStringLiteral("cr\rhere"), 0, QStringLiteral("cr")},
        {QString(QChar(0)) + QStringLiteral("after"), 10000, QString()},
        {QString(300, u'x'), 100000, QString(257, u'x') + QStringLiteral("..")},
        {QString(259, u'x'), 100000, QString(257, u'x') + QStringLiteral("..")},
        {QString(257, u'x'), 100000, QString(257, u'x')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FitTextToWidth(c.text, metrics, c.width), c.want)
            << c.text.toStdString() << " in " << c.width;
    }
    // A cut never splits a character outside the basic plane.
    const QString emoji = QString(10, u'a') + QString::fromUtf8("😀😀😀😀😀😀");
    for (int width = 0; width < metrics.horizontalAdvance(emoji) + dots; ++width) {
        const QString fitted = FitTextToWidth(emoji, metrics, width);
        const QString kept = fitted.endsWith(QStringLiteral("..")) ? fitted.chopped(2) : fitted;
        ASSERT_FALSE(kept.back().isHighSurrogate()) << width;
    }
}

TEST_F(ItemListTest, TitlesStartFortyPixelsInOnWideLists) {
    Store(u"1.xml", 2, u"MMMMMMMMMMMMMMMMMMMM");
    for (int width : {300, 480}) {
        auto list = MakeList(u"1.xml", {width, 200});
        list->SelectRow(0);
        // Row 1's upper line from just after the icon to 39 pixels in holds
        // dark title text only on narrow lists.
        const QImage row = RowImage(*list, 1);
        bool ink = false;
        for (int x = 20; x < 39; ++x) {
            for (int y = 2; y < list->RowHeight() / 2; ++y) {
                ink = ink || qGray(row.pixel(x, y)) < 100;
            }
        }
        EXPECT_EQ(ink, width <= 400) << width;
    }
}

TEST_F(ItemListTest, MarqueeMovesTenPixelsAStepAndRunsRound) {
    Store(u"1.xml", 1, u"Marquee");
    auto list = MakeList(u"1.xml", {240, 100});
    QListView* view = View(*list);
    const int titleWidth = QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("Marquee"));
    const int gap = (list->logicalDpiX() * 40 + 48) / 96;
    EXPECT_EQ(list->MarqueeOffset(), -20);

    bool wrapped = false;
    for (int step = 0; step < 300 && !wrapped; ++step) {
        const int before = list->MarqueeOffset();
        list->MarqueeStep();
        ASSERT_EQ(list->MarqueeOffset(), before + 10);
        view->viewport()->repaint();
        if (list->MarqueeOffset() != before + 10) {
            // The first copy has left the row: go on from the second copy.
            const int left = -(before + 10);
            EXPECT_LT(left + titleWidth, 0);
            EXPECT_EQ(list->MarqueeOffset(), -(gap + left + titleWidth));
            wrapped = true;
        }
    }
    EXPECT_TRUE(wrapped);

    list->RestartMarquee();
    EXPECT_EQ(list->MarqueeOffset(), -20);
}

}  // namespace
}  // namespace vantrel
