// Channel refresh against a local server: the feed shapes the web serves,
// the failure reports, the scratch files and the offline pages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/Messages.h"
#include "base/Strings.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/OfflinePages.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// The folder of the sample feeds comes from the build as a macro, so the tests do not depend on
// the working directory.
const fs::path kFeeds = fs::path(VANTREL_TEST_DATA) / "feeds";

// Records the sounds and pauses instead of making them.
class CRecordingHost : public CHost {
public:
    void PlayFailureSound() override { ++sounds; }
    void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
    int sounds = 0;
    std::vector<int> pauses;
};

class CRecordingWindow : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override { texts.push_back(text); }
    // A code other than PROGRESS_STEP fails the running test at once, so the steps can be kept as
    // bare amounts.
    void SendProgress(int code, int64_t amount) override {
        EXPECT_EQ(code, PROGRESS_STEP);
        steps.push_back(amount);
    }
    std::vector<std::u16string> texts;
    std::vector<int64_t> steps;
};

// Fields are compared exactly, so an empty string states that the feed gives no such value. Dates
// are expected as the feed wrote them, not converted.
struct ExpectedItem {
    std::u16string title, link, description, pubDate;
};
struct ExpectedFeed {
    const char* file;
    std::u16string title;
    std::vector<ExpectedItem> items;
};

// Stands on its own because the redirect test needs it too, and before the table below because
// that copies it during initialisation, which runs in order of definition.
const ExpectedFeed kRss20Cdata = {"rss20-cdata.xml",
                                  u"科技日报 Tech Daily",
                                  // The whole text of content:encoded stands in for the teaser, and
                                  // the markup a title's CDATA holds is not shown.
                                  {{u"新手机发布 & 评测", u"http://tech.example.cn/2006/09/phone/",
                                    u"<p>全文</p>", u"Tue, 05 Sep 2006 06:36:04 +0800"},
                                   {u"A title", u"http://tech.example.cn/2006/09/cdata/",
                                    u"<img src=\"http://tech.example.cn/a.png\"/> Picture & text",
                                    u"Mon, 04 Sep 2006 22:10:00 +0800"}}};

// One row for each shape of feed: different RSS versions, escaped markup, a byte order mark, a
// Chinese charset and Atom. The file name also serves as the path on the test server.
const ExpectedFeed kFeedsServed[] = {
    {"rss091.xml",
     u"The Weekly",
     {{u"First story", u"http://weekly.example.org/1.html", u"The first story of the week.", u""},
      {u"Second story", u"http://weekly.example.org/2.html", u"", u""}}},
    {"rss10.xml",
     u"Journal 1.0",
     {{u"Alpha", u"http://journal.example.net/a", u"", u"2006-09-05T06:36:00+08:00"},
      {u"Beta", u"http://journal.example.net/b", u"Second entry", u""},
      {u"Gamma", u"http://journal.example.net/c", u"", u""}}},
    kRss20Cdata,
    {"rss20-escaped.xml",
     u"Escaped & Entities",
     // The title is text: the escaped "<here>" is markup and goes.
     {{u"It’s “quoted”", u"http://escaped.example.com/post?id=1&ref=rss",
       u"<p>Escaped <a href=\"http://escaped.example.com/x\">link</a></p>",
       u"Wed, 12 Apr 2006 08:00:00 GMT"},
      {u"Two titles", u"", u"&amp; stays &amp;", u"2006-04-11 21:05"}}},
    {"utf8-bom.xml", u"BOM 订阅", {{u"带字节序标记", u"http://bom.example.com/1", u"", u""}}},
    {"gb2312.xml",
     u"新浪新闻中心",
     {{u"北京今日天气晴朗", u"http://news.example.com.cn/c/2006-09-05/1.shtml",
       u"今天北京天气晴朗，气温二十五度。", u"2006-09-05 06:36"},
      {u"上海举办展览会", u"http://news.example.com.cn/c/2006-09-05/2.shtml", u"展览会将持续一周。",
       u"2006-09-04 18:00"}}},
    {"not-rss.xml", u"An Atom feed", {{u"E", u"", u"", u""}}},
};

