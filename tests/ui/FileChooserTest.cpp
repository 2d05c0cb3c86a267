// The file chooser: which entries it lists and in what order, the size
// texts, walking the folders, choosing, the keys, paths too long.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform_qt/MessageBox.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFileChooser.h"
#include "ui/Commands.h"

namespace vantrel {
namespace {

using test::CTempFolder;
using test::WaitUntil;
namespace fs = std::filesystem;

// Tests the file chooser at three levels: the static rules for names and size texts, the dialog
// opened on a temporary folder tree, and ChooseFile, which runs the dialog modally. The fixture
// writes its files before calling Start, so that the listing finds them, and uses open(), which
// returns at once and leaves the test free to send keys and commands. A signal spy records how the
// dialog ended. ChooseFile blocks until the dialog closes, so those tests queue a timer beforehand
// that acts from inside it.
TEST(FileChooserRules, ExtensionsMatchAnywhereInTheFilter) {
    // What follows the last dot only has to occur somewhere in the filter, in either case: "op",
    // "ml" and "P" are all found in ".opml", "xml" and "opmlx" are not. A name with no dot, with
    // nothing after the dot, or with its only dot at the front is refused; "..opml" passes because
    // its last dot is the second character.
    const struct {
        const char16_t* name;
        bool listed;
    } cases[] = {
        {u"feeds.OPML", true}, {u"a.op", true},   {u"b.ml", true}, {u"x.tar.opml", true},
        {u"opml", false},      {u".opml", false}, {u"a.", false},  {u"c.xml", false},
        {u"d.opmlx", false},   {u"..opml", true}, {u"e.P", true},  {u"f.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.name).toStdString());
        EXPECT_EQ(CFileChooser::MatchesFilter(c.name, u".opml"), c.listed);
    }
}

TEST(FileChooserRules, SizeTexts) {
    // A unit is left only when its limit is exceeded: 1024 bytes are still shown in bytes, while
    // 1025 become 1.0KB. In the same way 1048576 stays at 1024.0KB and one byte more gives 1.0MB.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0B"},          {512, "512B"},
        {1024, "1024B"},    {1025, "1.0KB"},
        {1536, "1.5KB"},    {1048576, "1024.0KB"},
        {1048577, "1.0MB"}, {5368709120ull, "5120.0MB"},  // beyond 32 bits: the whole size counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFileChooser::SizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    }
}

// A folder tree:
//   B/  A/B/  .hidden/  feeds.OPML (1024 B)  z.opml (1025 B)  a.op  b.ml
//   opml  .opml  notes.txt
class FileChooserTest : public ::testing::Test {
protected:
    FileChooserTest() {
        fs::create_directories(Root() / "A" / "B");
        fs::create_directories(Root() / "B");
        fs::create_directories(Root() / ".hidden");
        // The two sizes lie on either side of the step from bytes to KB, 1024 and 1025.
        test::WriteFileBytes(Root() / "feeds.OPML", std::string(1024, 'x'));
        test::WriteFileBytes(Root() / "z.opml", std::string(1025, 'x'));
        for (const char* name : {"a.op", "b.ml", "opml", ".opml", "notes.txt"}) {
            test::WriteFileBytes(Root() / name, "x");
        }
        // The filter is given in capitals on purpose; a test expects Filter() to return it in
        // lower case.
        chooser.Start(u".OPML", RootText());
        chooser.open();
    }

    fs::path Root() const { return folder.Path(); }
    std::u16string RootText() const { return folder.Text() + u"/"; }

    QTreeWidget* List() const {
        return chooser.findChild<QTreeWidget*>(QString::number(IDC_FILE_LIST));
    }
    QStringList Rows(int column = 0) const {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            rows << List()->topLevelItem(i)->text(column);
        }
        return rows;
    }
    QTreeWidgetItem* Row(const QString& name) const {
        // The name has to match as a whole; a name that isn't listed gives null, which callers
        // check.
        const auto found = List()->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    void Enter(const QString& name) {
        QTreeWidgetItem* row = Row(name);
        // A failed ASSERT leaves only this helper, so the calling test goes on with its next line.
        ASSERT_TRUE(row) << name.toStdString();
        List()->setCurrentItem(row);
        QTest::keyClick(List(), Qt::Key_Return);
    }
    QString CurrentRow() const {
        return List()->currentItem() ? List()->currentItem()->text(0) : QString();
    }
    int Result() {
        // The dialog may have ended already, and wait() reacts only to a new signal, so it would
        // then sit out its 2 seconds for nothing. The result is -1 if the dialog hasn't ended by
        // then.
        if (finished.isEmpty()) {
            finished.wait(2000);
        }
        return finished.isEmpty() ? -1 : finished.at(0).at(0).toInt();
    }

    // The order matters: the spy connects to the chooser and so has to come after it, and the
    // folder outlives both.
    CTempFolder folder{CTempFolder::Use::Plain};
    CFileChooser chooser;
    QSignalSpy finished{&chooser, &QDialog::finished};
};

TEST_F(FileChooserTest, ListsFoldersThenMatchingFiles) {
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("打开"));
    EXPECT_EQ(chooser.Filter(), u".opml");
    EXPECT_EQ(List()->headerItem()->text(0), QStringLiteral("文件名"));
    EXPECT_EQ(List()->headerItem()->text(1), QStringLiteral("大小"));
    // Folders in name order, files in the reverse of it; hidden ones and
    // files whose extension is not in the filter are left out.
    EXPECT_EQ(Rows(), QStringList({"..", "A", "B", "z.opml", "feeds.OPML", "b.ml", "a.op"}));
    // Matches the names above row by row: ".." has no size text, folders show a word instead, and
    // z.opml with 1025 bytes shows 1.0KB.
    EXPECT_EQ(Rows(1), QStringList({"", "目录", "目录", "1.0KB", "1024B", "1B", "1B"}));
    EXPECT_EQ(CurrentRow(), QStringLiteral(".."));
    EXPECT_TRUE(List()->currentItem()->isSelected());

    // At the root there is no "..", and folders still come first.
    chooser.Start(u".opml", u"/");
    // The root is that of the machine running the test, so only its first row is checked.
    const QStringList root = Rows();
    ASSERT_FALSE(root.isEmpty());
    EXPECT_NE(root.first(), QStringLiteral(".."));
    EXPECT_EQ(List()->topLevelItem(0)->text(1), QStringLiteral("目录"));
}

TEST_F(FileChooserTest, WalksDownAndUpTheFolders) {
    auto* label = chooser.findChild<QLabel*>(QString::number(IDC_FOLDER_LABEL));
    ASSERT_TRUE(label);
    Enter("A");
    EXPECT_EQ(chooser.CurrentFolder(), RootText() + u"A/");
    Enter("B");
    EXPECT_EQ(chooser.CurrentFolder(), RootText() + u"A/B/");
    EXPECT_EQ(label->text(), QString::fromStdU16String(RootText() + u"A/B/"));
    EXPECT_EQ(Rows(), QStringList({".."}));  // an empty folder

    // OK on ".." or a folder does nothing; Enter on ".." goes up.
    chooser.SendCommand(CMD_SOFT_OK);
    chooser.SendCommand(CMD_OK);
    EXPECT_EQ(chooser.CurrentFolder(), RootText() + u"A/B/");
    Enter("..");
    EXPECT_EQ(chooser.CurrentFolder(), RootText() + u"A/");
    Enter("..");
    EXPECT_EQ(chooser.CurrentFolder(), RootText());
    // Selecting the folder row is not enough for OK to enter it, so the current folder has to stay
    // the same.
    List()->setCurrentItem(Row("B"));
    chooser.SendCommand(CMD_SOFT_OK);
    EXPECT_EQ(chooser.CurrentFolder(), RootText());
    EXPECT_TRUE(finished.isEmpty());

    // ".." from the first level leads to the root.
    chooser.Start(u".opml", u"/tmp");
    Enter("..");
    EXPECT_EQ(chooser.CurrentFolder(), u"/");
}

TEST_F(FileChooserTest, ATapOnAFileChoosesItAtOnce) {
    chooser.show();
    QTreeWidgetItem* row = Row("b.ml");
    ASSERT_TRUE(row);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(row).center());
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(chooser.ResultPath(), RootText() + u"b.ml");
}

TEST_F(FileChooserTest, ADoubleTapOnAFolderEntersItOnce) {
    chooser.show();
    QTreeWidgetItem* row = Row("A");
    ASSERT_TRUE(row);
    // What a window delivers for a double click: press, release, double
    // click, release. In A, the row under the pointer is its folder B.
    const QPoint at = List()->visualItemRect(row).center();
    // The first click already enters A, whose second row is B, at the same point. If the rest of
    // the double click counted too, the chooser would end in A/B/.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(chooser.CurrentFolder(), RootText() + u"A/");
    EXPECT_TRUE(finished.isEmpty());
}

TEST_F(FileChooserTest, OkChoosesTheSelectedFileAndCancelReturnsZero) {
    List()->setCurrentItem(Row("feeds.OPML"));
    chooser.findChild<QToolButton*>("done")->click();
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(chooser.ResultPath(), RootText() + u"feeds.OPML");

    // The fixture's chooser has already finished with a file, so cancelling is tried on a fresh
    // one whose result path has to stay empty.
    CFileChooser other;
    QSignalSpy ended(&other, &QDialog::finished);
    other.Start(u".opml", RootText());
    other.open();
    other.SendCommand(CMD_SOFT_CANCEL);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(other.ResultPath().empty());
}

TEST_F(FileChooserTest, TheBackKeyDoesNotClose) {
    chooser.show();
    QTest::keyClick(List(), Qt::Key_Escape);
    // Leaves time for a close that was only queued to show itself.
    QTest::qWait(50);
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(chooser.isVisible());
}

TEST_F(FileChooserTest, UpAndDownWrapAround) {
    // The list starts on "..", its first row, so Up has to go to the last one.
    QTest::keyClick(List(), Qt::Key_Up);
    EXPECT_EQ(CurrentRow(), QStringLiteral("a.op"));
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), QStringLiteral(".."));
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(CurrentRow(), QStringLiteral("A"));
    QTest::keyClick(List(), Qt::Key_Up);
    EXPECT_EQ(CurrentRow(), QStringLiteral(".."));

    // A single row does not wrap.
    Enter("A");
    // A/B is empty, so ".." is the single row there and both keys have to leave it current.
    Enter("B");
    QTest::keyClick(List(), Qt::Key_Down);
    QTest::keyClick(List(), Qt::Key_Up);
    EXPECT_EQ(CurrentRow(), QStringLiteral(".."));
}

