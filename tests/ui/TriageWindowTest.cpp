// Triage through the real main window: unread counts in the tree that follow
// opening, the next unread key, mark all read and removing a favourite;
// search from Ctrl+F; the OPML export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "base/CSettings.h"
#include "catalogue/CFeedListFile.h"
#include "catalogue/COpmlReader.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "tests/TestUtil.h"
#include "tests/ui/DialogTestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CItemList.h"
#include "ui/CMainFrame.h"
#include "ui/CTextDialog.h"
#include "ui/Commands.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"
#include "update/Retention.h"

namespace vantrel {
namespace {

class TriageWindowTest : public ::testing::Test {
protected:
    TriageWindowTest() {
        CCatalogue catalogue;
        CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
        catalogue.AppendFeed(
            news, u"Feed A",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/a", u"1.xml"}));
        catalogue.AppendFeed(
            news, u"Feed B",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/b", u"2.xml"}));
        CCatalogueNode* other = catalogue.AppendCategory(u"Other");
        catalogue.AppendFeed(
            other, u"Feed C",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/c", u"3.xml"}));
        test::WriteFileBytes(FeedListPath(), WriteFeedList(catalogue));
        EXPECT_TRUE(MountVolume(ItemVolumePath()));
        Store(u"1.xml", {u"人工智能 A3", u"A2", u"A1"});
        Store(u"2.xml", {u"B2", u"B1"});
        Store(u"3.xml", {u"智能手机 C1"}, 20);
    }

    // Stores titles as the feed's items, newest first, the first of day;
    // retention applies as after an update, reporting to window.
    static void Store(const std::u16string& name, const std::vector<std::u16string>& titles,
                      int day = 28, CRetention retention = {}, CNotifyWindow* window = nullptr) {
        CChannel channel;
        channel.retention = retention;
        channel.SetNotifyWindow(window);
        channel.storeName = name;
        for (const std::u16string& title : titles) {
            CNewsItem item;
            item.title = title;
            item.link = u"http://127.0.0.1/" + name + u"/" + title;
            item.pubDate = Ascii("Mon, " + std::to_string(day--) + " Jan 2024 10:00:00 GMT");
            item.description = u"<p>正文</p>";
            channel.items.push_back(item);
        }
        ASSERT_EQ(channel.StoreItems(), 1);
    }

    const CCatalogueNode* Node(const std::u16string& text) const {
        for (const auto& category : frame->Catalogue().Categories()) {
            if (category->text == text) {
                return category.get();
            }
            for (const auto& feed : category->Children()) {
                if (feed->text == text) {
                    return feed.get();
                }
            }
        }
        return nullptr;
    }
    int64_t Unread(const std::u16string& text) const {
        return frame->Tree()->UnreadCount(Node(text));
    }

    void Start() {
        frame = std::make_unique<CMainFrame>();
        frame->show();
        QApplication::setActiveWindow(frame.get());
        frame->Tree()->setFocus();
    }
    // Opens Feed A's list from the tree with keys.
    void OpenFeedA() {
        CFeedTree* tree = frame->Tree();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Home);
        QTest::keyClick(tree, Qt::Key_Return);  // opens 新闻
        QTest::keyClick(tree, Qt::Key_Down);
        QTest::keyClick(tree, Qt::Key_Return);  // Feed A's items
        ASSERT_EQ(frame->CurrentScreen(), Screen::ItemList);
    }

    test::CTempFolder folder;
    CMessageBoxAnswers answers;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(TriageWindowTest, CountsFollowReadingNextUnreadAndMarkAllRead) {
    Start();
    EXPECT_EQ(Unread(u"Feed A"), 3);
    EXPECT_EQ(Unread(u"新闻"), 5) << "a category shows the sum of its feeds";
    EXPECT_EQ(Unread(u"Other"), 1);
    QSignalSpy counts(frame.get(), &CMainFrame::CountsShown);

    // Opening an item marks it read; the tree's count follows at once.
    OpenFeedA();
    CItemList* list = frame->ItemList();
    list->SelectRow(1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->CurrentScreen() == Screen::ItemPage; }));
    EXPECT_EQ(Unread(u"Feed A"), 2);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last().at(0).toLongLong(), 5);

    // N on the page opens the next unread one below (A1); with none left
    // below (A3 lies above), the next opens Feed B's first unread item, the
    // next feed in tree order with unread items.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
    EXPECT_EQ(list->Row(list->SelectedRow())->title, u"A1");
    EXPECT_EQ(Unread(u"Feed A"), 1);
    frame->OnCommand(CMD_NEXT_UNREAD);
    EXPECT_EQ(list->Row(list->SelectedRow())->title, u"B2");
    EXPECT_EQ(frame->Catalogue().Selected(), Node(u"Feed B"));
    EXPECT_EQ(frame->CurrentScreen(), Screen::ItemPage);
    EXPECT_EQ(Unread(u"Feed B"), 1);

