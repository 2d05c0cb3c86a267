// The main window: its screens, soft keys and menus, the command table, the
// back key, full screen, the progress bar, and Enter on the feed tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <map>
#include <thread>

#include "base/CSettings.h"
#include "base/CUpdateOptions.h"
#include "base/Strings.h"
#include "catalogue/CFeedListFile.h"
#include "platform/Text.h"
#include "platform_qt/MessageBox.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CLightHtmlView.h"
#include "ui/CMainFrame.h"
#include "ui/CUpdateController.h"
#include "ui/Commands.h"
#include "ui/Controls.h"
#include "update/CItemStore.h"

namespace vantrel {
namespace {

using test::CTempFolder;
using test::WaitUntil;

// A data folder holding a feed list: 新闻 with two feeds, 科技 empty.
class MainFrameTest : public ::testing::Test {
protected:
    // Members are made before a constructor's body runs, so the temporary folder is in place when
    // the list is written. Each test then makes its own CMainFrame, which finds the list on the
    // disk. Only the list is written: neither feed has an item store yet, so both count as never
    // updated.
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

    // The window names its child widgets by their control number in decimal, which is how the
    // helpers and tests find them.
    static QLabel* Status(CMainFrame& frame) {
        return frame.findChild<QLabel*>(QString::number(IDC_STATUS));
    }
    static QProgressBar* Progress(CMainFrame& frame) {
        return frame.findChild<QProgressBar*>(QString::number(IDC_PROGRESS));
    }
    // Both positions count from zero, and without a feed the category itself is returned.
    // Positions are not checked, so they must fit the list written by the constructor. The
    // catalogue owns the node, and the pointer ends with it.
    static CCatalogueNode* Node(CMainFrame& frame, size_t category, int feed = -1) {
        CCatalogueNode* node = frame.Catalogue().Categories()[category].get();
        return feed < 0 ? node : node->Children()[static_cast<size_t>(feed)].get();
    }
    // Opens and closes the right soft key's menu, so that its entries show
    // the current state; returns the entry for each command.
    static std::map<int, QAction*> OpenMenu(CMainFrame& frame) {
        QMenu* menu = frame.SoftKeys()->Menu();
        // popup returns at once, where exec would wait for a choice.
        menu->popup(QPoint(0, 0));
        menu->hide();
        std::map<int, QAction*> actions;
        // The search goes down into submenus, so the font sizes and similar entries are found too.
        // Entries whose data is 0, such as separators, carry no command and are left out.
        for (QAction* action : menu->findChildren<QAction*>()) {
            if (action->data().toInt()) {
                actions[action->data().toInt()] = action;
            }
        }
        // Looking up a command that is not in the menu with [] adds a null pointer. Use count, or
        // test the pointer, where an entry may be missing.
        return actions;
    }
    // Emits the controller's state as a running update would.
    static void SetUpdating(CMainFrame& frame, UpdateState state) {
        // A Qt signal can be emitted from outside its object, so the window goes through its
        // reaction to an update without any feed being fetched.
        emit frame.Updates()->StateChanged(state);
    }
    // The key goes to the widget with the focus, as a real one would. When no window is active
    // there is no such widget, and the frame itself receives it. A click is a press and a release,
    // and the release is what counts as going back.
    static void ReleaseBackKey(CMainFrame& frame) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &frame,
                        Qt::Key_Escape);
    }

    CTempFolder folder;
};

