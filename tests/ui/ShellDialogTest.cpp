// The dialog base: soft-key bars, commands 1 and 2, the back key, right-edge
// stretching.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "tests/ui/UiTestUtil.h"
#include "ui/CShellDialog.h"
#include "ui/Commands.h"

namespace vantrel {
namespace {

// The tests drive real dialogs and bars through simulated clicks and keys, then compare results,
// texts and geometry. Buttons and menu entries are found by their object name, "cmd" followed by
// the command number, so a changed name breaks the lookups even if the dialog still works. Tests
// that need a dialog's result open it through COpenDialog, which records the finished signal; the
// others look at a dialog or a bare bar directly.
QPushButton* Key(const QWidget& window, int command) {
    return window.findChild<QPushButton*>(QStringLiteral("cmd%1").arg(command));
}

// Texts of the menu's entries, sub-menus as "title>entry".
QStringList Entries(const QMenu* menu, const QString& prefix = {}) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            // The title becomes part of the prefix and gives no entry of its own: "增加" holding
            // "添加Feed" yields just "增加>添加Feed". Deeper levels would add further titles in the same
            // way.
            texts += Entries(sub, prefix + action->text() + ">");
        } else {
            texts += prefix + action->text();
        }
    }
    return texts;
}

// One row of the table below: the command and label expected on each key of a bar, and whether the
// bar has a menu.
struct CBarCase {
    int bar;
    int left;
    const char* leftText;
    int right;  // 0: no right key
    const char* rightText;
    bool menu;
};

TEST(ShellDialog, SoftKeyBarsCarryTheirKeys) {
    const CBarCase cases[] = {
        {BAR_TREE, CMD_UPDATE, "更新", CMD_MENU, "菜单", true},
        {BAR_LIST, CMD_BACK_TO_TREE, "返回", CMD_MENU, "菜单", true},
        {BAR_OK_CANCEL, CMD_OK, "确定", CMD_CANCEL, "取消", false},
        {BAR_OK, CMD_OK, "确定", 0, "", false},
        {BAR_PAGE, CMD_BACK_TO_LIST, "返回", CMD_MENU, "菜单", true},
        {BAR_FILE_CHOOSER, CMD_SOFT_OK, "确定", CMD_SOFT_CANCEL, "取消", false},
        {BAR_OK_MENU, CMD_SOFT_OK, "确定", CMD_MENU, "菜单", true},
    };
    for (const CBarCase& c : cases) {
        // Names the bar in a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.bar);
        CShellDialog dialog(c.bar);
        const CSoftKeyBar* bar = dialog.SoftKeyBar();
        ASSERT_TRUE(bar->LeftKey());
        // Compares pointers: the key the bar reports must be the very button that carries the
        // command's name.
        EXPECT_EQ(bar->LeftKey(), Key(dialog, c.left));
        EXPECT_EQ(bar->LeftKey()->text(), QString::fromUtf8(c.leftText));
        if (c.right == 0) {
            EXPECT_EQ(bar->RightKey(), nullptr);
        } else {
            ASSERT_TRUE(bar->RightKey());
            EXPECT_EQ(bar->RightKey(), Key(dialog, c.right));
            EXPECT_EQ(bar->RightKey()->text(), QString::fromUtf8(c.rightText));
        }
        EXPECT_EQ(bar->Menu() != nullptr, c.menu);
    }
    // An id without a bar is refused with false.
    EXPECT_FALSE(CSoftKeyBar().Load(999));
}

// One bar is loaded three times, so this also shows that each Load replaces the previous menu. The
// lists are compared whole: an added, missing or reordered entry fails the test.
TEST(ShellDialog, MenusHoldTheCommandTables) {
    CSoftKeyBar bar;
    ASSERT_TRUE(bar.Load(BAR_TREE));
    EXPECT_EQ(Entries(bar.Menu()), QStringList({"最小化",
                                                "全部更新",
                                                "增加>添加Feed",
                                                "增加>增加分类",
                                                "操作>编辑",
                                                "操作>删除",
                                                "操作>剪切",
                                                "操作>粘贴",
                                                "操作>向上移动",
                                                "操作>向下移动",
                                                "操作>导入",
                                                "操作>从Dovanet导入",
                                                "操作>导出OPML",
                                                "标为已读>本源全部标为已读",
                                                "标为已读>本分类全部标为已读",
                                                "标为已读>全部标为已读",
                                                "搜索",
                                                "保留新闻>全部保留",
                                                "保留新闻>保留30天，每个源最多500条",
                                                "自动更新>关闭",
                                                "自动更新>每30分钟",
                                                "自动更新>每1小时",
                                                "自动更新>每3小时",
                                                "自动更新>启动时更新",
                                                "我的收藏",
                                                "全屏显示",
                                                "网络设置",
                                                "同步账户",
                                                "关于",
                                                "退出"}));
    ASSERT_TRUE(bar.Load(BAR_LIST));
    EXPECT_EQ(Entries(bar.Menu()),
              QStringList({"打开新闻", "加入收藏", "标记为未读", "标记为已读", "下一条未读",
                           "从我的收藏中删除", "本源全部标为已读", "搜索"}));
    ASSERT_TRUE(bar.Load(BAR_PAGE));
    EXPECT_EQ(Entries(bar.Menu()),
              QStringList({"滚动显示", "允许脚本", "使用清晰字体", "字体大小>最大", "字体大小>较大",
                           "字体大小>中等", "字体大小>较小", "字体大小>最小", "下一条未读",
                           "从我的收藏中删除"}));

    // Each entry sends its command; the entries reach it by name too.
    QSignalSpy commands(&bar, &CSoftKeyBar::Command);
    // Depends on BAR_PAGE being the last bar loaded, because only its menu has the font sizes.
    QAction* font = bar.findChild<QAction*>(QStringLiteral("cmd%1").arg(CMD_FONT_SMALLER));
    ASSERT_TRUE(font);
    font->trigger();
    ASSERT_EQ(commands.count(), 1);
    EXPECT_EQ(commands.at(0).at(0).toInt(), CMD_FONT_SMALLER);
}

