// The road of reading through the real main window: a feed with stored
// items opens as the item list, an item opens as the page, the back key
// returns, the read mark and the favourites stay in the store.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "catalogue/CFeedListFile.h"
#include "platform/Paths.h"
#include "platform_qt/MessageBox.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CHtmlView.h"
#include "ui/CItemList.h"
#include "ui/CMainFrame.h"
#include "ui/CSoftKeyBar.h"
#include "ui/Commands.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"

namespace vantrel {
namespace {

class ReadingRoadTest : public ::testing::Test {
protected:
    ReadingRoadTest() {
        CCatalogue catalogue;
        CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
        catalogue.AppendFeed(
            news, u"Feed A",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/a", u"1.xml"}));
        test::WriteFileBytes(FeedListPath(), WriteFeedList(catalogue));
    }

    // Stores three items in the feed's store, newest "C".
    static void StoreThreeItems() {
        CChannel channel;
        channel.storeName = u"1.xml";
        for (const char16_t* day : {u"03", u"02", u"01"}) {
            CNewsItem item;
            item.title = std::u16string(u"标题 ") + day;
            item.link = std::u16string(u"http://127.0.0.1/item/") + day;
            item.pubDate = std::u16string(u"Mon, ") + day + u" Jan 2024 10:00:00 GMT";
            item.description = u"<p>正文</p>";
            channel.items.push_back(item);
        }
        ASSERT_EQ(channel.StoreItems(), 1);
    }

    static ReadState StoredState(uint32_t position) {
        CChannel channel;
        const std::u16string name = u"1.xml";
        return channel.ReadItem(&name, position).readState;
    }

    test::CTempFolder folder;
};

TEST_F(ReadingRoadTest, OpenReadGoBackMarkAndKeepAFavourite) {
    ASSERT_TRUE(MountVolume(ItemVolumePath()));
    StoreThreeItems();
    // Any message box would be a fault here; answered at once, it is seen below.
    CMessageBoxAnswers answers;
    CMainFrame frame;
    frame.show();
    QApplication::setActiveWindow(&frame);
    CFeedTree* tree = frame.Tree();
    tree->setFocus();

    // Open the category, then the feed: three rows, newest first.
    QTest::keyClick(tree, Qt::Key_Return);
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(frame.CurrentScreen(), Screen::ItemList);
    CItemList* list = frame.ItemList();
    ASSERT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->Row(0)->title, u"标题 03");
    EXPECT_EQ(list->SelectedRow(), 0);

    // Enter opens the page and marks the item read in the store.
    list->SelectRow(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::WaitUntil([&] { return frame.CurrentScreen() == Screen::ItemPage; }));
    EXPECT_EQ(frame.SoftKeys()->Id(), BAR_PAGE);
    ASSERT_NE(frame.PageView(), nullptr);
    EXPECT_TRUE(frame.PageView()->isVisible());
    EXPECT_EQ(StoredState(1), ReadState::Read);
    EXPECT_EQ(StoredState(0), ReadState::Unread);

    // The back key returns to the list, the same row selected and read.
    frame.OnCommand(CMD_BACK_TO_LIST);
    ASSERT_EQ(frame.CurrentScreen(), Screen::ItemList);
    EXPECT_EQ(list->SelectedRow(), 1);
    EXPECT_EQ(list->Row(1)->readState, ReadState::Read);

    // Mark it unread again, and keep it as a favourite.
    frame.OnCommand(CMD_MARK_UNREAD);
    EXPECT_EQ(StoredState(1), ReadState::Unread);
    frame.OnCommand(CMD_ADD_TO_FAVOURITES);
    EXPECT_TRUE(FeedStoreExists(kFavouriteStore));

    // Back to the tree; the favourites view lists the copy.
    frame.OnCommand(CMD_BACK_TO_TREE);
    ASSERT_EQ(frame.CurrentScreen(), Screen::Tree);
    EXPECT_EQ(list->RowCount(), 0);
    frame.OnCommand(CMD_FAVOURITES);
    ASSERT_EQ(frame.CurrentScreen(), Screen::ItemList);
    EXPECT_TRUE(frame.FavouritesView());
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Row(0)->title, u"标题 02");
    EXPECT_EQ(list->Row(0)->storeName, kFavouriteStore);
    EXPECT_TRUE(answers.Shown().empty());
}

}  // namespace
}  // namespace vantrel