TEST_F(MainFrameTest, StartsOnThePaintedTreeWithLogoAndWelcomeAndNoWebEngine) {
    CMainFrame frame;
    ASSERT_TRUE(frame.Usable());
    frame.resize(240, 320);
    frame.show();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vantrel"));
    EXPECT_EQ(Status(frame)->text(), QStringLiteral("欢迎使用Vantrel"));

    auto* tree = frame.findChild<CFeedTree*>(QString::number(IDC_FEED_TREE));
    ASSERT_EQ(tree, frame.Tree());
    EXPECT_TRUE(tree->isVisible());
    // The first category is selected from the start, so Enter and the menu have something to act
    // on.
    EXPECT_EQ(frame.Catalogue().Selected(), Node(frame, 0));
    // The two rows are the two categories; the feeds of the first stay out of sight until it is
    // opened.
    EXPECT_EQ(tree->VisibleRows().size(), 2u) << "categories start closed";
    EXPECT_FALSE(frame.findChild<QWidget*>(QString::number(IDC_ITEM_LIST))->isVisible());
    EXPECT_FALSE(Progress(frame)->isVisible());
    EXPECT_TRUE(frame.findChild<QWidget*>(QString::number(IDC_SEPARATOR)));
    EXPECT_EQ(frame.PageView(), nullptr) << "the page viewer is made when first needed";
    EXPECT_EQ(frame.CurrentScreen(), Screen::Tree);
    EXPECT_EQ(frame.SoftKeys()->Id(), BAR_TREE);
    EXPECT_EQ(frame.SoftKeys()->LeftKey()->text(), QStringLiteral("更新"));
}

TEST_F(MainFrameTest, LogoStripFollowsTheWidth) {
    struct Case {
        int width;
        int logo;
    };
    // The widths stand in pairs on either side of each step: 229 and 230, 299 and 300, 399 and
    // 400, 599 and 600. The height does not simply grow with the width: it falls from 33 to 20 at
    // 300 and from 66 to 40 at 600.
    for (const Case c : {Case{200, 20}, Case{229, 20}, Case{230, 33}, Case{240, 33}, Case{299, 33},
                         Case{300, 20}, Case{320, 20}, Case{399, 20}, Case{400, 66}, Case{480, 66},
                         Case{599, 66}, Case{600, 40}, Case{640, 40}, Case{1280, 40}}) {
        EXPECT_EQ(CMainFrame::LogoHeight(c.width), c.logo) << c.width;
    }

    CMainFrame frame;
    frame.resize(240, 320);
    frame.show();
    CLightHtmlView* logo = frame.LogoView();
    auto* separator = frame.findChild<QWidget*>(QString::number(IDC_SEPARATOR));
    // The logo fills rows 0 to 32, row 33 is a gap, the separator is row 34 and the tree begins at
    // 35.
    EXPECT_EQ(logo->geometry(), QRect(0, 0, 240, 33));
    EXPECT_EQ(separator->geometry(), QRect(0, 34, 240, 1));
    EXPECT_EQ(frame.Tree()->geometry().top(), 35);
    // QRect::bottom() is the last row inside the rectangle, so one more is where the next widget
    // must begin. These checks show that tree, status line and soft keys follow each other without
    // gap or overlap down to row 319, the last of the 320.
    EXPECT_EQ(frame.Tree()->geometry().bottom() + 1, Status(frame)->geometry().top());
    EXPECT_EQ(Status(frame)->geometry().bottom() + 1, frame.SoftKeys()->geometry().top());
    EXPECT_EQ(frame.SoftKeys()->geometry().bottom(), 319);
    EXPECT_EQ(logo->Url().toLocalFile(),
              QString::fromStdString((folder.Path() / "Frame" / "logo.html").string()));
    EXPECT_GT(logo->Scale(), 0.9) << "the page is shown";

    // Landscape: the low picture in a low strip.
    frame.resize(320, 240);
    EXPECT_EQ(logo->geometry(), QRect(0, 0, 320, 20));
    // The low strip follows the same pattern: 20 rows of logo, one of gap and one of separator.
    EXPECT_EQ(frame.Tree()->geometry().top(), 22);
    EXPECT_TRUE(logo->Url().toLocalFile().endsWith("/Frame/logo2.html"));
    // A large screen: the tall picture grown with its strip.
    frame.resize(480, 640);
    EXPECT_TRUE(logo->Url().toLocalFile().endsWith("/Frame/logo.html"));
    // The strip is 480 wide, twice the 240 at which the tall picture has its own size.
    EXPECT_NEAR(logo->Scale(), 2.0, 0.05);
}

