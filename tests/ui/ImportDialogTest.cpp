// The OPML import dialog and its commands: the built-in directory's tree,
// the ticking rules, the import into the catalogue and the feed list file,
// bad files, and the two commands through the real modal dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "catalogue/CFeedListFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtHost.h"
#include "shell/DataFolder.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CFileChooser.h"
#include "ui/CImportDialog.h"
#include "ui/Commands.h"
#include "ui/ImportCommands.h"

namespace vantrel {
namespace {

using test::CTempFolder;
using test::WaitUntil;
namespace fs = std::filesystem;

// VANTREL_TEST_DATA has to be a string literal, since it is joined to "/opml/" at compile time.
// The slash at the end lets a test append a bare file name.
const std::string kOpmlData = VANTREL_TEST_DATA "/opml/";

// Reads one level only. Given the tree's invisibleRootItem(), it returns the titles of the
// categories; given a category, those of its feeds.
QStringList Texts(const QTreeWidgetItem* parent) {
    QStringList texts;
    for (int i = 0; i < parent->childCount(); ++i) {
        texts << parent->child(i)->text(0);
    }
    return texts;
}

// Ticked nodes under parent, as "category" or "category/feed".
QStringList Ticked(const QTreeWidget* tree) {
    QStringList ticked;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree->topLevelItem(i);
        if (CCheckTree::IsTicked(category)) {
            ticked << category->text(0);
        }
        // Feeds are looked at even under an unticked category, so a feed ticked without its
        // category shows up in a comparison. The result is in tree order, each category before its
        // own feeds.
        for (int j = 0; j < category->childCount(); ++j) {
            if (CCheckTree::IsTicked(category->child(j))) {
                ticked << category->text(0) + "/" + category->child(j)->text(0);
            }
        }
    }
    return ticked;
}

// "category{title=url;...}" for each category of the catalogue.
std::string Shape(const CCatalogue& catalogue) {
    std::string shape;
    for (const auto& category : catalogue.Categories()) {
        shape += Utf16ToUtf8(category->text) + "{";
        for (const auto& feed : category->Children()) {
            // File names and the expanded flag are left out, so a test that cares about them
            // compares them separately. A category without feeds gives "name{}".
            shape += Utf16ToUtf8(feed->text) + "=" + Utf16ToUtf8(feed->entry->url) + ";";
        }
        shape += "}";
    }
    return shape;
}

// Runs each step on the next modal dialog that opens, in turn, while the
// code under test waits in that dialog's loop. A dialog still open after
// the time allowed is cancelled, so that a failing test cannot hang.
class CModalSteps : public QObject {
public:
    // Must be built before the call that opens the dialogs: that call does not return until they
    // close, and only this timer, running in their event loop, can act meanwhile. The steps hold
    // references to the test's locals, which must outlive this object.
    explicit CModalSteps(std::vector<std::function<void(QWidget*)>> steps)
        : steps(std::move(steps)) {
        connect(&timer, &QTimer::timeout, this, [this] { Poll(); });
        timer.start(10);
    }
    // Means that each step was started, not that it succeeded: an ASSERT that fails inside a step
    // leaves that step early, yet the step still counts.
    bool AllRan() const { return next == steps.size(); }

private:
    void Poll() {
        QWidget* dialog = QApplication::activeModalWidget();
        // A dialog stays the active one for some polls after its step, so it is compared with the
        // last one served. Without that, the step meant for the second dialog would run on the
        // first.
        if (dialog && dialog != last && dialog->isVisible() && next < steps.size()) {
            last = dialog;
            steps[next++](dialog);
        } else if (++ticks > 500 && dialog) {
            // Polls that run no step add to one count for the object's whole life, not one for
            // each dialog. At 10 ms a poll, 500 of them allow about five seconds in all, after
            // which any modal dialog found is closed at each poll.
            dialog->close();
        }
    }
    std::vector<std::function<void(QWidget*)>> steps;
    size_t next = 0;
    QWidget* last = nullptr;
    int ticks = 0;
    QTimer timer;
};

class ImportDialogTest : public ::testing::Test {
protected:
    // Members are built before the constructor's body runs, so the temporary folder is in place
    // when the directory is unpacked. GoogleTest makes a new fixture for each test, so files and
    // catalogue start afresh.
    ImportDialogTest() { ExtractResourceFile(BuiltIn(), QStringLiteral(":/defaults/opml.opml")); }
    static std::u16string BuiltIn() { return AppFolder() + u"/opml.opml"; }