// Shows the dialog without a nested event loop; its result arrives through
// finished().
struct COpenDialog {
    // The spy watches the dialog, so dialog must stay declared before it: members are built in
    // that order. The spy is also connected before open(), so no result can be missed.
    explicit COpenDialog(int bar) : dialog(bar), finished(&dialog, &QDialog::finished) {
        dialog.open();
    }
    int Result() {
        // wait() waits for a new signal. If the dialog has already finished, calling it would use
        // up the full two seconds for nothing.
        if (finished.isEmpty()) {
            finished.wait(2000);
        }
        // -1 means the dialog was still open after the wait, which none of the expected results
        // equals.
        return finished.isEmpty() ? -1 : finished.at(0).at(0).toInt();
    }
    CShellDialog dialog;
    QSignalSpy finished;
};

// Every way out must give one of two results, 1 for OK and 2 for cancel. Each block has its own
// dialog, destroyed before the next one opens.
TEST(ShellDialog, CommandsOneAndTwoEndTheDialog) {
    {
        COpenDialog open(BAR_OK_CANCEL);
        Key(open.dialog, CMD_OK)->click();
        EXPECT_EQ(open.Result(), 1);
    }
    {
        COpenDialog open(BAR_OK_CANCEL);
        QTest::keyClick(&open.dialog, Qt::Key_F2);  // the right soft key
        EXPECT_EQ(open.Result(), 2);
    }
    {
        COpenDialog open(BAR_OK);
        open.dialog.findChild<QToolButton*>("done")->click();
        EXPECT_EQ(open.Result(), 1);
    }
    {
        COpenDialog open(BAR_OK);
        // This bar has no cancel key, yet closing must still report 2; a plain QDialog would
        // report 0 (Rejected).
        open.dialog.close();  // the window's own close button
        EXPECT_EQ(open.Result(), 2);
    }
}

TEST(ShellDialog, BackKeyActsOnReleaseOrDeletesInAnEditField) {
    COpenDialog open(BAR_OK_CANCEL);
    auto* edit = new QLineEdit(QStringLiteral("abc"), open.dialog.Content());
    auto* list = new QListWidget(open.dialog.Content());
    list->addItems({"x", "y"});

    // In the edit field the key deletes a character, also while held.
    QTest::keyPress(edit, Qt::Key_Escape);
    for (int repeat = 0; repeat < 2; ++repeat) {
        // The last argument marks the event as an auto-repeat, which QTest::keyPress cannot send.
        // The first press leaves "ab", the two repeats "a" and then nothing.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(edit, &held);
    }
    QTest::keyRelease(edit, Qt::Key_Escape);
    // Gives a close that was wrongly queued time to happen before the dialog is checked.
    QTest::qWait(20);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_TRUE(open.dialog.isVisible());

    // Elsewhere, holding it does nothing; the release closes with 2.
    QTest::keyPress(list, Qt::Key_Escape);
    QTest::qWait(20);
    // A held key must not have finished the dialog yet; only the release below may do so.
    EXPECT_TRUE(open.finished.isEmpty());
    QTest::keyRelease(list, Qt::Key_Escape);
    EXPECT_EQ(open.Result(), 2);
}

TEST(ShellDialog, RegisteredControlsReachTheRightEdge) {
    CShellDialog dialog(BAR_OK_CANCEL);
    // Shown so that resizing the dialog also lays out its content widget, whose width the checks
    // use.
    dialog.show();
    QWidget* content = dialog.Content();
    auto* edit = new QLineEdit(content);
    edit->setGeometry(10, 5, 50, 20);
    auto* list = new QListWidget(content);
    list->setGeometry(10, 40, 60, 22);
    auto* spin = new QSpinBox(content);
    spin->setGeometry(80, 40, 30, 22);
    auto* stranger = new QLineEdit(list);  // not a direct child: left alone
    stranger->setGeometry(1, 1, 20, 10);
    dialog.RegisterRightEdge(edit);
    // The pair shares one row: the spin box keeps its width and moves to the right edge, and the
    // list is stretched up to it.
    dialog.RegisterSpin(spin, list);
    dialog.RegisterRightEdge(stranger);
    auto* gone = new QLineEdit(content);
    dialog.RegisterRightEdge(gone);
    // The dialog must cope with a registered control that is deleted first, as the resizes below
    // go through the registered controls again.
    delete gone;

    // Wider, then narrower: the controls have to shrink back as well as grow.
    for (int dialogWidth : {300, 200}) {
        dialog.resize(dialogWidth, 200);
        // The content may get its new width only once events are handled, so the geometry is not
        // read before that.
        ASSERT_TRUE(test::WaitUntil([&] { return content->width() == dialogWidth; }));
        const int width = content->width();
        // A margin of 3 stays free at the right. At width 300 the edit field is 300 - 3 - 10 = 287
        // wide, at 200 it is 187.
        EXPECT_EQ(edit->geometry(), QRect(10, 5, width - 3 - 10, 20));
        EXPECT_EQ(spin->geometry(), QRect(width - 3 - 30, 40, 30, 22));
        // At width 300 the spin box starts at 267 and the list is 257 wide from x = 10, so it ends
        // exactly where the spin box begins.
        EXPECT_EQ(list->geometry(), QRect(10, 40, width - 3 - 30 - 10, 22));
        EXPECT_EQ(stranger->geometry(), QRect(1, 1, 20, 10));
    }
}

}  // namespace
}  // namespace vantrel
