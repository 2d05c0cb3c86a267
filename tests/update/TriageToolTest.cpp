// vantrel-cli unread, search, export and import against a data folder the core
// wrote.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"
#include "update/CChannel.h"

namespace vantrel {
namespace {

using test::CToolRun;

CToolRun RunTool(const std::string& dataDir, const std::string& arguments) {
    return test::RunShell(std::string(VANTREL_CLI) + " --data-dir '" + dataDir + "' " + arguments +
                          " 2>/dev/null");
}

CNewsItem Item(const std::string& link, const std::u16string& title, int day) {
    CNewsItem item;
    item.link = Ascii("http://a/" + link);
    item.title = title;
    item.pubDate = Ascii("Mon, 0" + std::to_string(day) + " Jan 2024 10:00:00 GMT");
    return item;
}

TEST(TriageToolTest, UnreadSearchExportAndImportBack) {
    test::CTempFolder folder;
    const std::string dir = folder.Path().string();
    CCatalogue catalogue;
    CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
    catalogue.AppendFeed(news, u"One",
                         std::make_shared<CFeedEntry>(CFeedEntry{u"http://a/one.xml", u"1.xml"}));
    catalogue.AppendFeed(news, u"Two",
                         std::make_shared<CFeedEntry>(CFeedEntry{u"http://a/two.xml", u"2.xml"}));
    CCatalogueNode* other = catalogue.AppendCategory(u"Other");
    catalogue.AppendFeed(other, u"Three",
                         std::make_shared<CFeedEntry>(CFeedEntry{u"http://a/3.xml", u"3.xml"}));
    ASSERT_TRUE(CFeedListFile().SaveFeedList(catalogue));

    // No volume yet: every feed has nothing.
    CToolRun empty = RunTool(dir, "unread");
    EXPECT_EQ(empty.exitCode, 0);
    EXPECT_EQ(empty.out,
              "{\"feeds\":[{\"title\":\"One\",\"unread\":0,\"total\":0},"
              "{\"title\":\"Two\",\"unread\":0,\"total\":0},"
              "{\"title\":\"Three\",\"unread\":0,\"total\":0}],\"unread\":0}\n");

    ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
    CChannel channel;
    channel.storeName = u"1.xml";
    channel.items = {Item("1b", u"人工智能 news", 2), Item("1a", u"天气", 1)};
    ASSERT_EQ(channel.StoreItems(), 1);
    channel.storeName = u"3.xml";
    channel.items = {Item("3a", u"智能手机", 3)};
    ASSERT_EQ(channel.StoreItems(), 1);
    ASSERT_EQ(channel.SetReadState(u"1.xml", 1, ReadState::Read), 1);

    EXPECT_EQ(RunTool(dir, "unread").out,
              "{\"feeds\":[{\"title\":\"One\",\"unread\":1,\"total\":2},"
              "{\"title\":\"Two\",\"unread\":0,\"total\":0},"
              "{\"title\":\"Three\",\"unread\":1,\"total\":1}],\"unread\":2}\n");

    CToolRun all = RunTool(dir, "search '智能'");
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(all.out,
              "{\"count\":2,\"items\":["
              "{\"store\":\"3.xml\",\"title\":\"智能手机\",\"link\":\"http://a/3a\","
              "\"pubDate\":\"Mon, 03 Jan 2024 10:00:00 GMT\",\"readState\":\"UnRead\"},"
              "{\"store\":\"1.xml\",\"title\":\"人工智能 news\",\"link\":\"http://a/1b\","
              "\"pubDate\":\"Mon, 02 Jan 2024 10:00:00 GMT\",\"readState\":\"UnRead\"}]}\n");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string count;  // the start of the output
    };
    const Case cases[] = {
        {"search '智能' --category '新闻'", 0, "{\"count\":1,"},
        {"search NEWS --feed One", 0, "{\"count\":1,"},
        {"search '智能' --feed Two", 0, "{\"count\":0,"},
        {"search '智能' --feed Nobody", 2, ""},
        {"search", 2, ""},
    };
    for (const Case& c : cases) {
        CToolRun run = RunTool(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_EQ(run.out.substr(0, c.count.size()), c.count) << c.arguments;
    }

    // Export, then import into an empty data folder: the same catalogue; a
    // second import skips every feed.
    const std::string opml = dir + "/feeds.opml";
    CToolRun exported = RunTool(dir, "export '" + opml + "'");
    EXPECT_EQ(exported.exitCode, 0);
    EXPECT_EQ(RunTool(dir, "export /nonexistent/folder/x.opml").exitCode, 1);
    test::CTempFolder fresh;
    CToolRun imported = RunTool(fresh.Path().string(), "import '" + opml + "'");
    EXPECT_EQ(imported.out, "{\"added\":3,\"skipped\":0}\n");
    CCatalogue back;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(back));
    ASSERT_EQ(back.Categories().size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        const auto& want = catalogue.Categories()[c];
        const auto& got = back.Categories()[c];
        EXPECT_EQ(got->text, want->text);
        ASSERT_EQ(got->Children().size(), want->Children().size());
        for (size_t f = 0; f < want->Children().size(); ++f) {
            EXPECT_EQ(got->Children()[f]->text, want->Children()[f]->text);
            EXPECT_EQ(got->Children()[f]->entry->url, want->Children()[f]->entry->url);
        }
    }
    EXPECT_EQ(RunTool(fresh.Path().string(), "import '" + opml + "'").out,
              "{\"added\":0,\"skipped\":3}\n");
}

}  // namespace
}  // namespace vantrel
