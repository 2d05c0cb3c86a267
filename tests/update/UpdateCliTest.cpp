// vantrel-cli update against a local server: the JSON, the status lines, the
// exit codes, and a run while another process holds the item store open.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/CSettings.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"

namespace vantrel::test {
namespace {

struct CUpdateRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string Text(int id) {
    return Utf16ToUtf8(LoadString(id));
}

std::string Feed(const std::string& name) {
    return "<rss><channel><title>" + name + "</title><item><title>" + name +
           " 1</title><link>http://example.invalid/" + name + "</link></item></channel></rss>";
}

// A data folder whose catalogue holds the category 好 with feeds A and C and
// the category 坏 with feed B, which the server does not have.
// text's lines, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class UpdateCliTest : public ::testing::Test {
protected:
    UpdateCliTest() {
        server.Serve("/a", Feed("A"));
        server.Serve("/c", Feed("C"));
        CCatalogue catalogue;
        CCatalogueNode* good = catalogue.AppendCategory(u"好");
        CCatalogueNode* bad = catalogue.AppendCategory(u"坏");
        catalogue.AppendFeed(
            good, u"A", std::make_shared<CFeedEntry>(CFeedEntry{server.Url16("/a"), u"1.xml"}));
        catalogue.AppendFeed(
            bad, u"B", std::make_shared<CFeedEntry>(CFeedEntry{server.Url16("/b"), u"2.xml"}));
        catalogue.AppendFeed(
            good, u"C", std::make_shared<CFeedEntry>(CFeedEntry{server.Url16("/c"), u"3.xml"}));
        WriteFileBytes(FeedListPath(), WriteFeedList(catalogue));
    }

    CUpdateRun Run(const std::string& args) {
        std::string errFile = (folder.Path() / "stderr.txt").string();
        std::string command = std::string(VANTREL_CLI) + " --data-dir '" + folder.Path().string() +
                              "' update " + args + " 2>'" + errFile + "'";
        CUpdateRun run;
        CToolRun shell = RunShell(command);
        run.out = shell.out;
        run.exitCode = shell.exitCode;
        run.err = ReadFileBytes(errFile);
        return run;
    }

    CTempFolder folder;
    CHttpTestServer server;
};

TEST_F(UpdateCliTest, UpdatesEveryFeedWhileTheProgramHoldsTheStore) {
    // This process plays the program: the volume mounted, a feed's database
    // open.
    ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
    ASSERT_TRUE(CreateFeedStore(u"1.xml"));
    CItemStore held;
    ASSERT_TRUE(held.Open(u"1.xml", nullptr));

    CUpdateRun run = Run("");
    EXPECT_EQ(run.exitCode, 1) << "B failed";
    EXPECT_EQ(run.out,
              "{\"feeds\":[{\"title\":\"A\",\"ok\":true,\"state\":\"updated\"},"
              "{\"title\":\"C\",\"ok\":true,\"state\":\"updated\"},"
              "{\"title\":\"B\",\"ok\":false,\"state\":\"failed\"}]}\n");
    // The feeds download at once: each one's lines in order, the count last.
    std::vector<std::string> lines = Lines(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), Utf16ToUtf8(UpdateDoneText(1)));
    lines.pop_back();
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {"正在更新:A",
                                         "正在更新:B",
                                         "正在更新:C",
                                         "A：" + Text(IDS_UPDATE_DONE),
                                         "B：" + Text(IDS_UPDATE_FAILED),
                                         "C：" + Text(IDS_UPDATE_DONE)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(held.GetRecordCount(), 1u);
    held.Close();
    CChannel channel;
    EXPECT_EQ(channel.GetItemCount(u"3.xml"), 1);
    EXPECT_FALSE(FileExists(AppFolder() + u"/LocalFeeds/temp.xml")) << "the program's scratch file";
}

TEST_F(UpdateCliTest, ScopesAndUsageErrors) {
    struct Case {
        std::string args;
        int exitCode;
        std::string out;  // empty: not looked at
    };
    const Case cases[] = {
        {"--category 好", 0,
         "{\"feeds\":[{\"title\":\"A\",\"ok\":true,\"state\":\"updated\"},"
         "{\"title\":\"C\",\"ok\":true,\"state\":\"updated\"}]}\n"},
        {"--feed C", 0, "{\"feeds\":[{\"title\":\"C\",\"ok\":true,\"state\":\"updated\"}]}\n"},
        {"--category 坏", 1, "{\"feeds\":[{\"title\":\"B\",\"ok\":false,\"state\":\"failed\"}]}\n"},
        {"--category 无", 2, ""},
        {"--feed Z", 2, ""},
        {"--feed", 2, ""},
        {"--all --feed C", 2, ""},
        {"--every", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CUpdateRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.out.empty());
            EXPECT_FALSE(run.err.empty());
        } else {
            EXPECT_EQ(run.out, c.out);
            EXPECT_EQ(run.err.rfind(Text(IDS_START_UPDATE) + "\n", 0), 0u) << "as the command";
        }
    }
}

TEST_F(UpdateCliTest, AFailedConnectionUpdatesNothing) {
    CSettings settings;
    settings.connection = 999;  // no such destination
    ASSERT_TRUE(SaveSettings(settings));
    CUpdateRun run = Run("--all");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(Text(IDS_CONNECT_FAILED)), std::string::npos);
    EXPECT_EQ(server.RequestCount("/a"), 0);
}

}  // namespace
}  // namespace vantrel::test