void ExpectFeed(const CChannel& channel, const ExpectedFeed& expected,
                const std::u16string& storeName) {
    // Texts are compared as UTF-8, so a mismatch is printed in a readable form.
    EXPECT_EQ(Utf16ToUtf8(channel.title), Utf16ToUtf8(expected.title));
    // Stops here if the counts differ, since the loop indexes both lists by the same position.
    ASSERT_EQ(channel.items.size(), expected.items.size());
    for (size_t i = 0; i < expected.items.size(); ++i) {
        SCOPED_TRACE(i);
        const CNewsItem& item = channel.items[i];
        EXPECT_EQ(Utf16ToUtf8(item.title), Utf16ToUtf8(expected.items[i].title));
        EXPECT_EQ(Utf16ToUtf8(item.link), Utf16ToUtf8(expected.items[i].link));
        EXPECT_EQ(Utf16ToUtf8(item.description), Utf16ToUtf8(expected.items[i].description));
        EXPECT_EQ(Utf16ToUtf8(item.pubDate), Utf16ToUtf8(expected.items[i].pubDate));
        // Items fresh from a feed already know their store but have no state and are not marked as
        // loaded; those values come with reading from the database.
        EXPECT_EQ(item.storeName, storeName);
        EXPECT_FALSE(item.loaded);
        EXPECT_EQ(item.readState, ReadState::None);
    }
}

class ChannelRefreshTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHost(&host);
        // Short limits let the server that does not answer fail quickly instead of holding up the
        // run.
        SetTransferLimits({2000, 1000});
    }
    // Host and limits are global settings. The host pointer would outlive the fixture it points
    // into, and the short limits would reach later tests.
    void TearDown() override {
        SetHost(nullptr);
        SetTransferLimits({});
    }
    // Connects the fixture's window and refreshes under the fixed store name 77.xml, which the
    // item checks expect. The window's records add up over several calls unless a test clears
    // them.
    bool Refresh(CChannel& channel, const std::string& path, bool useGateway = false) {
        channel.SetNotifyWindow(&window);
        return channel.Refresh(server.Url16(path), u"77.xml", useGateway);
    }

    CTempFolder folder;
    CHttpTestServer server;
    CRecordingHost host;
    CRecordingWindow window;
};

TEST_F(ChannelRefreshTest, FeedShapesMapToTitleAndItems) {
    for (const auto& feed : kFeedsServed) {
        SCOPED_TRACE(feed.file);
        server.ServeFile(std::string("/") + feed.file, kFeeds / feed.file);
        // A new channel for each feed, so nothing can be left over from the one before.
        CChannel channel;
        EXPECT_TRUE(Refresh(channel, std::string("/") + feed.file));
        EXPECT_TRUE(channel.downloaded);
        ExpectFeed(channel, feed, u"77.xml");
    }
    // Checked after the loop: not one of the feeds led to a status text or a pause.
    EXPECT_TRUE(window.texts.empty());
    EXPECT_TRUE(host.pauses.empty());
}

TEST_F(ChannelRefreshTest, CompressedRedirectedAndThroughTheGateway) {
    CHttpTestProxy proxy;
    SetGatewayAddress(proxy.Address16());
    server.ServeGzip("/feed.xml", ReadFileBytes(kFeeds / kRss20Cdata.file));
    // The first redirect names a full address and the second a bare path, so both forms have to be
    // followed before the compressed feed is reached.
    server.Redirect("/old", server.Url("/moved"), 301);
    server.Redirect("/moved", "/feed.xml");
    // The direct round comes first and must not touch the proxy.
    for (bool gateway : {false, true}) {
        SCOPED_TRACE(gateway);
        CChannel channel;
        EXPECT_TRUE(Refresh(channel, "/old", gateway));
        ExpectFeed(channel, kRss20Cdata, u"77.xml");
    }
    // Three requests, /old, /moved and /feed.xml, all from the second round. More would mean that
    // the direct round went through the proxy as well.
    EXPECT_EQ(proxy.Targets().size(), 3u);  // the gateway saw every request
}