// No band of the page's background beside or below the logo at any width:
// the strip's four corners and the middle of each side show the picture.
TEST_F(MainFrameTest, LogoStripIsFilledAtEveryWidth) {
    CMainFrame frame;
    frame.show();
    // Besides common screen widths the list has 299 and 300, where the strip changes height, and
    // odd ones such as 478 and 560, where scaling is most likely to leave a thin band through
    // rounding.
    for (int width : {200, 240, 299, 300, 360, 478, 480, 560, 599, 800, 1280, 1920}) {
        frame.resize(width, 480);
        const QImage strip = frame.LogoView()->grab().toImage();
        const QColor base = frame.LogoView()->palette().color(QPalette::Base);
        // The edges are taken from the grabbed image and not from the widget, as the image may
        // have more pixels than the widget has units on a high-density screen.
        const int right = strip.width() - 1;
        const int bottom = strip.height() - 1;
        for (const QPoint point :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
              QPoint(0, bottom / 2), QPoint(right, bottom / 2), QPoint(right / 2, bottom)}) {
            // A pixel in the base colour is one that the picture did not cover.
            EXPECT_NE(strip.pixelColor(point), base)
                << "width " << width << " at " << point.x() << "," << point.y();
        }
    }
}

TEST_F(MainFrameTest, EachScreenHasItsSoftKeysAndMenu) {
    CMainFrame frame;
    frame.show();
    struct Case {
        Screen screen;
        int bar;
        const char* left;
        // A selection of the commands to look for, not the whole menu.
        std::vector<int> entries;
    };
    // The feed tree comes last, so that the window ends on the screen the checks after the loop
    // expect.
    const Case cases[] = {
        {Screen::ItemList,
         BAR_LIST,
         "返回",
         {CMD_OPEN_ITEM, CMD_ADD_TO_FAVOURITES, CMD_MARK_UNREAD, CMD_MARK_READ}},
        {Screen::ItemPage,
         BAR_PAGE,
         "返回",
         {CMD_AUTO_SCROLL, CMD_ALLOW_SCRIPTS, CMD_CLEAR_TYPE, CMD_FONT_LARGEST, CMD_FONT_SMALLEST}},
        {Screen::Tree,
         BAR_TREE,
         "更新",
         {CMD_MINIMISE, CMD_UPDATE_ALL, CMD_ADD_FEED, CMD_MOVE_DOWN, CMD_IMPORT_BUILTIN,
          CMD_FAVOURITES, CMD_FULL_SCREEN, CMD_SYNC_ACCOUNT, CMD_EXIT}},
    };
    for (const Case& c : cases) {
        frame.ShowScreen(c.screen);
        EXPECT_EQ(frame.CurrentScreen(), c.screen);
        EXPECT_EQ(frame.SoftKeys()->Id(), c.bar);
        EXPECT_EQ(frame.SoftKeys()->LeftKey()->text(), QString::fromUtf8(c.left));
        auto actions = OpenMenu(frame);
        for (int command : c.entries) {
            EXPECT_TRUE(actions.count(command)) << static_cast<int>(c.screen) << " " << command;
        }
        // On the item list, the first screen shown, the page view does not exist yet. Later it
        // exists but must be hidden, and the expression is false in both cases.
        EXPECT_EQ(frame.PageView() && frame.PageView()->isVisible(), c.screen == Screen::ItemPage);
    }
    // A widget can have the focus only in an active window, which a test run without a window
    // manager may not give, so the focus is checked only when there is one.
    EXPECT_TRUE(frame.Tree()->hasFocus() || !frame.isActiveWindow());
    frame.ShowScreen(static_cast<Screen>(7));  // no such screen: nothing changes
    EXPECT_EQ(frame.CurrentScreen(), Screen::Tree);
}

