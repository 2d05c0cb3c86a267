// The catalogue editing commands, driven through their dialogs and message
// boxes: what each does to the catalogue, the item stores and the feed list
// file, and what it refuses.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "catalogue/CFeedListFile.h"
#include "catalogue/FeedFileName.h"
#include "platform/Paths.h"
#include "platform_qt/MessageBox.h"
#include "tests/TestUtil.h"
#include "tests/ui/DialogTestUtil.h"
#include "ui/CCategoryDialog.h"
#include "ui/CFeedDialog.h"
#include "ui/CatalogueCommands.h"
#include "ui/Commands.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"

namespace vantrel {
namespace {

using test::Control;
using test::SoftKey;
// Set up before the command under test: the command does not return until its dialog is closed, so
// the callback has to be waiting to fill it in and close it.
template <typename T>
using Driver = test::CDialogDriver<T>;

// What a command leaves in place of the feed list file when it does not
// rewrite it.
constexpr char kUntouched[] = "untouched";

// Catalogue:  新闻 [A 1.xml, B 2.xml]   科技 [C 3.xml]   空 []
class CatalogueCommandsTest : public ::testing::Test {
protected:
    // The volume is mounted before the first store is created on it. The file is marked last, so
    // nothing done during setup can pass for a rewrite by the command under test.
    CatalogueCommandsTest() {
        EXPECT_TRUE(MountVolume(ItemVolumePath()));
        news = catalogue.AppendCategory(u"新闻");
        a = AddFeed(news, u"A", u"1.xml");
        b = AddFeed(news, u"B", u"2.xml");
        tech = catalogue.AppendCategory(u"科技");
        c = AddFeed(tech, u"C", u"3.xml");
        empty = catalogue.AppendCategory(u"空");
        ConnectFeedStores(catalogue);
        reserved = ReserveFeedFileName(catalogue);
        MarkFile();
    }
    // With the hook emptied, destroying the catalogue cannot call into the item stores.
    ~CatalogueCommandsTest() override { catalogue.onFeedDeleted = nullptr; }

    CCatalogueNode* AddFeed(CCatalogueNode* category, const std::u16string& title,
                            const std::u16string& fileName) {
        CreateFeedStore(fileName);
        return catalogue.AppendFeed(
            category, title,
            std::make_shared<CFeedEntry>(CFeedEntry{u"http://127.0.0.1/" + title, fileName}));
    }

    void MarkFile() { test::WriteFileBytes(FeedListPath(), kUntouched); }
    // Tells whether the file changed since the last MarkFile. Changed content must also equal what
    // the catalogue serialises to at this moment, so call this before altering the catalogue
    // again; a stale or partial file fails the test even though the result is true.
    bool Rewritten() const {
        const std::string bytes = test::ReadFileBytes(FeedListPath());
        EXPECT_TRUE(bytes == kUntouched || bytes == WriteFeedList(catalogue));
        return bytes != kUntouched;
    }
    static std::vector<std::u16string> Texts(const CCatalogueNode* parent) {
        std::vector<std::u16string> texts;
        for (const auto& child : parent->Children()) {
            texts.push_back(child->text);
        }
        return texts;
    }
    std::vector<std::u16string> CategoryTexts() const {
        std::vector<std::u16string> texts;
        for (const auto& category : catalogue.Categories()) {
            texts.push_back(category->text);
        }
        return texts;
    }