    CTempFolder folder;
    CCatalogue catalogue;
};

TEST_F(ImportDialogTest, TheBuiltInDirectoryShowsEightCategoriesOf157Feeds) {
    CImportDialog dialog(BuiltIn(), catalogue);
    dialog.show();
    // Looks the tree up by its object name, the control's number in decimal, where the other tests
    // call Tree(). This is the check that the name stays as it is.
    CCheckTree* tree = dialog.findChild<CCheckTree*>(QString::number(IDC_IMPORT_TREE));
    ASSERT_TRUE(tree);
    EXPECT_EQ(Texts(tree->invisibleRootItem()),
              QStringList({"新闻时事", "生活实用", "娱乐体育", "杂志时评", "地方刊物", "读书学习",
                           "法律财经", "科技数码"}));
    // In the order of the titles above, adding up to 157. Later tests lean on the same numbers: 14
    // feeds at index 1, 10 at index 6 and 31 at index 7.
    const int counts[] = {14, 14, 20, 29, 16, 23, 10, 31};
    int total = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        EXPECT_EQ(tree->topLevelItem(i)->childCount(), counts[i]);
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded());
        total += tree->topLevelItem(i)->childCount();
    }
    EXPECT_EQ(total, 157);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("国内要闻"));
    EXPECT_TRUE(Ticked(tree).isEmpty());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
}

TEST_F(ImportDialogTest, IconsFollowTheWidthOfTheWindow) {
    // One width on each side of the change in icon size. The exact width at which it happens is
    // not pinned here.
    for (const auto& [width, side] : {std::pair{240, 16}, std::pair{800, 32}}) {
        QWidget owner;
        owner.resize(width, 320);
        owner.show();
        // The dialog is declared after its owner so that it is destroyed first. The other way
        // round, the owner would delete its child, which lives on the stack.
        CImportDialog dialog(BuiltIn(), catalogue, &owner);
        dialog.show();
        EXPECT_EQ(dialog.Tree()->iconSize(), QSize(side, side)) << width;
    }
}

TEST_F(ImportDialogTest, TicksFollowTheTree) {
    CImportDialog dialog(BuiltIn(), catalogue);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CCheckTree* tree = dialog.Tree();
    QTreeWidgetItem* news = tree->topLevelItem(0);
    QTreeWidgetItem* life = tree->topLevelItem(1);
    QTreeWidgetItem* feed = news->child(1);
    auto tapCheckBox = [&](QTreeWidgetItem* node) {
        // Item views take mouse input on their viewport, so the click goes there, and the box's
        // rectangle is read in the viewport's coordinates.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->CheckBoxRect(node).center());
    };

    // A tap on a feed's box ticks the feed and its category, and leaves the
    // selection where it was.
    tapCheckBox(feed);
    EXPECT_EQ(Ticked(tree), QStringList({"新闻时事", "新闻时事/国际新闻"}));
    EXPECT_EQ(tree->currentItem(), news);
    // Unticking it leaves the category ticked.
    tapCheckBox(feed);
    EXPECT_EQ(Ticked(tree), QStringList({"新闻时事"}));

    // Enter on a category ticks it with all its feeds, and unticks them.
    tree->setCurrentItem(life);
    QTest::keyClick(tree, Qt::Key_Return);
    // 16 in all: the news category still ticked from before, the life category, and its 14 feeds.
    // Child 13 is the last of them.
    EXPECT_EQ(Ticked(tree).size(), 1 + 1 + 14);
    EXPECT_TRUE(CCheckTree::IsTicked(life->child(13)));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(Ticked(tree), QStringList({"新闻时事"}));

    // Left and Right both fold and unfold.
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(life->isExpanded());
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_TRUE(life->isExpanded());
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_FALSE(life->isExpanded());

    // Up and Down that reach the dialog move between siblings.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Sent straight to the dialog, because a key press on the tree would meet the tree's own
    // handling first. The selection goes from index 1 to index 2.
    QApplication::sendEvent(&dialog, &down);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(2));
    // The first feed has no sibling above it, so Up must leave the selection there and not climb
    // to the category.
    tree->setCurrentItem(news->child(0));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &up);
    EXPECT_EQ(tree->currentItem(), news->child(0));
}