TEST_F(MainFrameTest, BackKeyAndDoneButtonOnEachScreen) {
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // Item page → item list → feed tree, by the back key, the done button and
    // the left soft key.
    frame.Tree()->hide();
    frame.ShowScreen(Screen::ItemPage);
    ReleaseBackKey(frame);
    // The screen need not have changed when the key event returns, so the test waits for it here
    // and after each later step back.
    EXPECT_TRUE(WaitUntil([&] { return frame.CurrentScreen() == Screen::ItemList; }));
    EXPECT_FALSE(frame.PageView()->isVisible());
    EXPECT_TRUE(frame.ItemList()->isVisible());

    frame.ShowScreen(Screen::ItemPage);
    frame.findChild<QToolButton*>("done")->click();
    EXPECT_TRUE(WaitUntil([&] { return frame.CurrentScreen() == Screen::ItemList; }));

    // The favourites view and the altered status text are set up so that their reset shows: going
    // back to the tree must drop the first and bring the welcome text back.
    frame.SetFavouritesView(true);
    Status(frame)->setText("x");
    frame.SoftKeys()->LeftKey()->click();  // 40001
    EXPECT_TRUE(WaitUntil([&] { return frame.CurrentScreen() == Screen::Tree; }));
    EXPECT_TRUE(frame.Tree()->isVisible());
    EXPECT_FALSE(frame.ItemList()->isVisible());
    EXPECT_FALSE(frame.FavouritesView());
    EXPECT_EQ(Status(frame)->text(), QStringLiteral("欢迎使用Vantrel"));

    // Full screen: the first back leaves it, the next hides the window.
    frame.OnCommand(CMD_FULL_SCREEN);
    EXPECT_TRUE(frame.isFullScreen());
    // The last of the eight fields is full screen and the seventh the font size. The command saves
    // at once, so the 1 is in the file before the window closes.
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,1,1,2,1,");
    // A press without a release, as when the key is held down. The short wait gives any reaction
    // time to appear before the setting is checked.
    QTest::keyPress(frame.Tree(), Qt::Key_Escape);
    QTest::qWait(20);
    EXPECT_TRUE(frame.Settings().fullScreen) << "held, the back key does nothing";
    QTest::keyRelease(frame.Tree(), Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !frame.Settings().fullScreen; }));
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,1,1,2,0,");
    ReleaseBackKey(frame);
    // With full screen off there is nothing left to go back from, so the window is minimised and
    // not closed.
    EXPECT_TRUE(WaitUntil([&] { return frame.isMinimized(); }));

    // A second start restores it, in full screen when that is on.
    frame.OnCommand(CMD_FULL_SCREEN);
    // Hidden while in full screen, the window must come back in full screen and not in its
    // ordinary size.
    frame.HideToBackground();
    frame.RestoreFromBackground();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.isFullScreen());
}

