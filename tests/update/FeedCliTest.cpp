// vantrel-cli feed and pubdate: the tool maps a feed as an update does.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Sample feeds are read in place. The tests below map them directly or serve them over HTTP, and
// compare against their exact contents, so editing a sample changes the expected strings here too.
const fs::path kFeeds = fs::path(VANTREL_TEST_DATA) / "feeds";

// Runs the tool through the shell and returns its standard output, with the exit code in `code`.
// The folder is quoted here but `args` is pasted in unchanged, so a caller has to quote any
// argument holding spaces or shell characters. Standard error is dropped, which leaves the output
// alone for comparison.
std::string RunCli(const fs::path& folder, const std::string& args, int& code) {
    // Dates without a zone are read in the local zone: UTC for every run.
    std::string command = std::string("TZ=UTC '") + VANTREL_CLI + "' --data-dir '" +
                          folder.string() + "' " + args + " 2>/dev/null";
    test::CToolRun run = test::RunShell(command);
    code = run.exitCode;
    return run.out;
}

// Compares the whole output, so the order of fields, the escaping of quotes and the final newline
// all count. The second item has no link, which comes out as an empty string. Its date names no
// zone, so 21:05 stays 21:05Z only because RunCli sets TZ.
TEST(FeedCliTest, FileMappedAsTheUpdateMapsIt) {
    CTempFolder folder(CTempFolder::Use::Plain);
    int code = -1;
    std::string out =
        RunCli(folder.Path(), "feed '" + (kFeeds / "rss20-escaped.xml").string() + "'", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(
        out,
        "{\"ok\":true,\"format\":\"rss\",\"title\":\"Escaped & Entities\",\"items\":["
        "{\"title\":\"It’s “quoted”\","
        "\"link\":\"http://escaped.example.com/post?id=1&ref=rss\","
        "\"description\":\"<p>Escaped <a href=\\\"http://escaped.example.com/x\\\">link</a></p>\","
        "\"pubDate\":\"Wed, 12 Apr 2006 08:00:00 GMT\",\"pubTime\":\"2006-04-12T08:00:00.000Z\"},"
        "{\"title\":\"Two titles\",\"link\":\"\",\"description\":\"&amp; stays &amp;\","
        "\"pubDate\":\"2006-04-11 21:05\",\"pubTime\":\"2006-04-11T21:05:00.000Z\"}]}\n");
}

TEST(FeedCliTest, UrlThroughTheGatewayAndFailures) {
    CTempFolder folder(CTempFolder::Use::Plain);
    CHttpTestServer server;
    CHttpTestProxy proxy;
    server.ServeFile("/feed.xml", kFeeds / "utf8-bom.xml");
    server.Serve("/missing", "gone", "text/html", 404);
    // The text stops inside the title element, so the download succeeds and parsing fails.
    server.Serve("/unreadable", "<rss><channel><title>T");
    server.Serve("/page", "<!DOCTYPE html><html><body>home</body></html>", "text/html");
    int code = -1;

    // `--gateway` sends the download through the proxy object, which records the addresses it is
    // asked for.
    std::string out = RunCli(
        folder.Path(), "feed " + server.Url("/feed.xml") + " --gateway " + proxy.Address(), code);
    EXPECT_EQ(code, 0);
    // `rfind(text, 0) == 0` is a prefix test: only the start of the output, up to the first item's
    // title, is compared.
    EXPECT_EQ(
        out.rfind("{\"ok\":true,\"format\":\"rss\",\"title\":\"BOM 订阅\",\"items\":[{\"title\":"
                  "\"带字节序标记\"",
                  0),
        0u);
    // One entry holding the full address shows that the tool went through the proxy and asked only
    // once.
    EXPECT_EQ(proxy.Targets(), std::vector<std::string>{server.Url("/feed.xml")});
    // The tool's scratch file is gone, and an update's was never touched.
    EXPECT_TRUE(fs::is_empty(folder.Path() / "LocalFeeds"));

    out = RunCli(folder.Path(), "feed " + server.Url("/missing"), code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "{\"ok\":false,\"status\":\"更新失败，请检查网络\",\"error\":\"\"}\n");

    out = RunCli(folder.Path(), "feed " + server.Url("/unreadable"), code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out.rfind("{\"ok\":false,\"status\":\"数据源错误，如果您刚刚添加Feed，请先更新!\","
                        "\"error\":\"",
                        0),
              0u);
    // The prefix above ends at the opening quote of the error, so it would also match an empty
    // reason; this check rules that out.
    EXPECT_EQ(out.find("\"error\":\"\""), std::string::npos);  // the parser's reason is given

    out = RunCli(folder.Path(), "feed " + server.Url("/page"), code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(
        out,
        "{\"ok\":false,\"status\":\"该地址不是新闻源（RSS、Atom或JSON Feed）\",\"error\":\"\","
        "\"notAFeed\":\"HTML page\"}\n");

    // Exit code 2 marks a call that cannot start, with the argument missing or the file not there.
    // The failures above, where the source was tried, give 1.
    RunCli(folder.Path(), "feed", code);
    EXPECT_EQ(code, 2);
    RunCli(folder.Path(), "feed '" + (folder.Path() / "none.xml").string() + "'", code);
    EXPECT_EQ(code, 2);
}

TEST(FeedCliTest, PubDate) {
    CTempFolder folder(CTempFolder::Use::Plain);
    int code = -1;
    // 08:00 at +0800 is midnight UTC on 1 January 1970. A file time counts 100 ns steps from 1601,
    // and 11644473600 seconds lie between the two dates, giving 116444736000000000.
    std::string out = RunCli(folder.Path(), "pubdate 'Thu, 01 Jan 1970 08:00:00 +0800'", code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out,
              "{\"dated\":true,\"fileTime\":116444736000000000,"
              "\"time\":\"1970-01-01T00:00:00.000Z\"}\n");
    out = RunCli(folder.Path(), "pubdate '2006-09-05 06:36'", code);  // local: UTC here
    EXPECT_NE(out.find("\"time\":\"2006-09-05T06:36:00.000Z\""), std::string::npos) << out;
    // No date: the time an undated item would be stored at, now.
    out = RunCli(folder.Path(), "pubdate 'soon'", code);
    EXPECT_EQ(code, 0);
    // The current time cannot be known in advance, so only the leading digit of the file time is
    // compared.
    EXPECT_EQ(out.rfind("{\"dated\":false,\"fileTime\":1", 0), 0u) << out;
    RunCli(folder.Path(), "pubdate", code);
    EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace vantrel::test