TEST_F(ImportDialogTest, OkAddsTheTickedFeedsAndSavesTheList) {
    // This category is last in the directory but first in the catalogue. The import must find it
    // by name and append only the news category, which is why the checks below expect them at 0
    // and 1.
    catalogue.AppendCategory(u"科技数码");
    CImportDialog dialog(BuiltIn(), catalogue);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // open() returns at once, unlike exec(), so the test can work the dialog itself. The spy is
    // attached beforehand, or it could miss the signal.
    dialog.open();
    CCheckTree* tree = dialog.Tree();
    CCheckTree::Toggle(tree->topLevelItem(0)->child(2));  // and its category
    CCheckTree::Toggle(tree->topLevelItem(7));            // all 31 feeds
    // Buttons are named "cmd" followed by their command's number. Going through the button also
    // checks that it is wired to the command, which SendCommand() would bypass.
    dialog.findChild<QPushButton*>(QStringLiteral("cmd%1").arg(CMD_OK))->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);

    // The feeds join the category of the same name that exists already.
    ASSERT_EQ(catalogue.Categories().size(), 2u);
    EXPECT_EQ(catalogue.Categories()[0]->text, u"科技数码");
    EXPECT_EQ(catalogue.Categories()[0]->Children().size(), 31u);
    EXPECT_EQ(catalogue.Categories()[1]->text, u"新闻时事");
    ASSERT_EQ(catalogue.Categories()[1]->Children().size(), 1u);
    const CCatalogueNode* imported = catalogue.Categories()[1]->Children()[0].get();
    EXPECT_EQ(imported->text, u"社会新闻");
    EXPECT_EQ(imported->entry->url, u"http://news.example.com/news/rss.php?news_nc=3");
    EXPECT_TRUE(catalogue.Categories()[1]->expanded);

    CCatalogue saved;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(saved));
    EXPECT_EQ(Shape(saved), Shape(catalogue));
    // Shape() does not show file names, so this checks that the name given at import is the one
    // written to the list.
    EXPECT_EQ(saved.Categories()[1]->Children()[0]->entry->fileName, imported->entry->fileName);
    EXPECT_TRUE(imported->entry->fileName.ends_with(u".xml"));
}

TEST_F(ImportDialogTest, TheBackKeyCancelsAndChangesNothing) {
    CImportDialog dialog(BuiltIn(), catalogue);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.open();
    // Ticks a whole category first, so that there is something a faulty cancel could import.
    CCheckTree::Toggle(dialog.Tree()->topLevelItem(3));
    QTest::keyClick(dialog.Tree(), Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }));
    // The dialog's own result for cancel, not QDialog::Rejected, which is 0.
    EXPECT_EQ(finished.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(catalogue.Empty());
    EXPECT_FALSE(fs::exists(FeedListPath()));
}