    // Declared first, so the folder exists before the other members are built and is still there
    // while they are destroyed.
    test::CTempFolder folder;
    CCatalogue catalogue;
    // Borrowed pointers: the catalogue owns the nodes. They are still used after MoveUp and
    // MoveDown, but one whose node was deleted must not be touched again.
    CCatalogueNode* news;
    CCatalogueNode* a;
    CCatalogueNode* b;
    CCatalogueNode* tech;
    CCatalogueNode* c;
    CCatalogueNode* empty;
    CFeedListFile feedList;
    CSettings settings;
    std::u16string reserved;
    // Read through the callback each time the commands ask, so a test can change it after commands
    // is built. With 1, Delete refuses; with 0 it goes on to its question.
    int updateState = 0;
    QWidget owner;
    // Declared last because its initialiser uses the members above. AddFeed changes reserved
    // through it, which the tests then see in the fixture's own string.
    CCatalogueCommands commands{&owner,
                                catalogue,
                                feedList,
                                settings,
                                reserved,
                                [this] { return updateState; },
                                [] { return true; }};
};

// Fills both fields, then presses the soft key for the given command: CMD_OK accepts the texts,
// CMD_CANCEL drops them.
void FillFeedDialog(CFeedDialog* dialog, const QString& url, const QString& title, int key) {
    Control<QLineEdit>(dialog, CFeedDialog::IDC_FEED_URL)->setText(url);
    Control<QLineEdit>(dialog, CFeedDialog::IDC_FEED_TITLE)->setText(title);
    SoftKey(dialog, key)->click();
}

TEST_F(CatalogueCommandsTest, AddFeedAppendsToTheSelectedCategoryAndReservesTheNextName) {
    catalogue.Select(tech);
    // A copy, because AddFeed gives the reserved name to the new feed and then overwrites reserved
    // with the next one.
    const std::u16string used = reserved;
    Driver<CFeedDialog> driver([](CFeedDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("RSS属性"));
        EXPECT_EQ(Control<QLineEdit>(dialog, CFeedDialog::IDC_FEED_URL)->text(), QString());
        EXPECT_EQ(Control<QLineEdit>(dialog, CFeedDialog::IDC_FEED_TITLE)->text(), QString());
        FillFeedDialog(dialog, "http://127.0.0.1/d", "D", CMD_OK);
    });
    commands.AddFeed();
    ASSERT_TRUE(driver.Ran());
    ASSERT_EQ(Texts(tech), (std::vector<std::u16string>{u"C", u"D"}));
    const CCatalogueNode* added = tech->Children().back().get();
    EXPECT_EQ(catalogue.Selected(), added);
    EXPECT_TRUE(tech->expanded);
    EXPECT_EQ(added->image, IMAGE_FEED);
    EXPECT_EQ(added->entry->url, u"http://127.0.0.1/d");
    EXPECT_EQ(added->entry->fileName, used);
    EXPECT_TRUE(Rewritten());
    // The next name must differ from the one just handed out, or two feeds would share a store.
    // Its store exists already, before a feed uses it.
    EXPECT_NE(reserved, used);
    EXPECT_TRUE(FeedStoreExists(reserved));
}

// Cancelled, or without a category to add to: nothing is added, yet the file
// is rewritten and a new name reserved with its empty store.
TEST_F(CatalogueCommandsTest, AddFeedWithoutAFeedStillReservesANewName) {
    struct Case {
        const char* name;
        CCatalogueNode* selected;
        // Whether a dialog should open. That takes a selected category: with a feed or nothing
        // selected the command goes on without asking.
        bool dialog;
    } cases[] = {{"cancelled", news, true}, {"feed selected", a, false}, {"none", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.Select(c.selected);
        MarkFile();
        const std::u16string before = reserved;
        // Set up even where no dialog is expected: one that opened by mistake would be cancelled,
        // and Ran would then differ from the case's value.
        Driver<CFeedDialog> driver(
            [](CFeedDialog* dialog) { FillFeedDialog(dialog, "http://x", "X", CMD_CANCEL); }, 500);
        commands.AddFeed();
        EXPECT_EQ(driver.Ran(), c.dialog);
        EXPECT_EQ(Texts(news), (std::vector<std::u16string>{u"A", u"B"}));
        EXPECT_TRUE(Rewritten());
        EXPECT_NE(reserved, before);
        EXPECT_TRUE(FeedStoreExists(reserved));
    }
}

TEST_F(CatalogueCommandsTest, AddCategoryAppendsTheNameEnteredCutTo259Characters) {
    // 300 characters, well over the limit. Each is a single UTF-16 unit, so the 259 expected below
    // is the same number in characters and in units.
    const QString longName(300, QChar(u'名'));
    Driver<CCategoryDialog> driver([&](CCategoryDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("分类"));
        EXPECT_EQ(Control<QLabel>(dialog, CCategoryDialog::IDC_CATEGORY_LABEL)->text(),
                  QStringLiteral("增加分类"));
        auto* edit = Control<QLineEdit>(dialog, CCategoryDialog::IDC_CATEGORY_NAME);
        EXPECT_EQ(edit->text(), QString());
        SoftKey(dialog, CMD_OK)->click();  // empty: nothing happens
        EXPECT_TRUE(dialog->isVisible());
        edit->setText(longName);
        SoftKey(dialog, CMD_OK)->click();
    });
    commands.AddCategory();
    ASSERT_TRUE(driver.Ran());
    // Three categories from the fixture and the new one. The refused empty name must not have
    // added a fifth.
    ASSERT_EQ(catalogue.Categories().size(), 4u);
    const CCatalogueNode* added = catalogue.Categories().back().get();
    EXPECT_EQ(added->text, std::u16string(259, u'名'));
    EXPECT_FALSE(added->IsFeed());
    EXPECT_EQ(catalogue.Selected(), added);
    EXPECT_TRUE(Rewritten());

    // Cancelled: nothing added, the file rewritten all the same.
    MarkFile();
    Driver<CCategoryDialog> cancelled([](CCategoryDialog* dialog) {
        Control<QLineEdit>(dialog, CCategoryDialog::IDC_CATEGORY_NAME)->setText("X");
        SoftKey(dialog, CMD_CANCEL)->click();
    });
    commands.AddCategory();
    EXPECT_TRUE(cancelled.Ran());
    EXPECT_EQ(catalogue.Categories().size(), 4u);
    EXPECT_TRUE(Rewritten());
}

TEST_F(CatalogueCommandsTest, EditFeedChangesAddressAndTitleAndKeepsTheStore) {
    catalogue.Select(b);
    const std::shared_ptr<CFeedEntry> old = b->entry;
    Driver<CFeedDialog> driver([](CFeedDialog* dialog) {
        EXPECT_EQ(Control<QLineEdit>(dialog, CFeedDialog::IDC_FEED_URL)->text(),
                  QStringLiteral("http://127.0.0.1/B"));
        EXPECT_EQ(Control<QLineEdit>(dialog, CFeedDialog::IDC_FEED_TITLE)->text(),
                  QStringLiteral("B"));
        FillFeedDialog(dialog, "http://127.0.0.1/new", "新的B", CMD_OK);
    });
    commands.Edit();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(b->text, u"新的B");
    EXPECT_EQ(b->entry->url, u"http://127.0.0.1/new");
    // The file name is carried over to the new record, which keeps the feed tied to the items it
    // already has.
    EXPECT_EQ(b->entry->fileName, u"2.xml");
    EXPECT_TRUE(FeedStoreExists(u"2.xml"));
    // An update that holds the old record reads it unchanged.
    EXPECT_EQ(old->url, u"http://127.0.0.1/B");
    EXPECT_TRUE(Rewritten());

    // Cancelled: nothing changes, nothing is written.
    MarkFile();
    // Unlike a cancelled AddFeed or AddCategory, a cancelled Edit leaves the file alone.
    Driver<CFeedDialog> cancelled(
        [](CFeedDialog* dialog) { FillFeedDialog(dialog, "http://y", "Y", CMD_CANCEL); });
    commands.Edit();
    EXPECT_TRUE(cancelled.Ran());
    EXPECT_EQ(b->text, u"新的B");
    EXPECT_FALSE(Rewritten());
}

TEST_F(CatalogueCommandsTest, EditCategoryRenamesIt) {
    // Edit chooses its dialog by the selected node: a category brings up the one AddCategory uses,
    // with another label and the present name filled in.
    catalogue.Select(tech);
    Driver<CCategoryDialog> driver([](CCategoryDialog* dialog) {
        EXPECT_EQ(Control<QLabel>(dialog, CCategoryDialog::IDC_CATEGORY_LABEL)->text(),
                  QStringLiteral("编辑分类"));
        auto* edit = Control<QLineEdit>(dialog, CCategoryDialog::IDC_CATEGORY_NAME);
        EXPECT_EQ(edit->text(), QStringLiteral("科技"));
        edit->setText("技术");
        SoftKey(dialog, CMD_OK)->click();
    });
    commands.Edit();
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(tech->text, u"技术");
    EXPECT_EQ(Texts(tech), (std::vector<std::u16string>{u"C"}));
    EXPECT_TRUE(Rewritten());

    MarkFile();
    // Cancels by sending the command straight to the dialog, without a click on the soft key.
    Driver<CCategoryDialog> cancelled(
        [](CCategoryDialog* dialog) { dialog->SendCommand(CMD_CANCEL); });
    commands.Edit();
    EXPECT_TRUE(cancelled.Ran());
    EXPECT_EQ(tech->text, u"技术");
    EXPECT_FALSE(Rewritten());

    // Nothing selected: no dialog.
    catalogue.Select(nullptr);
    Driver<CCategoryDialog> none([](CCategoryDialog*) {}, 300);
    commands.Edit();
    EXPECT_FALSE(none.Ran());
}

TEST_F(CatalogueCommandsTest, DeleteAsksRefusesAndDeletesWithTheStore) {
    // The cases share one catalogue, so their order matters: refusals and cancels come first,
    // while a and empty still exist, and the two that delete come last.
    struct Case {
        const char* name;
        CCatalogueNode* selected;
        int state;
        QMessageBox::StandardButton answer;
        const char* message;
        bool deleted;
    } cases[] = {
        {"during an update", a, 1, QMessageBox::Ok, "请在更新后执行删除操作", false},
        {"category with feeds", news, 0, QMessageBox::Ok, "请确定分类不为空", false},
        {"feed, cancel", a, 0, QMessageBox::Cancel, "确定删除选定内容？", false},
        {"empty category, cancel", empty, 0, QMessageBox::Cancel, "确定删除该分类?", false},
        {"feed, OK", a, 0, QMessageBox::Ok, "确定删除选定内容？", true},
        {"empty category, OK", empty, 0, QMessageBox::Ok, "确定删除该分类?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the command, because the node may be gone afterwards. Looking the id up
        // does not touch the old pointer.
        const uint64_t id = c.selected->id;
        catalogue.Select(c.selected);
        updateState = c.state;
        MarkFile();
        // New for each case, so Shown holds just this case's box. Exactly one is expected: a
        // refusal must not be followed by the question.
        CMessageBoxAnswers answers;
        answers.Queue(c.answer);
        commands.Delete();
        ASSERT_EQ(answers.Shown().size(), 1u);
        const auto& box = answers.Shown()[0];
        EXPECT_EQ(box.text, QString::fromUtf8(c.message));
        EXPECT_EQ(box.caption, QStringLiteral("警告"));
        EXPECT_EQ(box.icon, QMessageBox::Information);
        EXPECT_EQ(box.owner, &owner);
        // Compares two truths: the node is missing exactly when the case says it was deleted, and
        // the file is rewritten in the same cases.
        EXPECT_EQ(catalogue.FindById(id) == nullptr, c.deleted);
        EXPECT_EQ(Rewritten(), c.deleted);
    }
    EXPECT_EQ(Texts(news), (std::vector<std::u16string>{u"B"}));
    // Deleting feed A took its store along, while the store of its neighbour B stays.
    EXPECT_FALSE(FeedStoreExists(u"1.xml"));
    EXPECT_TRUE(FeedStoreExists(u"2.xml"));
    EXPECT_EQ(CategoryTexts(), (std::vector<std::u16string>{u"新闻", u"科技"}));

    // Nothing selected: nothing asked.
    catalogue.Select(nullptr);
    CMessageBoxAnswers answers;
    commands.Delete();
    EXPECT_TRUE(answers.Shown().empty());
}

TEST_F(CatalogueCommandsTest, CutMarksOneFeedAndPasteMovesItWithItsStore) {
    catalogue.Select(news);
    EXPECT_FALSE(commands.CanCut());
    EXPECT_FALSE(commands.CanPaste());
    commands.Cut();  // a category: nothing
    EXPECT_EQ(catalogue.CutNode(), nullptr);

    catalogue.Select(a);
    EXPECT_TRUE(commands.CanCut());
    // One mark for both cuts that follow: cutting changes the marks on the nodes but must not
    // write the file.
    MarkFile();
    commands.Cut();
    EXPECT_TRUE(a->cut);
    EXPECT_FALSE(commands.CanPaste());  // onto a feed
    catalogue.Select(b);
    commands.Cut();  // cutting another clears the first mark
    EXPECT_FALSE(a->cut);
    EXPECT_TRUE(b->cut);
    EXPECT_FALSE(Rewritten());

    catalogue.Select(tech);
    ASSERT_TRUE(commands.CanPaste());
    // Compared by pointer below, so Paste must hand over this very record and not a copy.
    const std::shared_ptr<CFeedEntry> record = b->entry;
    commands.Paste();
    EXPECT_EQ(Texts(news), (std::vector<std::u16string>{u"A"}));
    EXPECT_EQ(Texts(tech), (std::vector<std::u16string>{u"C", u"B"}));
    EXPECT_EQ(tech->Children().back()->entry, record);
    EXPECT_FALSE(tech->Children().back()->cut);
    // Taking the feed out of its old category must not count as deleting it, or its store would be
    // removed.
    EXPECT_TRUE(FeedStoreExists(u"2.xml"));
    EXPECT_EQ(catalogue.CutNode(), nullptr);
    EXPECT_EQ(catalogue.Selected(), tech);
    for (const auto& category : catalogue.Categories()) {
        EXPECT_TRUE(category->expanded);
    }
    EXPECT_TRUE(Rewritten());

    // Into its own category: to its end.
    catalogue.Select(c);
    // The category holds C, B at this point. C is taken out and appended again, which gives B, C.
    commands.Cut();
    catalogue.Select(tech);
    commands.Paste();
    EXPECT_EQ(Texts(tech), (std::vector<std::u16string>{u"B", u"C"}));

    // Nothing cut, or onto a feed: nothing moves, the file is rewritten.
    for (CCatalogueNode* target : {tech, a}) {
        // The earlier pastes used up the cut. Paste is called without asking CanPaste, so it has
        // to cope by itself with having nothing to move.
        MarkFile();
        catalogue.Select(target);
        commands.Paste();
        EXPECT_EQ(Texts(tech), (std::vector<std::u16string>{u"B", u"C"}));
        EXPECT_TRUE(Rewritten());
    }
}

TEST_F(CatalogueCommandsTest, DeletingAFeedEndsAPendingCut) {
    // Cut A, delete B: A stays dimmed but can no longer be pasted.
    catalogue.Select(a);
    commands.Cut();
    catalogue.Select(b);
    {
        // No answer is queued, and the test counts on the deletion going ahead all the same. The
        // block ends the object's life before the next step.
        CMessageBoxAnswers answers;
        commands.Delete();
    }
    catalogue.Select(tech);
    // The mark on the node and the pending cut are separate: a->cut remains set, yet CanPaste goes
    // by the pending cut, which the deletion ended.
    EXPECT_TRUE(a->cut);
    EXPECT_FALSE(commands.CanPaste());
    commands.Paste();
    EXPECT_EQ(Texts(news), (std::vector<std::u16string>{u"A"}));
    EXPECT_FALSE(FeedStoreExists(u"2.xml"));

    // Cut C, delete C: its store goes with it.
    catalogue.Select(c);
    commands.Cut();
    {
        CMessageBoxAnswers answers;
        commands.Delete();
    }
    EXPECT_TRUE(Texts(tech).empty());
    EXPECT_FALSE(FeedStoreExists(u"3.xml"));
    // The cut node itself was deleted here, so a pointer kept to it would dangle.
    EXPECT_EQ(catalogue.CutNode(), nullptr);
}

// A cut feed that moved, by itself or with its category, is still the one
// pasted.
TEST_F(CatalogueCommandsTest, ACutFeedThatMovedIsStillPasted) {
    // The cut has to follow the node, not a position. B starts as second feed of the first
    // category; after both moves it is the first feed of the second category, and the first
    // category holds just C.
    catalogue.Select(b);
    commands.Cut();
    commands.MoveUp();  // B above A
    catalogue.Select(news);
    commands.MoveDown();  // 新闻 below 科技, with its feeds
    EXPECT_EQ(CategoryTexts(), (std::vector<std::u16string>{u"科技", u"新闻", u"空"}));
    catalogue.Select(empty);
    ASSERT_TRUE(commands.CanPaste());
    commands.Paste();
    // B left the category where it stood after the moves, and A stayed behind.
    EXPECT_EQ(Texts(news), (std::vector<std::u16string>{u"A"}));
    EXPECT_EQ(Texts(empty), (std::vector<std::u16string>{u"B"}));
    EXPECT_EQ(empty->Children().front()->entry->fileName, u"2.xml");
    EXPECT_TRUE(FeedStoreExists(u"2.xml"));
}

TEST_F(CatalogueCommandsTest, MovesSwapWithASiblingAndAlwaysRewriteTheFile) {
    // Each case starts from the order the one before left. "feed down" turns A, B into B, A, so
    // the later rows expect B, A although they move categories.
    struct Case {
        const char* name;
        CCatalogueNode* node;
        bool up;
        std::vector<std::u16string> categories;
        std::vector<std::u16string> newsFeeds;
    } cases[] = {
        {"first feed up", a, true, {u"新闻", u"科技", u"空"}, {u"A", u"B"}},
        {"last feed down", b, false, {u"新闻", u"科技", u"空"}, {u"A", u"B"}},
        {"feed down", a, false, {u"新闻", u"科技", u"空"}, {u"B", u"A"}},
        {"category up", tech, true, {u"科技", u"新闻", u"空"}, {u"B", u"A"}},
        {"last category down", empty, false, {u"科技", u"新闻", u"空"}, {u"B", u"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.Select(c.node);
        MarkFile();
        // At either end there is no sibling to swap with: the order stays, but the file is written
        // regardless.
        c.up ? commands.MoveUp() : commands.MoveDown();
        EXPECT_EQ(CategoryTexts(), c.categories);
        EXPECT_EQ(Texts(news), c.newsFeeds);
        // The selection stays on the same node, not on whichever node now has its old place.
        EXPECT_EQ(catalogue.Selected(), c.node);
        EXPECT_TRUE(Rewritten());
        for (const auto& category : catalogue.Categories()) {
            EXPECT_TRUE(category->expanded);
        }
    }
    // 科技 changed places as a whole, so its feed came along.
    EXPECT_EQ(Texts(tech), (std::vector<std::u16string>{u"C"}));
    EXPECT_EQ(a->entry->fileName, u"1.xml");

    // Nothing selected: nothing moves, the file is still rewritten.
    catalogue.Select(nullptr);
    MarkFile();
    commands.MoveDown();
    EXPECT_TRUE(Rewritten());
}

}  // namespace
}  // namespace vantrel