TEST_F(FileChooserTest, ColumnsShareTheWidthThreeToTwo) {
    chooser.show();
    chooser.resize(400, 300);
    // The column widths depend on the list's width, so the new layout has to be in place first.
    ASSERT_TRUE(WaitUntil([&] { return List()->width() == 400; }));
    const int scrollBar = List()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, List());
    // The integer division drops the remainder: with a scroll bar of 16 pixels, 386 / 5 gives 77,
    // so the columns are 231 and 154 wide.
    const int unit = (400 + 2 - scrollBar) / 5;
    EXPECT_EQ(List()->columnWidth(0), 3 * unit);
    EXPECT_EQ(List()->columnWidth(1), 2 * unit);
}

TEST_F(FileChooserTest, AFolderTooDeepIsRefusedWithAMessage) {
    // A single name of 250 characters can usually be created on disk; it is the whole path, with
    // the root in front, that gets too long for the chooser.
    const QString longName(250, QLatin1Char('d'));
    fs::create_directory(Root() / longName.toStdString());
    // The fixture listed the folder before the long name existed, so it has to be listed again.
    chooser.Start(u".opml", RootText());
    // Has to exist before Enter, since it records the message box that the refusal brings up.
    CMessageBoxAnswers answers;
    Enter(longName);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_EQ(answers.Shown()[0].caption, QStringLiteral("警告"));
    EXPECT_EQ(answers.Shown()[0].text, QStringLiteral("路径太长，无法打开"));
    EXPECT_EQ(chooser.CurrentFolder(), RootText());
    EXPECT_EQ(CurrentRow(), longName);
}