TEST_F(ImportDialogTest, BadFilesOpenAnEmptyTreeAndImportNothing) {
    struct CHostInUse {
        // The host member is built before this body runs and destroyed after the destructor's
        // body, so the registered pointer does not outlast its object, even when an ASSERT leaves
        // the test early.
        CHostInUse() { SetHost(&host); }
        ~CHostInUse() { SetHost(nullptr); }
        CQtHost host;
    } host;  // message boxes through the seam below
    CMessageBoxAnswers answers;
    for (const char* file : {"not_xml.opml", "billion_laughs.opml", "missing.opml"}) {
        SCOPED_TRACE(file);
        // The answers object gathers boxes over all three files, so the count is taken anew each
        // time. The warning must come from the constructor, before the dialog is opened.
        const size_t boxes = answers.Shown().size();
        CImportDialog dialog(Utf8ToUtf16(kOpmlData + file), catalogue);
        ASSERT_EQ(answers.Shown().size(), boxes + 1);
        EXPECT_EQ(answers.Shown().back().text,
                  QStringLiteral("数据源错误，如果您刚刚添加Feed，请先更新!"));
        EXPECT_EQ(answers.Shown().back().caption, QStringLiteral("警告"));
        EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);

        // OK with an empty tree saves the list unchanged and closes.
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        dialog.SendCommand(CMD_OK);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    }
    EXPECT_TRUE(catalogue.Empty());
    CCatalogue saved;
    EXPECT_TRUE(CFeedListFile().LoadFeedList(saved));
    EXPECT_TRUE(saved.Empty());
}

// The two commands, through the real modal dialogs.
TEST_F(ImportDialogTest, ImportFromFilePicksAFileInTheHomeFolder) {
    CTempFolder home(CTempFolder::Use::Plain);
    fs::copy_file(kOpmlData + "doctype.opml", home.Path() / "blog.opml");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.Path().string().c_str());

    // Filled in by the steps and checked afterwards, because both dialogs are gone by the time
    // ImportFromFile() returns.
    std::u16string startFolder;
    QStringList shown;
    CModalSteps steps({
        [&](QWidget* dialog) {
            auto* chooser = qobject_cast<CFileChooser*>(dialog);
            // A failure here leaves only the lambda. The dialog stays open until Poll() runs out
            // of time and closes it, and then the test goes on.
            ASSERT_TRUE(chooser);
            startFolder = chooser->CurrentFolder();
            QTreeWidget* list = chooser->List();
            // value(0) gives a null pointer when the file is not listed, where indexing an empty
            // list would be out of range.
            list->setCurrentItem(list->findItems("blog.opml", Qt::MatchExactly).value(0));
            QTest::keyClick(list, Qt::Key_Return);
        },
        [&](QWidget* dialog) {
            auto* import = qobject_cast<CImportDialog*>(dialog);
            ASSERT_TRUE(import);
            shown = Texts(import->Tree()->invisibleRootItem());
            CCheckTree::Toggle(import->Tree()->topLevelItem(0));
            import->SendCommand(CMD_OK);
        },
    });
    CFeedListFile feedList;
    ImportFromFile(nullptr, catalogue, feedList);
    // Put back before any check can leave the test, since the environment belongs to the whole
    // process and the temporary home does not last.
    qputenv("HOME", oldHome);

    EXPECT_TRUE(steps.AllRan());
    EXPECT_EQ(startFolder, home.Text() + u"/");
    EXPECT_EQ(shown, QStringList({"博客"}));
    EXPECT_EQ(Shape(catalogue), "博客{日志=http://127.0.0.1/blog/rss.xml;}");
}

TEST_F(ImportDialogTest, ImportFromFileCancelledDoesNothing) {
    CModalSteps steps({[](QWidget* dialog) {
        static_cast<CShellDialog*>(dialog)->SendCommand(CMD_SOFT_CANCEL);
    }});
    CFeedListFile feedList;
    ImportFromFile(nullptr, catalogue, feedList);
    EXPECT_TRUE(steps.AllRan());
    EXPECT_TRUE(catalogue.Empty());
    EXPECT_FALSE(fs::exists(FeedListPath()));
}

