// Offline pages: the file names made from titles, and saving through a
// local server.
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "update/OfflinePages.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Checks how a feed title becomes a file name, then whether a page fetched from a local server
// lands under that name. The name tests call OfflinePageName alone; the fixture's tests build an
// item, run SaveOfflinePage and look for the file where OfflinePagePath puts it. Saving and
// looking up must derive the same path from store and title.
TEST(OfflinePageNameTest, ForbiddenCharactersBecomeFullWidth) {
    EXPECT_EQ(OfflinePageName(u"a/b:c?d"), u"a／b：c？d");
    EXPECT_EQ(OfflinePageName(u"\\?<>|/*:\""), u"、？〈〉｜／＊：“");
    EXPECT_EQ(OfflinePageName(u"新闻 标题 #1 & more."), u"新闻 标题 #1 & more.");
    EXPECT_EQ(OfflinePageName(u".."), u"..");  // ".htm" follows: "...htm"
    // The explicit length keeps the NUL inside the string; built from the pointer alone, it would
    // end after "a".
    EXPECT_EQ(OfflinePageName(std::u16string(u"a\0b", 3)), u"a\uFFFDb");
}

TEST(OfflinePageNameTest, LongTitlesAreCutButStayDistinct) {
    std::u16string chinese(300, u'中');  // 900 bytes in UTF-8
    // Both titles share their first 300 characters while a name holds at most 200 bytes, so a
    // plain cut would give them the same name.
    std::u16string other = chinese + u"！";
    std::u16string name = OfflinePageName(chinese);
    EXPECT_LE(Utf16ToUtf8(name).size(), 200u);
    EXPECT_EQ(name.substr(0, 10), chinese.substr(0, 10));
    EXPECT_NE(name, OfflinePageName(other));
    EXPECT_EQ(name, OfflinePageName(chinese));  // the item page finds the same name

    // Surrogate pairs are never split: the name survives a round trip.
    std::u16string emoji;
    for (int i = 0; i < 100; ++i) {
        emoji += u"😀";
    }
    std::u16string cut = OfflinePageName(emoji);
    // Half a surrogate pair has no valid UTF-8 form, so a name cut inside an emoji would come back
    // changed.
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(cut)), cut);
    // The limit is inclusive: 200 ASCII characters are exactly 200 bytes and stay as they are.
    EXPECT_EQ(OfflinePageName(std::u16string(200, u'a')), std::u16string(200, u'a'));
}

class OfflinePagesTest : public ::testing::Test {
protected:
    CNewsItem Item(const std::u16string& title, const std::string& path) {
        CNewsItem item;
        item.storeName = u"12345.xml";
        item.title = title;
        item.link = server.Url16(path);
        return item;
    }
    fs::path PagesFolder() const { return folder.Path() / "OfflinePages"; }

    CTempFolder folder;
    CHttpTestServer server;
};

TEST_F(OfflinePagesTest, SavedOnceUnderTheFeedsFolder) {
    server.Serve("/a", "<html>A</html>", "text/html");
    CNewsItem item = Item(u"Q: what/why?", "/a");
    EXPECT_TRUE(SaveOfflinePage(item, false));
    fs::path file = PagesFolder() / "12345.xml" / "Q： what／why？.htm";
    EXPECT_EQ(ReadFileBytes(file), "<html>A</html>");
    EXPECT_EQ(ToPath(OfflinePagePath(item.storeName, item.title)), file);

    // Saved pages are not fetched again.
    EXPECT_TRUE(SaveOfflinePage(item, false));
    // Still one request after two saves, so the second success came from the file on disk.
    EXPECT_EQ(server.RequestCount("/a"), 1);
}

TEST_F(OfflinePagesTest, FailedDownloadSavesNothing) {
    server.Serve("/gone", "<html>404</html>", "text/html", 404);
    CNewsItem item = Item(u"Gone", "/gone");
    EXPECT_FALSE(SaveOfflinePage(item, false));
    EXPECT_FALSE(FileExists(OfflinePagePath(item.storeName, item.title)));
    // The title is unchanged, so this checks the same path again, now for a link that is not HTTP.
    item.link = u"file:///etc/hostname";
    EXPECT_FALSE(SaveOfflinePage(item, false));
    EXPECT_FALSE(FileExists(OfflinePagePath(item.storeName, item.title)));
}

TEST_F(OfflinePagesTest, NamesFromFeedDataStayInsideTheirFolder) {
    server.Serve("/p", "page");
    const std::u16string titles[] = {u"",
                                     u".",
                                     u"..",
                                     u"../../escape",
                                     u"a/../../b",
                                     std::u16string(300, u'长'),
                                     std::u16string(1000, u'x')};
    const std::u16string stores[] = {u"", u".", u"..", u"../outside", u"a/b"};
    // The folder does not exist yet, which weakly_canonical accepts where canonical would fail.
    fs::path pages = fs::weakly_canonical(PagesFolder());
    for (const auto& store : stores) {
        for (const auto& title : titles) {
            SCOPED_TRACE(Utf16ToUtf8(store) + " | " + Utf16ToUtf8(title).substr(0, 20));
            CNewsItem item = Item(title, "/p");
            item.storeName = store;
            EXPECT_TRUE(SaveOfflinePage(item, false));
            fs::path file = fs::weakly_canonical(ToPath(OfflinePagePath(store, title)));
            // Exactly two levels below the pages folder: a store of "a/b" may not add one, nor
            // ".." take one away.
            EXPECT_EQ(file.parent_path().parent_path(), pages);
            EXPECT_EQ(ReadFileBytes(file), "page");
        }
    }
    // Nothing was written anywhere else in the data folder.
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        // A store of "../outside" used as it stands would show up here, beside OfflinePages.
        EXPECT_EQ(entry.path().filename(), "OfflinePages");
    }
}

}  // namespace
}  // namespace vantrel::test