    // Mark the category read: asked first; cancelled, nothing changes.
    frame->OnCommand(CMD_BACK_TO_LIST);
    answers.Queue(QMessageBox::Cancel);
    frame->OnCommand(CMD_MARK_CATEGORY_READ);
    EXPECT_EQ(Unread(u"新闻"), 2);
    frame->OnCommand(CMD_MARK_CATEGORY_READ);
    EXPECT_EQ(Unread(u"新闻"), 0);
    EXPECT_EQ(Unread(u"Other"), 1);
    for (int row = 0; row < list->RowCount(); ++row) {
        EXPECT_EQ(list->Row(row)->readState, ReadState::Read) << "the list follows";
    }
    EXPECT_EQ(answers.Shown().size(), 2u);

    // With nothing unread below or in any other feed but C: C is next.
    frame->OnCommand(CMD_NEXT_UNREAD);
    EXPECT_EQ(list->Row(list->SelectedRow())->title, u"智能手机 C1");
    frame->OnCommand(CMD_NEXT_UNREAD);
    EXPECT_EQ(frame->CurrentScreen(), Screen::ItemPage) << "nothing more: the page stays";
    EXPECT_EQ(Unread(u"Other"), 0);

    frame->OnCommand(CMD_BACK_TO_TREE);
    Store(u"3.xml", {u"C2"}, 19);  // an update stores one more
    frame->OnCommand(CMD_MARK_ALL_READ);
    EXPECT_EQ(Unread(u"Other"), 0) << "mark all covers every feed";
    std::vector<CStoreCounts> stored;
    ASSERT_TRUE(ReadStoreCounts(stored));
    for (const CStoreCounts& c : stored) {
        EXPECT_EQ(c.unread, 0) << Utf16ToUtf8(c.name);
    }
}

TEST_F(TriageWindowTest, RemoveAFavouriteAndSearchFromCtrlF) {
    Start();
    OpenFeedA();
    CItemList* list = frame->ItemList();
    frame->OnCommand(CMD_ADD_TO_FAVOURITES);
    list->SelectRow(1);
    frame->OnCommand(CMD_ADD_TO_FAVOURITES);
    frame->OnCommand(CMD_BACK_TO_TREE);
    frame->OnCommand(CMD_FAVOURITES);
    ASSERT_EQ(list->RowCount(), 2);
    list->SelectRow(0);
    frame->OnCommand(CMD_REMOVE_FAVOURITE);
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Row(0)->title, u"A2");
    std::vector<CNewsItem> favourites;
    CChannel channel;
    ASSERT_EQ(channel.ReadItems(kFavouriteStore, favourites), 1);
    EXPECT_EQ(favourites[0].title, u"A2");
    frame->OnCommand(CMD_BACK_TO_TREE);

    // The items stored before the start are indexed in the background.
    ASSERT_TRUE(test::WaitUntil([&] { return !frame->SearchIndexing(); }));

    // Ctrl+F asks for the text; the results list like a feed's items, and
    // open and mark by their own store.
    test::CDialogDriver<CTextDialog> search([](CTextDialog* dialog) {
        test::Control<QLineEdit>(dialog, CTextDialog::IDC_TEXT_EDIT)
            ->setText(QStringLiteral("智能"));
        dialog->SendCommand(CMD_OK);
    });
    QTest::keyClick(frame->Tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(search.Ran());
    ASSERT_EQ(frame->CurrentScreen(), Screen::ItemList);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Row(0)->title, u"人工智能 A3");
    EXPECT_EQ(list->Row(0)->storeName, u"1.xml");
    EXPECT_EQ(list->Row(1)->title, u"智能手机 C1");
    EXPECT_EQ(list->Row(1)->storeName, u"3.xml");
    list->SelectRow(1);
    frame->OnCommand(CMD_OPEN_ITEM);
    EXPECT_EQ(Unread(u"Feed C"), 0);

    // Search in one category only.
    frame->OnCommand(CMD_BACK_TO_TREE);
    frame->Catalogue().Select(const_cast<CCatalogueNode*>(Node(u"Other")));
    test::CDialogDriver<CTextDialog> scoped([](CTextDialog* dialog) {
        test::Control<QLineEdit>(dialog, CTextDialog::IDC_TEXT_EDIT)
            ->setText(QStringLiteral("智能"));
        test::Control<QComboBox>(dialog, CTextDialog::IDC_TEXT_CHOICE)->setCurrentIndex(1);
        dialog->SendCommand(CMD_OK);
    });
    frame->OnCommand(CMD_SEARCH);
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Row(0)->title, u"智能手机 C1");
}

