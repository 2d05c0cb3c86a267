// The test-event lines (shell/CTestEvents.h) that the window-driving scripts
// wait for: what each says, that each comes after the work it reports, and
// that the keys the scripts work out from a menu line reach every command
// of the real menu (tests/scripts/events.py keys).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <map>

#include "catalogue/CFeedListFile.h"
#include "shell/CTestEvents.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CMainFrame.h"
#include "ui/CShellDialog.h"
#include "ui/CSoftKeyBar.h"
#include "ui/CUpdateController.h"
#include "ui/Commands.h"
#include "update/CItemStore.h"

namespace vantrel {
namespace {

using test::WaitUntil;

// Collects the lines a CTestEvents writes.
class CEventLines {
public:
    CEventLines()
        : events([this](const QByteArray& line) {
              lines.append(line);
              all.append(line);
          }) {}
    // Waits until line has been written; the lines before it are dropped.
    bool WaitFor(const QByteArray& line) {
        const bool found = WaitUntil([&] { return lines.contains(line); });
        if (found) {
            lines.remove(0, lines.indexOf(line) + 1);
        }
        return found;
    }
    // The first line starting with prefix, waited for; empty when none came.
    QByteArray WaitForPrefix(const QByteArray& prefix) {
        QByteArray found;
        WaitUntil([&] {
            for (const QByteArray& line : lines) {
                if (line.startsWith(prefix)) {
                    found = line;
                    return true;
                }
            }
            return false;
        });
        if (!found.isEmpty()) {
            lines.remove(0, lines.indexOf(found) + 1);
        }
        return found;
    }