TEST_F(MainFrameTest, TreeMenuFollowsTheSelectionAndTheUpdate) {
    CMainFrame frame;
    frame.show();
    CCatalogue& catalogue = frame.Catalogue();
    struct Case {
        CCatalogueNode* selected;
        // update stands for the entries that need a selected node, Edit and Delete. The other
        // three are named after their own entries.
        bool update, addFeed, up, down;
    };
    // A feed can be added when a category is selected, not when a feed is. Up and down are judged
    // among the neighbours at the same level: Feed B is the last in its category and cannot move
    // down, although another category follows.
    const Case cases[] = {
        {Node(frame, 0), true, true, false, true},      // first category
        {Node(frame, 1), true, true, true, false},      // last category
        {Node(frame, 0, 0), true, false, false, true},  // first feed
        {Node(frame, 0, 1), true, false, true, false},  // last feed
        {nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        catalogue.Select(c.selected);
        auto actions = OpenMenu(frame);
        const std::string name = c.selected ? Utf16ToUtf8(c.selected->text) : "none";
        EXPECT_EQ(actions[CMD_EDIT]->isEnabled(), c.update) << name;
        EXPECT_EQ(actions[CMD_DELETE]->isEnabled(), c.update) << name;
        EXPECT_TRUE(actions[CMD_ADD_CATEGORY]->isEnabled()) << name;
        EXPECT_EQ(actions[CMD_ADD_FEED]->isEnabled(), c.addFeed) << name;
        EXPECT_EQ(actions[CMD_MOVE_UP]->isEnabled(), c.up) << name;
        EXPECT_EQ(actions[CMD_MOVE_DOWN]->isEnabled(), c.down) << name;
        // A feed can be cut; with nothing cut there is nothing to paste.
        EXPECT_EQ(actions[CMD_CUT]->isEnabled(), c.selected && c.selected->IsFeed()) << name;
        EXPECT_FALSE(actions[CMD_PASTE]->isEnabled());
    }

    // The loop ended with nothing selected, yet updating all feeds is still offered, as it needs
    // no selection.
    auto actions = OpenMenu(frame);
    EXPECT_TRUE(actions[CMD_UPDATE_ALL]->isEnabled());
    EXPECT_FALSE(actions[CMD_FAVOURITES]->isEnabled()) << "no favourites yet";
    EXPECT_FALSE(actions[CMD_FULL_SCREEN]->isChecked());
    // The favourites entry depends on whether the store exists, and this is looked up each time
    // the menu opens. The store is made after the window because the window mounts the item store.
    ASSERT_TRUE(CreateFeedStore(kFavouriteStore));
    frame.OnCommand(CMD_FULL_SCREEN);
    SetUpdating(frame, UpdateState::UpdatingAll);
    actions = OpenMenu(frame);
    EXPECT_TRUE(actions[CMD_FAVOURITES]->isEnabled());
    EXPECT_TRUE(actions[CMD_FULL_SCREEN]->isChecked());
    EXPECT_FALSE(actions[CMD_UPDATE_ALL]->isEnabled()) << "greyed while updating";
}

TEST_F(MainFrameTest, PageMenuShowsAndCommandsChangeTheDisplaySettings) {
    CMainFrame frame;
    frame.show();
    frame.ShowScreen(Screen::ItemPage);
    // The position in this array is the font level, from 0 for the smallest to 4 for the largest.
    const int fontCommands[] = {CMD_FONT_SMALLEST, CMD_FONT_SMALLER, CMD_FONT_MEDIUM,
                                CMD_FONT_LARGER, CMD_FONT_LARGEST};
    // The level starts at 2, so each step is a real change. The last one leaves 3, which the
    // settings text further down expects.
    for (int level : {4, 0, 3}) {
        frame.OnCommand(fontCommands[level]);
        EXPECT_EQ(frame.Settings().fontSize, level);
        EXPECT_EQ(test::ReadFileBytes(SettingsPath()),
                  "0,0,0,0,1,1," + std::to_string(level) + ",0,");
        auto actions = OpenMenu(frame);
        for (int other = 0; other <= 4; ++other) {
            // Of the five sizes exactly one may be ticked, and it must be the level just set.
            EXPECT_EQ(actions[fontCommands[other]]->isChecked(), other == level) << other;
        }
    }
    frame.OnCommand(CMD_CLEAR_TYPE);
    frame.OnCommand(CMD_ALLOW_SCRIPTS);
    // Both switches were on, so one command each turns them off: the fifth and sixth fields go
    // from 1 to 0, and the font level stays.
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,0,0,3,0,");
    auto actions = OpenMenu(frame);
    EXPECT_FALSE(actions[CMD_CLEAR_TYPE]->isChecked());
    EXPECT_FALSE(actions[CMD_ALLOW_SCRIPTS]->isChecked());
    EXPECT_FALSE(actions[CMD_AUTO_SCROLL]->isChecked());

    // The list menu greys "加入收藏" in the favourites view.
    frame.ShowScreen(Screen::ItemList);
    EXPECT_TRUE(OpenMenu(frame)[CMD_ADD_TO_FAVOURITES]->isEnabled());
    // The same screen and menu are used both times, so the change comes from the view alone.
    frame.SetFavouritesView(true);
    EXPECT_FALSE(OpenMenu(frame)[CMD_ADD_TO_FAVOURITES]->isEnabled());
}

// Counts the Down-arrow presses a widget receives.
class CDownCounter : public QObject {
public:
    int presses = 0;

protected:
    // Returning false passes the event on, so the page still scrolls while the presses are
    // counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down) {
            ++presses;
        }
        return false;
    }
};

