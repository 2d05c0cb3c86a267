// vantrel-cli items STORE against a volume the core wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"
#include "update/CChannel.h"

namespace vantrel {
namespace {

using test::CToolRun;

// Runs the command-line tool as a child process and compares its exit code and JSON output with
// items the test stored through CChannel. The first run must come before MountVolume, since it
// proves that listing without a volume exits with 1 and creates no file. RunTool puts both
// arguments in single quotes, so neither may hold a single quote itself, and it drops stderr so
// that error text stays out of the comparison.
CToolRun RunTool(const std::string& dataDir, const std::string& store) {
    std::string command = std::string(VANTREL_CLI) + " --data-dir '" + dataDir + "' items '" +
                          store + "' 2>/dev/null";
    return test::RunShell(command);
}

TEST(ItemsToolTest, ListsAStoreNewestFirst) {
    test::CTempFolder folder;
    std::string dir = folder.Path().string();
    EXPECT_EQ(RunTool(dir, "1.xml").exitCode, 1) << "no volume yet";
    EXPECT_FALSE(FileExists(AppFolder() + u"/RSSBASE.dbs")) << "listing makes no volume";

    ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
    CChannel channel;
    channel.storeName = u"1.xml";
    CNewsItem older;
    older.title = u"旧 \"quoted\"";
    older.link = u"http://a/1";
    older.pubDate = u"Mon, 01 Jan 2024 10:00:00 GMT";
    CNewsItem newer = older;
    newer.title = u"new";
    newer.link = u"http://a/2";
    newer.pubDate = u"Tue, 02 Jan 2024 10:00:00 GMT";
    channel.items = {newer, older};
    ASSERT_EQ(channel.StoreItems(), 1);
    // Position 1 counts from zero in newest-first order, so it is the older item that the listing
    // below shows as Readed.
    ASSERT_EQ(channel.SetReadState(u"1.xml", 1, ReadState::Read), 1);

    CToolRun run = RunTool(dir, "1.xml");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "{\"store\":\"1.xml\",\"count\":2,\"items\":["
              "{\"title\":\"new\",\"link\":\"http://a/2\",\"pubDate\":\"Tue, 02 Jan 2024 "
              "10:00:00 GMT\",\"readState\":\"UnRead\"},"
              "{\"title\":\"旧 \\\"quoted\\\"\",\"link\":\"http://a/1\",\"pubDate\":\"Mon, 01 "
              "Jan 2024 10:00:00 GMT\",\"readState\":\"Readed\"}]}\n");
    EXPECT_EQ(RunTool(dir, "2.xml").exitCode, 1) << "a store that does not exist";
}

}  // namespace
}  // namespace vantrel
