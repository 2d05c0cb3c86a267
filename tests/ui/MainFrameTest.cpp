// The first main window: title, welcome text, the catalogue, its soft-key
// bar and menu, the back key, exit.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "catalogue/CFeedListFile.h"
#include "shell/CSettings.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CMainFrame.h"
#include "ui/Commands.h"
#include "ui/Controls.h"

namespace vantrel {
namespace {

using test::CTempFolder;
using test::WaitUntil;

// A data folder holding a feed list of two categories.
class MainFrameTest : public ::testing::Test {
protected:
    MainFrameTest() {
        CCatalogue catalogue;
        CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
        catalogue.AppendFeed(
            news, u"Feed A",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/a", u"1.xml"}));
        catalogue.AppendFeed(
            news, u"Feed B",
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/b", u"2.xml"}));
        catalogue.AppendCategory(u"科技");
        test::WriteFileBytes(FeedListPath(), WriteFeedList(catalogue));
    }
    CTempFolder folder;
};

QStringList Children(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) {
        texts << item->child(i)->text(0);
    }
    return texts;
}

TEST_F(MainFrameTest, OpensWithTheCatalogueAndTheWelcomeText) {
    CMainFrame frame;
    ASSERT_TRUE(frame.Usable());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vantrel"));
    auto* status = frame.findChild<QLabel*>(QString::number(IDC_STATUS));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("欢迎使用Vantrel"));

    auto* tree = frame.findChild<QTreeWidget*>(QString::number(IDC_FEED_TREE));
    ASSERT_TRUE(tree);
    EXPECT_EQ(Children(tree->invisibleRootItem()), QStringList({"新闻", "科技"}));
    EXPECT_EQ(Children(tree->topLevelItem(0)), QStringList({"Feed A", "Feed B"}));
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("新闻"));

    // The existing feed list stays; the other defaults are written.
    EXPECT_EQ(frame.Catalogue().Categories().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Frame" / "logo.html"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "config.conf"));
}

TEST_F(MainFrameTest, ExitCommandFromTheMenuClosesTheWindow) {
    CMainFrame frame;
    frame.show();
    auto* tree = frame.findChild<QTreeWidget*>(QString::number(IDC_FEED_TREE));
    QTest::keyClick(tree, Qt::Key_F2);  // the right soft key opens the menu
    auto* menu = frame.findChild<QMenu*>(QStringLiteral("menu%1").arg(BAR_TREE));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    auto* exit = menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(CMD_EXIT));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), QStringLiteral("退出"));
    exit->trigger();
    EXPECT_TRUE(WaitUntil([&] { return !frame.isVisible(); }));
}

TEST_F(MainFrameTest, BackKeyLeavesFullScreenThenMinimisesAndRestoreBringsItBack) {
    CMainFrame frame;
    frame.show();
    auto* tree = frame.findChild<QTreeWidget*>(QString::number(IDC_FEED_TREE));

    frame.OnCommand(CMD_FULL_SCREEN);
    EXPECT_TRUE(frame.Settings().fullScreen);
    EXPECT_TRUE(frame.isFullScreen());
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,1,1,2,1,");

    // Held, the back key does nothing; released, it leaves full screen.
    QTest::keyPress(tree, Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_TRUE(frame.Settings().fullScreen);
    QTest::keyRelease(tree, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !frame.Settings().fullScreen; }));
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,1,1,2,0,");

    // Next the done button (command 1) acts as the back key: out of the way.
    frame.findChild<QToolButton*>("done")->click();
    EXPECT_TRUE(WaitUntil([&] { return frame.isMinimized(); }));

    frame.RestoreFromBackground();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.isVisible());
}

}  // namespace
}  // namespace vantrel