TEST_F(MainFrameTest, AutoScrollPressesDownOnThePageAndStopsWithMenusAndBack) {
    CMainFrame frame;
    frame.show();
    frame.ShowScreen(Screen::ItemPage);
    CDownCounter counter;
    // The page view exists only after the page screen has been shown, so the filter cannot be
    // installed earlier.
    frame.PageView()->installEventFilter(&counter);

    frame.OnCommand(CMD_AUTO_SCROLL);
    EXPECT_TRUE(frame.Settings().autoScroll);
    EXPECT_TRUE(frame.AutoScrollRunning());
    EXPECT_TRUE(WaitUntil([&] { return counter.presses >= 1; }, 2500));
    // The tick and the timer are separate: opening the menu halts the scrolling while the setting
    // stays on, which is why a later command can start it again.
    EXPECT_TRUE(OpenMenu(frame)[CMD_AUTO_SCROLL]->isChecked());
    EXPECT_FALSE(frame.AutoScrollRunning()) << "a menu stops it";
    // The command is chosen for a side effect as well: it raises the font level from 2 to 3 and
    // saves the settings while auto scroll is on.
    frame.OnCommand(CMD_FONT_LARGER);
    EXPECT_TRUE(frame.AutoScrollRunning()) << "the next command starts it again";

    frame.BackToList();
    EXPECT_FALSE(frame.AutoScrollRunning());
    // The setting is still on, and on the page screen any such command would restart the
    // scrolling. On the item list it must not.
    frame.OnCommand(CMD_MARK_READ);
    EXPECT_FALSE(frame.AutoScrollRunning()) << "only on the page screen";
    frame.ShowScreen(Screen::ItemPage);
    EXPECT_TRUE(frame.AutoScrollRunning());
    frame.OnCommand(CMD_AUTO_SCROLL);
    EXPECT_FALSE(frame.AutoScrollRunning());
    // The 3 comes from the font command above. That save was made with auto scroll on, and no
    // field shows it.
    EXPECT_EQ(test::ReadFileBytes(SettingsPath()), "0,0,0,0,1,1,3,0,") << "never saved";
}