// Retention prunes the feed the list shows: the list is read again, the
// selection stays on its record while that exists, and opening a row never
// reaches a pruned record.
TEST_F(TriageWindowTest, TheItemListFollowsRetention) {
    Start();
    OpenFeedA();
    CItemList* list = frame->ItemList();
    list->SelectRow(0);
    list->MarkSelected(ReadState::Read);  // A3, the only read item
    list->SelectRow(2);                   // A1
    const CRetention oneDay{1, 0};        // the items are of January 2024: old
    Store(u"1.xml", {u"人工智能 A3", u"A2", u"A1"}, 28, oneDay, frame.get());
    ASSERT_EQ(list->RowCount(), 2) << "A3 was pruned above the selection";
    EXPECT_EQ(list->Row(list->SelectedRow())->title, u"A1") << "the selection stays on A1";

    list->MarkSelected(ReadState::Read);
    Store(u"1.xml", {u"人工智能 A3", u"A2", u"A1"}, 28, oneDay, frame.get());
    ASSERT_EQ(list->RowCount(), 1) << "the selected A1 was pruned";
    EXPECT_EQ(list->SelectedRow(), 0);
    frame->OnCommand(CMD_OPEN_ITEM);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->CurrentScreen() == Screen::ItemPage; }));
    EXPECT_EQ(list->Row(0)->title, u"A2");
    EXPECT_EQ(Unread(u"Feed A"), 0) << "A2 was opened";
}

// Retention prunes a result of the search the list shows: the search is made
// again, so no row names a pruned record and the selection keeps its record.
TEST_F(TriageWindowTest, SearchResultsFollowRetention) {
    Start();
    ASSERT_TRUE(test::WaitUntil([&] { return !frame->SearchIndexing(); }));
    test::CDialogDriver<CTextDialog> search([](CTextDialog* dialog) {
        test::Control<QLineEdit>(dialog, CTextDialog::IDC_TEXT_EDIT)
            ->setText(QStringLiteral("智能"));
        dialog->SendCommand(CMD_OK);
    });
    frame->OnCommand(CMD_SEARCH);
    ASSERT_TRUE(search.Ran());
    CItemList* list = frame->ItemList();
    ASSERT_EQ(list->RowCount(), 2);
    list->SelectRow(0);
    list->MarkSelected(ReadState::Read);  // 人工智能 A3, of Feed A
    list->SelectRow(1);                   // 智能手机 C1, of Feed C

    Store(u"1.xml", {u"人工智能 A3", u"A2", u"A1"}, 28, CRetention{1, 0}, frame.get());
    ASSERT_EQ(list->RowCount(), 1) << "the read A3 was pruned";
    EXPECT_EQ(list->Row(0)->title, u"智能手机 C1");
    EXPECT_EQ(list->SelectedRow(), 0) << "the selection stays on C1";
    frame->OnCommand(CMD_OPEN_ITEM);
    ASSERT_TRUE(test::WaitUntil([&] { return frame->CurrentScreen() == Screen::ItemPage; }));
    EXPECT_EQ(Unread(u"Feed C"), 0) << "C1 was opened";
}

TEST_F(TriageWindowTest, ExportWritesTheCatalogueThatImportReadsBack) {
    Start();
    const std::u16string path = folder.Text() + u"/out.opml";
    test::CDialogDriver<CTextDialog> ask([&](CTextDialog* dialog) {
        test::Control<QLineEdit>(dialog, CTextDialog::IDC_TEXT_EDIT)->setText(ToQString(path));
        dialog->SendCommand(CMD_OK);
    });
    QSignalSpy status(frame.get(), &CMainFrame::StatusShown);
    frame->OnCommand(CMD_EXPORT_OPML);
    ASSERT_TRUE(ask.Ran());
    COpmlReader reader;
    ASSERT_EQ(reader.Read(path), COpmlReader::Result::Ok);
    EXPECT_EQ(reader.feeds.size(), 3u);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.last().at(0).toString().contains(QStringLiteral("out.opml")));
}

// The retention entry is saved with the settings, the two fields only when
// it limits (the update worker reads them for every feed).
TEST_F(TriageWindowTest, RetentionFromTheMenuIsSavedOnlyWhenItLimits) {
    Start();
    frame->OnCommand(CMD_RETENTION_LIMIT);
    EXPECT_EQ(frame->Settings().keepDays, kRetentionDays);
    const std::string saved = test::ReadFileBytes(SettingsPath());
    EXPECT_TRUE(saved.ends_with("," + std::to_string(kRetentionDays) + "," +
                                std::to_string(kRetentionItems) + ","))
        << saved;
    frame->OnCommand(CMD_RETENTION_ALL);
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()).size(), saved.size() - 7) << "eight fields again";
}

}  // namespace
}  // namespace vantrel