    QList<QByteArray> lines;  // not yet waited for
    QList<QByteArray> all;
    CTestEvents events;
};

// The keys events.py works out for command in a menu-open line: one list of
// key names per menu on the way, with the menu's number first.
std::vector<QStringList> KeysTo(const QByteArray& line, int command) {
    // The system's interpreter where there is one: a version manager's
    // wrapper on PATH can take a second to start.
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter,
                 {QStringLiteral(VANTREL_TEST_DATA "/../scripts/events.py"), QStringLiteral("keys"),
                  QString::fromUtf8(line), QString::number(command)});
    if (!python.waitForFinished(10000) || python.exitCode() != 0) {
        return {};
    }
    std::vector<QStringList> stages;
    for (const QByteArray& stage : python.readAllStandardOutput().trimmed().split('\n')) {
        stages.push_back(QString::fromUtf8(stage).split(' '));
    }
    return stages;
}

Qt::Key KeyNamed(const QString& name) {
    static const std::map<QString, Qt::Key> keys = {
        {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Return"), Qt::Key_Return},
    };
    auto it = keys.find(name);
    return it == keys.end() ? Qt::Key_unknown : it->second;
}

// A bar on a window of its own whose menu can open.
class TestEventsMenuTest : public ::testing::TestWithParam<int> {};

// Every entry of the menus of the tree and page screens, some greyed and
// some checked as a running program shows them: the line lists them in
// order, and the keys worked out from it choose exactly that command.
TEST_P(TestEventsMenuTest, KeysFromTheMenuLineReachEveryCommand) {
    const int barId = GetParam();
    QWidget window;
    window.resize(300, 400);
    auto* bar = new CSoftKeyBar(&window);
    ASSERT_TRUE(bar->Load(barId));
    bar->setGeometry(0, 360, 300, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const std::map<int, bool> greyed = {{CMD_UPDATE_ALL, true}, {CMD_ADD_FEED, true},
                                        {CMD_PASTE, true},      {CMD_MOVE_UP, true},
                                        {CMD_FAVOURITES, true}, {CMD_AUTO_SCROLL, true}};
    for (QAction* action : bar->Menu()->findChildren<QAction*>()) {
        const int command = action->data().toInt();
        action->setEnabled(!greyed.count(command));
        action->setChecked(command == CMD_FONT_LARGER || command == CMD_ALLOW_SCRIPTS);
    }
    const QByteArray prefix = "menu-open " + QByteArray::number(barId) + ' ';

    std::vector<int> commands;
    for (QAction* action : bar->Menu()->findChildren<QAction*>()) {
        if (action->data().toInt() && action->isEnabled()) {
            commands.push_back(action->data().toInt());
        }
    }
    ASSERT_GT(commands.size(), 3u);
    for (int command : commands) {
        CEventLines lines;
        int chosen = 0;
        auto connection = QObject::connect(bar, &CSoftKeyBar::Command, [&](int c) { chosen = c; });
        bar->PopupMenu();
        const QByteArray line = lines.WaitForPrefix(prefix);
        ASSERT_FALSE(line.isEmpty()) << command;
        const auto stages = KeysTo(line, command);
        ASSERT_FALSE(stages.empty()) << line.toStdString() << " " << command;
        for (const QStringList& stage : stages) {
            if (stage[0] != QString::number(barId)) {
                ASSERT_FALSE(lines.WaitForPrefix("menu-open " + stage[0].toUtf8() + ' ').isEmpty())
                    << stage.join(' ').toStdString();
            }
            for (const QString& key : stage.mid(1)) {
                QWidget* popup = QApplication::activePopupWidget();
                ASSERT_TRUE(popup) << line.toStdString() << " " << command;
                QTest::keyClick(popup, KeyNamed(key));
            }
        }
        EXPECT_EQ(chosen, command) << line.toStdString();
        EXPECT_TRUE(lines.WaitFor("menu-close " + QByteArray::number(barId)));
        QObject::disconnect(connection);
    }
    // A greyed command is refused with its reason rather than keys.
    CEventLines lines;
    bar->PopupMenu();
    const QByteArray line = lines.WaitForPrefix(prefix);
    bar->Menu()->hide();
    const int greyedCommand = barId == BAR_TREE ? CMD_PASTE : CMD_AUTO_SCROLL;
    EXPECT_TRUE(line.contains(" -" + QByteArray::number(greyedCommand))) << line.toStdString();
    EXPECT_TRUE(KeysTo(line, greyedCommand).empty());
}

INSTANTIATE_TEST_SUITE_P(Bars, TestEventsMenuTest, ::testing::Values(BAR_TREE, BAR_PAGE));

TEST(TestEventsTest, MenuLineShowsGreyedCheckedAndSubMenuEntries) {
    CSoftKeyBar bar;
    ASSERT_TRUE(bar.Load(BAR_PAGE));
    for (QAction* action : bar.Menu()->findChildren<QAction*>()) {
        const int command = action->data().toInt();
        action->setChecked(command == CMD_CLEAR_TYPE || command == CMD_FONT_SMALLEST);
        action->setEnabled(command != CMD_FONT_LARGEST);
    }
    EXPECT_EQ(CTestEvents::MenuEntries(*bar.Menu()),
              QStringLiteral("40261 40032 40031* [-40037 40036 40028 40029 40030*] 40334 40336"));
    EXPECT_EQ(CTestEvents::MenuNumber(*bar.Menu()), QStringLiteral("112"));
    const QList<QAction*> entries = bar.Menu()->actions();
    ASSERT_EQ(entries.size(), 6);
    ASSERT_TRUE(entries[3]->menu());
    EXPECT_EQ(CTestEvents::MenuNumber(*entries[3]->menu()), QStringLiteral("112/4"));
    QMenu stray;
    EXPECT_TRUE(CTestEvents::MenuNumber(stray).isEmpty());
}

TEST(TestEventsTest, DialogLinesNameTheWindowAndTellMessagesAndBusyWork) {
    CEventLines lines;
    QMessageBox box(QMessageBox::Information, QStringLiteral("警告"),
                    QStringLiteral("确定删除\n选定内容？"), QMessageBox::Ok | QMessageBox::Cancel);
    box.open();
    EXPECT_TRUE(lines.WaitFor("dialog-open 警告"));
    EXPECT_TRUE(lines.WaitFor("message 确定删除 选定内容？"));
    box.done(QMessageBox::Ok);
    EXPECT_TRUE(lines.WaitFor("dialog-close 警告"));

    // Without a title the class names the dialog.
    CShellDialog dialog(BAR_OK_CANCEL);
    dialog.open();
    EXPECT_TRUE(lines.WaitFor("dialog-open CShellDialog"));
    dialog.Content()->setEnabled(false);
    EXPECT_TRUE(lines.WaitFor("dialog-busy CShellDialog"));
    dialog.Content()->setEnabled(true);
    EXPECT_TRUE(lines.WaitFor("dialog-ready CShellDialog"));
    dialog.done(CMD_CANCEL);
    EXPECT_TRUE(lines.WaitFor("dialog-close CShellDialog"));
}

// A data folder holding 新闻 with two feeds, the second with an empty store.
class TestEventsFrameTest : public ::testing::Test {
protected:
    TestEventsFrameTest() {
        CCatalogue catalogue;
        CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
        for (const char16_t* name : {u"1.xml", u"2.xml"}) {
            catalogue.AppendFeed(
                news, std::u16string(u"Feed ") + name,
                std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/feed", name}));
        }
        test::WriteFileBytes(FeedListPath(), WriteFeedList(catalogue));
    }

    test::CTempFolder folder;
};

TEST_F(TestEventsFrameTest, MainWindowLinesComeAfterTheWorkTheyReport) {
    CEventLines lines;
    CMainFrame frame;
    lines.events.Watch(frame);
    frame.show();
    ASSERT_TRUE(CreateFeedStore(u"2.xml"));

    // The selection is reported once per change, from the event loop.
    CCatalogueNode* news = frame.Catalogue().Categories()[0].get();
    CCatalogueNode* feed = news->Children()[1].get();
    frame.Catalogue().Select(feed);
    EXPECT_FALSE(lines.lines.contains("select feed Feed 2.xml")) << "written before the loop ran";
    EXPECT_TRUE(lines.WaitFor("select feed Feed 2.xml"));
    frame.Catalogue().Select(news);
    frame.Catalogue().NotifyChanged();
    frame.Catalogue().Select(nullptr);
    EXPECT_TRUE(lines.WaitFor("select none"));
    QList<QByteArray> selections;
    for (const QByteArray& line : lines.all) {
        if (line.startsWith("select ")) {
            selections.append(line);
        }
    }
    ASSERT_GE(selections.size(), 3);
    EXPECT_EQ(selections.mid(selections.size() - 3),
              (QList<QByteArray>{"select feed Feed 2.xml", "select category 新闻", "select none"}));

    // Enter on the feed: its list (an empty store), then the screen.
    frame.Catalogue().Select(feed);
    frame.Tree()->OpenNode(feed);
    EXPECT_TRUE(lines.WaitFor("list 0"));
    EXPECT_TRUE(lines.WaitFor("screen 1 list"));

    // A soft key's command is done when its line comes.
    frame.SoftKeys()->PressLeft();
    EXPECT_TRUE(lines.WaitFor("screen 0 tree"));
    EXPECT_TRUE(lines.WaitFor("command-done " + QByteArray::number(CMD_BACK_TO_TREE)));
    EXPECT_EQ(frame.CurrentScreen(), Screen::Tree);

    emit frame.Updates()->StateChanged(UpdateState::UpdatingSelection);
    EXPECT_TRUE(lines.WaitFor("update-start selection"));
    emit frame.Updates()->StateChanged(UpdateState::Idle);
    EXPECT_TRUE(lines.WaitFor("update-end"));
    frame.SendStatusText(u"正在更新:Feed\n2");
    EXPECT_TRUE(lines.WaitFor("status 正在更新:Feed 2"));
}

TEST(TestEventsTest, SilentWithoutTheVariable) {
    const QByteArray before = qgetenv("VANTREL_TEST_EVENTS");
    qunsetenv("VANTREL_TEST_EVENTS");
    EXPECT_EQ(CTestEvents::FromEnvironment(), nullptr);
    qputenv("VANTREL_TEST_EVENTS", "1");
    EXPECT_NE(CTestEvents::FromEnvironment(), nullptr);
    if (before.isNull()) {
        qunsetenv("VANTREL_TEST_EVENTS");
    } else {
        qputenv("VANTREL_TEST_EVENTS", before);
    }
}

}  // namespace
}  // namespace vantrel