// Failures fall into two groups. A transfer that fails gives a sound and a pause of 1000 and
// leaves downloaded false; a document that arrives but is of no use gives no sound, a pause of
// 3000 and downloaded true.
TEST_F(ChannelRefreshTest, FailureTable) {
    server.Serve("/missing", "<html><body>Not found</body></html>", "text/html", 404);
    // The part that arrives is the start of a good feed. It still counts as a failed download and
    // is not read as a damaged document.
    server.ServeBroken("/cut", ReadFileBytes(kFeeds / "rss10.xml").substr(0, 600), 669);
    server.Serve("/page", "<!DOCTYPE html><html><head><title>Home</title></head></html>",
                 "text/html");
    server.Serve("/empty", "");
    // The length is given because the bytes contain zeros; taken as a C string, the body would end
    // after seven bytes.
    server.Serve("/picture", std::string("GIF89a\x01\x00\x01\x00\x00\x00", 12), "image/gif");
    server.Serve("/not-a-feed", "<opml version=\"2.0\"><body/></opml>", "text/xml");
    // The root marks it as a feed, but not even the title is complete, so there is nothing to
    // show. This is the line between a damaged feed that is still used and a data source error.
    server.Serve("/nothing-readable", "<rss><channel><title>T");
    // Damaged UTF-8 is never read again as GB18030 to find something in it.
    server.Serve("/damaged-bytes", "<rss><channel><title>\xff\xfe</title><item><title>A");
    CSilentServer silent;
    // The texts are held in variables because the rows refer to them instead of copying, and the
    // check of errorText tells the rows apart by address.
    const std::u16string downloadFailed = LoadString(IDS_UPDATE_FAILED);
    const std::u16string dataSourceError = LoadString(IDS_DATA_SOURCE_ERROR);
    const std::u16string notAFeed = LoadString(IDS_NOT_A_FEED);
    struct Row {
        const char* name;
        std::u16string url;
        const std::u16string& status;
        int sounds;
        int pause;
    } rows[] = {
        {"404 page", server.Url16("/missing"), downloadFailed, 1, 1000},
        {"cut off", server.Url16("/cut"), downloadFailed, 1, 1000},
        {"never answers", Utf8ToUtf16(silent.Url("/feed.xml")), downloadFailed, 1, 1000},
        {"refused", Ascii("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"), downloadFailed,
         1, 1000},
        {"web page", server.Url16("/page"), notAFeed, 0, 3000},
        {"empty body", server.Url16("/empty"), notAFeed, 0, 3000},
        {"picture", server.Url16("/picture"), notAFeed, 0, 3000},
        {"XML that is no feed", server.Url16("/not-a-feed"), notAFeed, 0, 3000},
        {"nothing readable", server.Url16("/nothing-readable"), dataSourceError, 0, 3000},
        {"damaged bytes", server.Url16("/damaged-bytes"), dataSourceError, 0, 3000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the counts in place. The object stays the same, so the registration made in SetUp
        // still holds.
        host = {};
        window.texts.clear();
        CChannel channel;
        channel.SetNotifyWindow(&window);
        // Old content is put in first, to show that a failed refresh leaves title and items as
        // they were.
        channel.title = u"Old";
        channel.items.resize(1);
        // Called directly and not through the fixture's helper, because some rows point to
        // addresses outside the test server.
        EXPECT_FALSE(channel.Refresh(row.url, u"77.xml", false));
        EXPECT_EQ(window.texts, std::vector<std::u16string>{row.status});
        EXPECT_EQ(host.sounds, row.sounds);
        EXPECT_EQ(host.pauses, std::vector<int>{row.pause});
        EXPECT_EQ(channel.title, u"Old");
        EXPECT_EQ(channel.items.size(), 1u);
        EXPECT_EQ(channel.downloaded, row.sounds == 0);  // parse failures come after a download
        // Compares addresses, not texts. It works because status is a reference; with a copy in
        // the row the condition would be false for every row.
        if (&row.status == &dataSourceError) {
            EXPECT_FALSE(channel.errorText.empty());
        }
    }
    // Without a window the failure is still paused over, just not shown.
    host = {};
    CChannel quiet;
    EXPECT_FALSE(quiet.Refresh(server.Url16("/missing"), u"77.xml", false));
    EXPECT_EQ(host.pauses, std::vector<int>{1000});
}

// A complete answer whose document is damaged gives its title and every item
// that was complete; the status says the rest was lost.
TEST_F(ChannelRefreshTest, DamagedFeedsGiveWhatCanBeRead) {
    server.ServeFile("/two-roots", kFeeds / "two-roots.xml");
    server.Serve("/stray-end-tag", "<rss><channel><title>T</title></b></channel></rss>");
    server.Serve("/unended",
                 "<rss><channel><title>T</title><item><title>Whole</title></item></rss>");
    server.Serve("/cut-in-item",
                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>T</title>"
                 "<entry><title>Whole</title></entry><entry><title>Ha");
    // The items each document must still yield. In /unended the item is closed and just the
    // channel's end is missing; in /cut-in-item the second entry breaks off at "Ha" and is
    // dropped.
    struct Row {
        const char* path;
        std::vector<std::u16string> items;
    } rows[] = {
        {"/two-roots", {}},
        {"/stray-end-tag", {}},
        {"/unended", {u"Whole"}},
        {"/cut-in-item", {u"Whole"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        host = {};
        window.texts.clear();
        CChannel channel;
        // Damage does not make the refresh fail: it returns true and reports through the damaged
        // flag, the damage text and one status.
        EXPECT_TRUE(Refresh(channel, row.path));
        EXPECT_TRUE(channel.damaged);
        EXPECT_FALSE(channel.damage.empty());
        EXPECT_EQ(channel.title, u"T");
        std::vector<std::u16string> titles;
        for (const CNewsItem& item : channel.items) {
            titles.push_back(item.title);
        }
        EXPECT_EQ(titles, row.items);
        EXPECT_EQ(window.texts, std::vector<std::u16string>{LoadString(IDS_FEED_DAMAGED)});
        EXPECT_EQ(host.sounds, 0);
    }
}

// The charset of the HTTP answer reads a document that declares none, and
// relative addresses resolve against the address the feed came from after
// its redirects.
TEST_F(ChannelRefreshTest, AnswerCharsetAndAddressAfterRedirects) {
    const std::string gbk =
        "<rss><channel><title>\xd0\xc2\xc0\xcb</title><item>"
        "<title>\xb9\xfa\xc4\xda</title><link>a/1.html</link>"
        "<description>&lt;img src=\"p.png\"&gt;</description></item>"
        "</channel></rss>";
    // The charset stands in the header alone; the document has no declaration, so its bytes could
    // not be read correctly without it.
    server.Serve("/news/feed.xml", gbk, "application/rss+xml; charset=GBK");
    server.Redirect("/old-feed", "/news/feed.xml", 301);
    CChannel channel;
    ASSERT_TRUE(Refresh(channel, "/old-feed"));
    EXPECT_EQ(channel.title, u"新浪");
    ASSERT_EQ(channel.items.size(), 1u);
    EXPECT_EQ(channel.items[0].title, u"国内");
    // Resolved against /news/feed.xml, where the redirect ended. Against /old-feed the result
    // would have been /a/1.html.
    EXPECT_EQ(channel.items[0].link, server.Url16("/news/a/1.html"));
    // The written form is kept beside the resolved one, since items stored earlier may be known by
    // it.
    EXPECT_EQ(channel.items[0].linkAsWritten, u"a/1.html");
    // Addresses inside the description are resolved against the same base as the link.
    EXPECT_EQ(channel.items[0].description, u"<img src=\"" + server.Url16("/news/p.png") + u"\">");
}

TEST_F(ChannelRefreshTest, StopEndsTheDownloadWithoutAFailureReport) {
    // The second limit is raised far above the fixture's, so that the stop flag and not a time
    // limit ends the held request.
    SetTransferLimits({2000, 60000});
    server.ServeHold("/held", "<rss><channel>", std::chrono::seconds(30));
    // Atomic because one thread sets it while the download on the other reads it. The plain
    // arrived is read after the join, which orders the two.
    std::atomic<bool> stop = false;
    bool arrived = false;
    std::thread stopper([&] {
        // Raised once the request is at the server (in any case after the
        // wait, so the test ends either way).
        arrived = server.WaitForRequest("/held");
        stop = true;
    });
    auto start = std::chrono::steady_clock::now();
    CChannel channel;
    // The flag has to be known before the refresh starts, as the call does not return while the
    // server holds the answer.
    channel.SetStopFlag(&stop);
    EXPECT_FALSE(Refresh(channel, "/held"));
    auto elapsed = std::chrono::steady_clock::now() - start;
    // Must come before arrived is read and before the locals the thread uses go away. A thread
    // destroyed while still joinable ends the program, so no check above may leave the test early.
    stopper.join();
    EXPECT_TRUE(arrived) << "the request never reached the server";
    EXPECT_LT(elapsed, std::chrono::seconds(20));  // the server would hold it for 30 s
    // The refresh returned false as for a failure, yet a stop shows no status and causes no pause.
    EXPECT_TRUE(window.texts.empty());
    EXPECT_TRUE(host.pauses.empty());
}

TEST_F(ChannelRefreshTest, UpdateAndTitleFetchUseTheirOwnScratchFiles) {
    // The update's feed arrives slowly while a title fetch runs to its end:
    // neither may parse the other's document.
    std::string slowFeed = ReadFileBytes(kFeeds / "rss10.xml");
    server.ServeSlow("/update", slowFeed, 300, std::chrono::milliseconds(20));
    server.ServeFile("/title", kFeeds / "rss091.xml");
    // The folder is not there yet, so the refreshes have to create it. The check stands before the
    // thread starts, so leaving here leaves no thread running.
    ASSERT_FALSE(fs::exists(folder.Path() / "LocalFeeds"));

    CChannel update;
    bool updated = false;
    std::thread worker([&] { updated = update.Refresh(server.Url16("/update"), u"1.xml", false); });
    // This constructor does the whole fetch itself, on this thread, while the worker's download is
    // still arriving.
    CChannel titleFetch(server.Url16("/title"), u"temp.xml", false);
    worker.join();

    EXPECT_TRUE(updated);
    EXPECT_EQ(update.title, u"Journal 1.0");
    EXPECT_EQ(titleFetch.title, u"The Weekly");
    // The title fetch was given the name temp.xml, the same as the update's scratch file, and
    // still must not write there: the file holds the update's feed.
    EXPECT_EQ(ReadFileBytes(folder.Path() / "LocalFeeds" / "temp.xml"), slowFeed);
    EXPECT_EQ(ToPath(UpdateScratchFile()), folder.Path() / "LocalFeeds" / "temp.xml");
}

TEST_F(ChannelRefreshTest, OfflinePagesAdvanceTheProgressPerItem) {
    // Built at run time because the links need the address of the running server.
    server.Serve("/feed.xml",
                 "<rss><channel><title>P</title>"
                 "<item><title>One</title><link>" +
                     server.Url("/1") +
                     "</link></item>"
                     "<item><title>Two: B</title><link>" +
                     server.Url("/2") +
                     "</link></item>"
                     "<item><title>Three</title><link>" +
                     server.Url("/gone") +
                     "</link></item>"
                     "</channel></rss>");
    server.Serve("/1", "page one", "text/html");
    server.Serve("/2", "page two", "text/html");
    server.Serve("/gone", "no", "text/html", 404);

    CChannel channel;
    // Saving pages works on the items and the downloaded flag this call leaves in the channel.
    ASSERT_TRUE(Refresh(channel, "/feed.xml"));
    channel.SaveOfflinePages(&window);
    // Each item's share is 100 / 3, cut to 33, so the sum is 99. The page that answers 404 moves
    // the progress as well.
    EXPECT_EQ(window.steps, (std::vector<int64_t>{33, 33, 33}));
    // The title holds a colon, so the file is looked up through OfflinePagePath instead of a name
    // spelled out here.
    EXPECT_EQ(ReadFileBytes(ToPath(OfflinePagePath(u"77.xml", u"Two: B"))), "page two");
    EXPECT_TRUE(fs::exists(folder.Path() / "OfflinePages" / "77.xml" / "One.htm"));
    // The body of an error answer is not saved as if it were the page.
    EXPECT_FALSE(FileExists(OfflinePagePath(u"77.xml", u"Three")));

    // A second update transfers nothing already saved, and still advances.
    window.steps.clear();
    channel.SaveOfflinePages(&window);
    EXPECT_EQ(window.steps.size(), 3u);
    // Still one request each after two rounds: a page already on disk is not fetched again.
    EXPECT_EQ(server.RequestCount("/1"), 1);
    EXPECT_EQ(server.RequestCount("/2"), 1);
}

TEST_F(ChannelRefreshTest, OfflinePagesNeedADownloadAndItems) {
    server.Serve("/1", "page one", "text/html");
    CChannel notDownloaded;  // a failed refresh leaves downloaded false
    // The item has a link that would work, so the missing download is the one thing that can hold
    // the saving back.
    notDownloaded.items.resize(1);
    notDownloaded.items[0].link = server.Url16("/1");
    notDownloaded.SaveOfflinePages(&window);

    server.Serve("/empty-feed.xml", "<rss><channel><title>E</title></channel></rss>");
    // The opposite case: downloaded, but without items, so there is nothing to divide the progress
    // by.
    CChannel empty;
    ASSERT_TRUE(Refresh(empty, "/empty-feed.xml"));
    empty.SaveOfflinePages(&window);

    // Both channels reported to the same window, so an empty list covers the two cases at once.
    EXPECT_TRUE(window.steps.empty());
    EXPECT_EQ(server.RequestCount("/1"), 0);
}

}  // namespace
}  // namespace vantrel::test