TEST_F(MainFrameTest, ProgressCodesDriveTheBarAndTheLeftKey) {
    CMainFrame frame;
    frame.resize(240, 320);
    frame.show();
    QProgressBar* bar = Progress(frame);

    // The bar takes its place between the status line and the soft keys, and the left key changes
    // from starting an update to stopping it.
    SetUpdating(frame, UpdateState::UpdatingAll);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(frame.SoftKeys()->LeftKey()->text(), QStringLiteral("停止更新"));
    EXPECT_EQ(bar->geometry().bottom() + 1, frame.SoftKeys()->geometry().top());
    EXPECT_EQ(Status(frame)->geometry().bottom() + 1, bar->geometry().top());

    frame.SendProgress(PROGRESS_RANGE, 700);  // 700 feeds: the range is kept whole
    // Each feed counts for 100 steps, so 700 feeds give 70000. That is more than 65535, the most a
    // 16-bit number could hold.
    EXPECT_EQ(bar->maximum(), 70000);
    EXPECT_EQ(bar->value(), 0);
    frame.SendProgress(PROGRESS_FEED, 0);
    frame.SendProgress(PROGRESS_STEP, 33);
    frame.SendProgress(5, 1000);  // unknown codes change nothing
    // The feed code takes the bar to 100 and the step adds 33. Code 5 adds nothing, although its
    // value of 1000 would show at once.
    EXPECT_EQ(bar->value(), 133);

    // From the worker thread: each call returns once the window handled it.
    std::thread worker([&] {
        frame.SendStatusText(u"正在更新:Feed A");
        frame.SendProgress(PROGRESS_STEP, 67);
    });
    EXPECT_TRUE(WaitUntil([&] { return bar->value() == 200; }));
    worker.join();
    EXPECT_EQ(Status(frame)->text(), QStringLiteral("正在更新:Feed A"));

    frame.SendProgress(PROGRESS_STEP, 100000);  // stays inside the range
    // 200 and 100000 would pass the end, so the value stops at the maximum of 70000.
    EXPECT_EQ(bar->value(), 70000);
    frame.SendProgress(PROGRESS_END, 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(frame.CurrentUpdate(), UpdateState::Idle);
    EXPECT_EQ(frame.SoftKeys()->LeftKey()->text(), QStringLiteral("更新"));
    // With the bar gone the status line moves down and meets the soft keys again.
    EXPECT_EQ(Status(frame)->geometry().bottom() + 1, frame.SoftKeys()->geometry().top());
}

TEST_F(MainFrameTest, EnterOnTheTreeOpensCategoriesAndFeedsWithItems) {
    // Takes the place of a person answering message boxes and records each one in Shown(), so the
    // test does not stop at an open dialog. It is declared before the window, so it is still there
    // while the window is being destroyed.
    CMessageBoxAnswers answers;
    CMainFrame frame;
    frame.show();
    CFeedTree* tree = frame.Tree();
    tree->setFocus();

    // A category opens and closes; a double tap does neither.
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(Node(frame, 0)->expanded);
    // The row's rectangle is in the coordinates of the tree's viewport, so the double click is
    // sent there and not to the tree.
    const QPoint onCategory = tree->RowRect(Node(frame, 0)).center();
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, onCategory);
    EXPECT_TRUE(Node(frame, 0)->expanded);
    QTest::keyClick(tree, Qt::Key_Enter);
    EXPECT_FALSE(Node(frame, 0)->expanded);
    // Right opens the closed category. It has to be open for the next key, as Down would otherwise
    // go to the second category and not to the first feed.
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(Node(frame, 0)->expanded);

    // A feed never updated: the warning, owned by the tree; the tree stays.
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(frame.Catalogue().Selected(), Node(frame, 0, 0));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].owner, tree);
    EXPECT_EQ(answers.Shown()[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(answers.Shown()[0].text, QStringLiteral("文件未更新，请先更新!"));
    EXPECT_EQ(frame.CurrentScreen(), Screen::Tree);
    EXPECT_TRUE(tree->isVisible());

    // A feed with a store: the list screen.
    ASSERT_TRUE(CreateFeedStore(u"2.xml"));
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Return);
    // Still the one warning from the first feed, so opening the second raised none.
    EXPECT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(frame.CurrentScreen(), Screen::ItemList);
    EXPECT_FALSE(tree->isVisible());
    EXPECT_TRUE(frame.ItemList()->isVisible());
    EXPECT_EQ(frame.SoftKeys()->Id(), BAR_LIST);
}

TEST_F(MainFrameTest, ExitCommandFromTheMenuClosesTheWindow) {
    CMainFrame frame;
    frame.show();
    QTest::keyClick(frame.Tree(), Qt::Key_F2);  // the right soft key opens the menu
    // Menus are named after the number of their soft key bar and their entries after the command
    // number, so both can be found without relying on the text shown.
    auto* menu = frame.findChild<QMenu*>(QStringLiteral("menu%1").arg(BAR_TREE));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    auto* exit = menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(CMD_EXIT));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), QStringLiteral("退出"));
    exit->trigger();
    // The window may close some time after the entry was triggered, so the test waits for it.
    EXPECT_TRUE(WaitUntil([&] { return !frame.isVisible(); }));
}

TEST_F(MainFrameTest, ClosingDeletesNoItemStoreWhileDeletingANodeDoes) {
    {
        // The inner block ends the window's life before the last check, so that its destructor has
        // run by then. Both stores are made after the window, which mounts the place where they
        // are kept.
        CMainFrame frame;  // mounts the item store
        ASSERT_TRUE(CreateFeedStore(u"1.xml"));
        ASSERT_TRUE(CreateFeedStore(u"2.xml"));
        // Deleting Feed B by name of its node takes its store 2.xml along. Taking down the
        // catalogue also destroys the node of Feed A, and this must not delete 1.xml.
        frame.Catalogue().DeleteNode(Node(frame, 0, 1));
        EXPECT_FALSE(FeedStoreExists(u"2.xml"));
    }
    EXPECT_TRUE(FeedStoreExists(u"1.xml"));
}