TEST_F(ImportDialogTest, ImportBuiltInOpensTheDirectoryOfTheDataFolder) {
    // Stays -1 if the step never reaches the tree, which tells that failure apart from a tree that
    // opened empty.
    int categories = -1;
    CModalSteps steps({[&](QWidget* dialog) {
        auto* import = qobject_cast<CImportDialog*>(dialog);
        ASSERT_TRUE(import);
        categories = import->Tree()->topLevelItemCount();
        CCheckTree::Toggle(import->Tree()->topLevelItem(6));
        import->SendCommand(CMD_OK);
    }});
    CFeedListFile feedList;
    ImportBuiltIn(nullptr, catalogue, feedList);
    EXPECT_TRUE(steps.AllRan());
    EXPECT_EQ(categories, 8);
    ASSERT_EQ(catalogue.Categories().size(), 1u);
    EXPECT_EQ(catalogue.Categories()[0]->text, u"法律财经");
    EXPECT_EQ(catalogue.Categories()[0]->Children().size(), 10u);
}

// Not a check: with VANTREL_SCREENSHOTS set to a folder, writes the pictures
// of the chooser and the import dialog for the README, at a phone's
// 240 x 320 and at a desktop size.
TEST(ImportScreenshots, WriteTheGallery) {
    const QString out = qEnvironmentVariable("VANTREL_SCREENSHOTS");
    if (out.isEmpty()) {
        GTEST_SKIP() << "VANTREL_SCREENSHOTS not set";
    }
    CTempFolder data;
    // A plain TEST has no fixture, so the directory is unpacked here by hand.
    ExtractResourceFile(AppFolder() + u"/opml.opml", QStringLiteral(":/defaults/opml.opml"));
    CTempFolder home(CTempFolder::Use::Plain);
    fs::create_directories(home.Path() / "Documents");
    fs::create_directories(home.Path() / "Downloads");
    // The chooser only lists these files and none is opened, so filler bytes will do. The sizes
    // run from hundreds of bytes to millions to vary the size shown.
    test::WriteFileBytes(home.Path() / "subscriptions.opml", std::string(23570, 'x'));
    test::WriteFileBytes(home.Path() / "news.opml", std::string(812, 'x'));
    test::WriteFileBytes(home.Path() / "Tech.OPML", std::string(2200000, 'x'));
    test::WriteFileBytes(home.Path() / "notes.txt", "x");

    const struct {
        QSize size;
        const char* name;
    } shots[] = {{{240, 320}, "240x320"}, {{800, 600}, "desktop"}};
    for (const auto& shot : shots) {
        QWidget owner;
        owner.resize(shot.size);
        {
            CFileChooser chooser(&owner);
            // "Tech.OPML" and "notes.txt" are there to show what this ending does with capitals
            // and with another type of file.
            chooser.Start(u".opml", home.Text());
            chooser.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
            chooser.List()->setCurrentItem(chooser.List()->topLevelItem(3));
            // save() returns false when the picture cannot be written, for example when the output
            // folder does not exist, and that fails the test.
            EXPECT_TRUE(chooser.grab().save(out + "/chooser-" + shot.name + ".png"));
        }
        CCatalogue catalogue;
        CImportDialog dialog(AppFolder() + u"/opml.opml", catalogue, &owner);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        CCheckTree* tree = dialog.Tree();
        CCheckTree::Toggle(tree->topLevelItem(0)->child(1));
        CCheckTree::Toggle(tree->topLevelItem(0)->child(3));
        // Ticking does not move the selection, so it is set separately to show a ticked row that
        // is also selected.
        tree->setCurrentItem(tree->topLevelItem(0)->child(3));
        EXPECT_TRUE(dialog.grab().save(out + "/import-" + shot.name + ".png"));
    }
}

}  // namespace
}  // namespace vantrel
