// DownloadToFile against servers on 127.0.0.1: what each result leaves in the
// target, and that a failure never costs the previous copy.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "net/CDataConnection.h"
#include "net/DownloadToFile.h"
#include "platform/NetInterfaces.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

class DownloadToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        target = folder.Path() / "target.xml";
        WriteFileBytes(target, "OLD");
        SetTransferLimits({2000, 1000});
    }
    void TearDown() override { SetTransferLimits({}); }

    int Download(const std::string& url, bool overwrite = true, CDownloadOptions options = {}) {
        return DownloadToFile(false, Utf8ToUtf16(url), Utf8ToUtf16(target.string()), overwrite,
                              GatewayAddress(), options);
    }
    // Names in the folder besides the target: leftovers of temporary files.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            if (entry.path() != target) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    CTempFolder folder;
    CHttpTestServer server;
    fs::path target;
};

TEST_F(DownloadToFileTest, WholeBodyReplacesTheTarget) {
    // Sizes around the read buffer of 5120 bytes, and an empty body.
    for (size_t size : {size_t{0}, size_t{1}, size_t{5120}, size_t{5121}, size_t{300000}}) {
        SCOPED_TRACE(size);
        std::string body(size, 'x');
        for (size_t i = 0; i < size; ++i) {
            body[i] = static_cast<char>('a' + i % 26);
        }
        std::string path = "/body" + std::to_string(size);
        server.Serve(path, body);
        WriteFileBytes(target, "OLD");
        EXPECT_EQ(Download(server.Url(path)), 1);
        std::string got = ReadFileBytes(target);
        EXPECT_EQ(got.size(), body.size());
        EXPECT_TRUE(got == body);
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(DownloadToFileTest, FailureKeepsTheOldTargetAndLeavesNoTemporaryFile) {
    server.Serve("/missing", "<html>not found</html>", "text/html", 404);
    server.Serve("/error", "<html>oops</html>", "text/html", 500);
    server.ServeBroken("/broken", "<rss><channel><title>Cut", 4000);
    server.ServeHold("/stalled", "<rss>", std::chrono::seconds(20));
    server.Redirect("/loop", server.Url("/loop"));
    CSilentServer silent;
    struct Row {
        const char* name;
        std::string url;
    } rows[] = {
        {"404 page", server.Url("/missing")},
        {"500 page", server.Url("/error")},
        {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/feed.xml"},
        {"broken off", server.Url("/broken")},
        {"stalled after the first bytes", server.Url("/stalled")},
        {"accepts and never answers", silent.Url("/feed.xml")},
        {"endless redirects", server.Url("/loop")},
        {"not a URL", "no scheme here"},
        {"local file", "file:///etc/hostname"},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string reason;
        bool localWrite = true;
        EXPECT_EQ(Download(row.url, true, {.errorText = &reason, .localWriteFailed = &localWrite}),
                  0);
        EXPECT_EQ(ReadFileBytes(target), "OLD");
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(localWrite);  // the network's fault, not this disk's
    }
}

TEST_F(DownloadToFileTest, AnyStatusCountsWhenAsked) {
    // The connection test counts any answer: the route works.
    server.Serve("/missing", "<html>not found</html>", "text/html", 404);
    EXPECT_EQ(Download(server.Url("/missing"), true, {.acceptAnyStatus = true}), 1);
    EXPECT_EQ(ReadFileBytes(target), "<html>not found</html>");
}

TEST_F(DownloadToFileTest, ExistingTargetWithoutOverwriteIsNotFetched) {
    server.Serve("/page", "NEW");
    EXPECT_EQ(Download(server.Url("/page"), false), 1);
    EXPECT_EQ(ReadFileBytes(target), "OLD");
    EXPECT_EQ(server.RequestCount("/page"), 0);

    fs::remove(target);
    EXPECT_EQ(Download(server.Url("/page"), false), 1);
    EXPECT_EQ(ReadFileBytes(target), "NEW");
}

TEST_F(DownloadToFileTest, FollowsRedirectsAndDecodesCompressedBodies) {
    const std::string feed = "<rss><channel><title>Zipped 压缩</title></channel></rss>";
    server.ServeGzip("/feed.xml", feed);
    server.Redirect("/first", server.Url("/second"), 301);
    server.Redirect("/second", "/feed.xml", 302);
    EXPECT_EQ(Download(server.Url("/first")), 1);
    EXPECT_EQ(ReadFileBytes(target), feed);
    EXPECT_NE(server.LastHeader("/feed.xml", "accept-encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(server.LastHeader("/feed.xml", "user-agent"), kUserAgent);
}

TEST_F(DownloadToFileTest, GatewayIsUsedOnlyWhenAsked) {
    CHttpTestProxy proxy;
    server.Serve("/feed.xml", "<rss/>");
    std::u16string url = server.Url16("/feed.xml");
    std::u16string path = Utf8ToUtf16(target.string());

    EXPECT_EQ(DownloadToFile(false, url, path, true, proxy.Address16()), 1);
    EXPECT_TRUE(proxy.Targets().empty());

    WriteFileBytes(target, "OLD");
    EXPECT_EQ(DownloadToFile(true, url, path, true, proxy.Address16()), 1);
    EXPECT_EQ(ReadFileBytes(target), "<rss/>");
    ASSERT_EQ(proxy.Targets().size(), 1u);
    EXPECT_EQ(proxy.Targets()[0], server.Url("/feed.xml"));  // the absolute form
    EXPECT_EQ(server.LastHeader("/feed.xml", "user-agent"), kUserAgent);

    // A gateway that cannot be reached fails the download.
    std::u16string dead = Ascii("127.0.0.1:" + std::to_string(ClosedPort()));
    EXPECT_EQ(DownloadToFile(true, url, path, true, dead), 0);
}

TEST_F(DownloadToFileTest, TemporaryFileThatCannotBeMadeFails) {
    server.Serve("/feed.xml", "<rss/>");
    auto missingFolder = Utf8ToUtf16((folder.Path() / "no-such-folder" / "t.xml").string());
    bool localWrite = false;
    EXPECT_EQ(DownloadToFile(false, server.Url16("/feed.xml"), missingFolder, true, u"",
                             {.localWriteFailed = &localWrite}),
              0);
    EXPECT_EQ(server.RequestCount("/feed.xml"), 0);
    EXPECT_TRUE(localWrite);
}

TEST_F(DownloadToFileTest, ChunkThatCannotBeWrittenFails) {
    // Files of this process may not grow beyond 4096 bytes for this test.
    server.Serve("/big", std::string(100000, 'b'));
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool localWrite = false;
    int result = Download(server.Url("/big"), true, {.localWriteFailed = &localWrite});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(localWrite);
    EXPECT_EQ(ReadFileBytes(target), "OLD");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DownloadToFileTest, StopEndsATransferInProgress) {
    // The server would hold the transfer for 30 s and the stall limit is
    // longer still: only the stop request can end it early.
    SetTransferLimits({2000, 60000});
    server.ServeHold("/held", "<rss><channel>", std::chrono::seconds(30));
    std::atomic<bool> stop = false;
    bool arrived = false;
    std::thread stopper([&] {
        // Raised once the request is at the server: the transfer is under
        // way, not yet to begin. Raised in any case after the wait, so the
        // test ends either way.
        arrived = server.WaitForRequest("/held");
        stop = true;
    });
    auto start = std::chrono::steady_clock::now();
    int result = Download(server.Url("/held"), true, {.stopFlag = &stop});
    auto elapsed = std::chrono::steady_clock::now() - start;
    stopper.join();

    EXPECT_TRUE(arrived) << "the request never reached the server";
    EXPECT_EQ(result, 0);
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_EQ(ReadFileBytes(target), "OLD");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DownloadToFileTest, ConcurrentDownloadsToOneTargetNeverMix) {
    // Each call has a temporary file of its own: the target ends up holding
    // one whole body, never a mixture.
    std::string a(40000, 'a'), b(40000, 'b');
    server.ServeSlow("/a", a, 8000, std::chrono::milliseconds(20));
    server.ServeSlow("/b", b, 8000, std::chrono::milliseconds(20));
    int resultA = 0;
    std::thread other([&] { resultA = Download(server.Url("/a")); });
    int resultB = Download(server.Url("/b"));
    other.join();
    EXPECT_EQ(resultA, 1);
    EXPECT_EQ(resultB, 1);
    std::string got = ReadFileBytes(target);
    EXPECT_TRUE(got == a || got == b) << got.size() << " bytes";
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(DownloadToFileTest, DownloadsLeaveThroughTheConnectedInterface) {
    // Simulated interfaces: the loopback shown as a network, and a name the
    // machine does not have.
    SetNetInterfaceSource([] {
        return std::vector<CNetInterface>{{"lo", true, true, false},
                                          {"vantrel-none0", true, true, false}};
    });
    server.Serve("/feed.xml", "<rss/>");
    {
        CDataConnection connection;
        connection.SetDestination(1);
        ASSERT_EQ(connection.Connect(), kConnectOk);
        EXPECT_EQ(Download(server.Url("/feed.xml")), 1);

        connection.SetDestination(2);
        ASSERT_EQ(connection.Connect(), kConnectOk);
        WriteFileBytes(target, "OLD");
        EXPECT_EQ(Download(server.Url("/feed.xml")), 0);
        EXPECT_EQ(ReadFileBytes(target), "OLD");
    }
    // Released: the system's routing again.
    EXPECT_EQ(Download(server.Url("/feed.xml")), 1);
    SetNetInterfaceSource({});
}

}  // namespace
}  // namespace vantrel::test