// The automatic update entries save update.conf, keeping what else it holds,
// and the timer follows at once; the menu shows what was saved. A file that
// cannot be written changes nothing and says so.
TEST_F(MainFrameTest, AutomaticUpdatesFromTheMenuSaveUpdateConfAndSetTheTimer) {
    CUpdateOptions edited;
    // None of the menu entries touches this value, so finding 7 after each save shows that the
    // rest of the file was read and written back, not replaced by defaults.
    edited.maxFeedMb = 7;  // as a hand edit left it
    ASSERT_TRUE(SaveUpdateOptions(edited));
    CMainFrame frame;
    frame.show();
    // A timer that is missing or stopped counts as 0 minutes, the same value that stands for off
    // in the options. The interval is in milliseconds, so 10800000 gives 180.
    auto timerMinutes = [&] {
        const QTimer* timer = frame.Updates()->AutomaticTimer();
        return timer && timer->isActive() ? timer->interval() / 60000 : 0;
    };
    EXPECT_EQ(timerMinutes(), 0) << "off by default";

    struct Case {
        int command;
        int minutes;
    };
    // Off comes last, after the timer has been running, so the test sees it stop. It also leaves
    // the interval at 0 for the checks that follow.
    const Case cases[] = {{CMD_AUTO_UPDATE_1H, 60},
                          {CMD_AUTO_UPDATE_30MIN, 30},
                          {CMD_AUTO_UPDATE_3H, 180},
                          {CMD_AUTO_UPDATE_OFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        frame.OnCommand(c.command);
        const CUpdateOptions saved = LoadUpdateOptions();
        EXPECT_EQ(saved.autoUpdateMinutes, c.minutes);
        EXPECT_EQ(saved.maxFeedMb, 7);
        EXPECT_EQ(timerMinutes(), c.minutes);
        std::map<int, QAction*> actions = OpenMenu(frame);
        // The two arrays run in parallel: the command at a position sets the minutes at the same
        // position. Exactly the entry for the saved interval may be ticked.
        for (size_t i = 0; i < std::size(kAutoUpdateCommands); ++i) {
            // A missing command would come out of the map as a null pointer, so this stops the
            // test before the pointer is used.
            ASSERT_TRUE(actions[kAutoUpdateCommands[i]]);
            EXPECT_EQ(actions[kAutoUpdateCommands[i]]->isChecked(),
                      kAutoUpdateChoices[i] == c.minutes);
        }
    }

    // The command is a switch: the first call turns it on and the second, below, turns it off
    // again.
    frame.OnCommand(CMD_UPDATE_AT_START);
    EXPECT_TRUE(LoadUpdateOptions().updateAtStart);
    EXPECT_TRUE(OpenMenu(frame)[CMD_UPDATE_AT_START]->isChecked());
    EXPECT_EQ(timerMinutes(), 0) << "the switch leaves the interval as it was";
    frame.OnCommand(CMD_UPDATE_AT_START);
    EXPECT_FALSE(LoadUpdateOptions().updateAtStart);

    // update.conf cannot be replaced (a folder stands in its place).
    std::filesystem::remove(UpdateOptionsPath());
    std::filesystem::create_directory(UpdateOptionsPath());
    frame.OnCommand(CMD_AUTO_UPDATE_1H);
    // The save comes before the timer: as the file could not be written, the hour asked for must
    // not take effect, and the status line gives the reason.
    EXPECT_EQ(timerMinutes(), 0);
    EXPECT_EQ(Status(frame)->text().toStdU16String(), LoadString(IDS_SAVE_FAILED));
}

}  // namespace
}  // namespace vantrel