TEST(ChooseFile, AMissingStartFolderBecomesTheRoot) {
    CTempFolder folder(CTempFolder::Use::Plain);
    std::u16string start = folder.Text() + u"/missing";
    CFileChooser chooser;
    int seenRows = -1;
    std::u16string seenFolder;
    // Answers the modal dialog once it runs.
    QTimer::singleShot(0, &chooser, [&] {
        seenFolder = chooser.CurrentFolder();
        seenRows = chooser.List()->topLevelItemCount();
        chooser.SendCommand(CMD_SOFT_CANCEL);
    });
    EXPECT_EQ(ChooseFile(chooser, nullptr, u".opml", start), 0);
    EXPECT_EQ(seenFolder, u"/");
    EXPECT_GT(seenRows, 0);
    // The start folder is also an output: the folder really used is written back even after a
    // cancel.
    EXPECT_EQ(start, u"/");
}

TEST(ChooseFile, ReturnsTheFolderTheUserEndedIn) {
    CTempFolder folder(CTempFolder::Use::Plain);
    fs::create_directory(folder.Path() / "inner");
    test::WriteFileBytes(folder.Path() / "inner" / "list.opml", "<opml/>");
    std::u16string start = folder.Text();  // no trailing '/'
    CFileChooser chooser;
    QTimer::singleShot(0, &chooser, [&] {
        QTreeWidget* list = chooser.List();
        list->setCurrentItem(list->findItems("inner", Qt::MatchExactly).value(0));
        QTest::keyClick(list, Qt::Key_Return);
        // Return has refilled the list with the contents of inner, so the file is looked up only
        // now.
        list->setCurrentItem(list->findItems("list.opml", Qt::MatchExactly).value(0));
        chooser.SendCommand(CMD_SOFT_OK);
    });
    EXPECT_EQ(ChooseFile(chooser, nullptr, u".opml", start), 1);
    EXPECT_EQ(chooser.ResultPath(), folder.Text() + u"/inner/list.opml");
    // The start folder came in without a slash at the end and returns as the folder of the chosen
    // file, with one.
    EXPECT_EQ(start, folder.Text() + u"/inner/");
}

}  // namespace
}  // namespace vantrel
