// CHttpPool against servers on 127.0.0.1: the limits it keeps, the answers it
// reports, and that no request holds back another's completion.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/CHttpPool.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the callbacks saw, by request name, and the order they came in.
struct CSeen {
    std::vector<std::string> order;
    std::map<std::string, CFetchResult> results;
    std::map<std::string, std::string> bodies;

    // A name that was never reported gets a default result here instead of an error. Tests that
    // depend on every request having finished therefore check the size of results or order before
    // they look at single entries.
    const CFetchResult& operator[](const std::string& name) { return results[name]; }
};

// Builds a request whose callbacks write into seen under the given name. They hold seen by
// reference, so it must be alive whenever the pool calls them, while the name is copied because
// callers pass temporaries.
CFetchRequest ToSink(const std::string& url, const std::string& name, CSeen& seen) {
    CFetchRequest request;
    request.url = url;
    request.sink = [&seen, name](const char* data, size_t size) {
        // The entry in bodies is created by the first piece delivered. A count of 0 for a name
        // therefore proves that its sink was never called, which is more than an empty body would
        // show.
        seen.bodies[name].append(data, size);
        // True lets the transfer go on. A sink that returns false ends it as WriteFailed, as the
        // refusing request in BadRequestsFailWithoutTraffic shows.
        return true;
    };
    request.done = [&seen, name](const CFetchResult& result) {
        seen.order.push_back(name);
        seen.results[name] = result;
    };
    return request;
}

// Limits short enough for tests; a test lengthens what it needs.
CHttpPoolOptions TestOptions() {
    CHttpPoolOptions options;
    options.connectTimeoutMs = 5000;
    options.stallTimeoutMs = 5000;
    options.totalTimeoutMs = 20000;
    return options;
}

// The process's peak resident size in kB, from the point of the last
// ResetPeakMemory; 0 when the system does not tell.
long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A find from the end limited to position 0 is a test for a prefix. The number starts
        // after the six characters of the label; stol skips the blanks before it and stops at the
        // unit behind it.
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return 0;
}

// On Linux, writing 5 to clear_refs sets the peak back to the current resident size, so a later
// reading shows only what was needed since. The temporary stream is flushed and closed at the end
// of the statement, before the caller takes its first reading.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

TEST(HttpPool, ReportsTheAnswerAndSendsTheCallersHeaders) {
    CHttpTestServer server;
    const std::string feed = "<rss><channel><title>压缩</title></channel></rss>";
    server.ServeConditional("/feed.xml", feed, "\"v1\"", "Wed, 21 Oct 2015 07:28:00 GMT");
    server.ServeGzip("/zipped.xml", feed);
    CHttpPool pool(TestOptions());
    CSeen seen;
    CFetchRequest request = ToSink(server.Url("/feed.xml"), "plain", seen);
    request.userAgent = "VantrelTest/1";
    request.accept = "application/rss+xml, */*;q=0.5";
    pool.Add(request);
    pool.Add(ToSink(server.Url("/zipped.xml"), "zipped", seen));
    pool.Run();

    const CFetchResult& plain = seen["plain"];
    EXPECT_EQ(plain.outcome, FetchOutcome::Complete);
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(seen.bodies["plain"], feed);
    // Both sides count bytes of UTF-8, not characters; the two Chinese characters in the title
    // take three bytes each.
    EXPECT_EQ(plain.bodyBytes, feed.size());
    EXPECT_EQ(plain.etag, "\"v1\"");
    EXPECT_EQ(plain.lastModified, "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_EQ(plain.contentType, "application/rss+xml");
    EXPECT_EQ(plain.effectiveUrl, server.Url("/feed.xml"));
    EXPECT_TRUE(plain.redirects.empty());
    EXPECT_TRUE(plain.permanentUrl.empty());
    EXPECT_FALSE(plain.retryAfter);
    EXPECT_EQ(server.LastHeader("/feed.xml", "user-agent"), "VantrelTest/1");
    EXPECT_EQ(server.LastHeader("/feed.xml", "accept"), "application/rss+xml, */*;q=0.5");
    // LastHeader gives an empty string for a header that was not sent, so this shows that a
    // request without a stored ETag asks unconditionally.
    EXPECT_EQ(server.LastHeader("/feed.xml", "if-none-match"), "");

    EXPECT_EQ(seen["zipped"].outcome, FetchOutcome::Complete);
    // The sink must receive the inflated text, not the gzip bytes that went over the wire.
    EXPECT_EQ(seen.bodies["zipped"], feed);
    EXPECT_NE(server.LastHeader("/zipped.xml", "accept-encoding").find("gzip"), std::string::npos);
    EXPECT_EQ(pool.Pending(), 0u);
}

struct ConditionalCase {
    const char* name;
    std::string ifNoneMatch;
    std::string ifModifiedSince;
    FetchOutcome outcome;
};

// ServeConditional looks at the date only when no If-None-Match came. In the fourth row the old
// ETag \"v1\" is compared with \"v2\" and fails, so the whole body is sent although the date would
// have matched.
TEST(HttpPool, ConditionalRequestsGetNotModified) {
    CHttpTestServer server;
    const std::string stamp = "Wed, 21 Oct 2015 07:28:00 GMT";
    server.ServeConditional("/feed.xml", "<rss/>", "\"v2\"", stamp);
    const ConditionalCase cases[] = {
        {"stored ETag", "\"v2\"", "", FetchOutcome::NotModified},
        {"stored Last-Modified", "", stamp, FetchOutcome::NotModified},
        {"both", "\"v2\"", stamp, FetchOutcome::NotModified},
        {"an old ETag wins over a current date", "\"v1\"", stamp, FetchOutcome::Complete},
        {"an ETag that would break the request is not sent", "\"v2\"\r\nX-Evil: 1", "",
         FetchOutcome::Complete},
    };
    for (const ConditionalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own pool and record, so the check that no body arrived cannot be
        // confused by an earlier row. The server is shared, and its headers are those of the
        // latest request.
        CHttpPool pool(TestOptions());
        CSeen seen;
        CFetchRequest request = ToSink(server.Url("/feed.xml"), "feed", seen);
        request.ifNoneMatch = c.ifNoneMatch;
        request.ifModifiedSince = c.ifModifiedSince;
        pool.Add(request);
        pool.Run();
        const CFetchResult& result = seen["feed"];
        EXPECT_EQ(result.outcome, c.outcome);
        if (c.outcome == FetchOutcome::NotModified) {
            EXPECT_EQ(result.status, 304);
            EXPECT_EQ(result.bodyBytes, 0u);
            // The sink must not be called at all for a 304, not even with zero bytes.
            EXPECT_EQ(seen.bodies.count("feed"), 0u);
            EXPECT_EQ(result.etag, "\"v2\"");  // a 304 carries the validators too
        } else {
            EXPECT_EQ(seen.bodies["feed"], "<rss/>");
        }
        // A line break inside the stored ETag would end that header and start one named X-Evil, so
        // finding it at the server would mean the value had been passed on raw.
        EXPECT_EQ(server.LastHeader("/feed.xml", "x-evil"), "");
    }
    // What the server was sent for the last plain case.
    EXPECT_EQ(server.LastHeader("/feed.xml", "if-none-match"), "");
}

TEST(HttpPool, ErrorStatusesAndRetryAfter) {
    CHttpTestServer server;
    server.Serve("/gone", "<html>gone</html>", "text/html", 410);
    server.ServeWithHeaders("/busy", 429, "<html>slow down</html>", {{"Retry-After", "120"}});
    server.ServeWithHeaders("/down", 503, "", {{"Retry-After", "Fri, 31 Dec 1999 23:59:59 GMT"}});
    server.ServeWithHeaders("/far", 503, "", {{"Retry-After", "604800"}});
    server.ServeWithHeaders("/notfound", 404, "", {{"Retry-After", "120"}});
    server.ServeWithHeaders("/garbled", 429, "", {{"Retry-After", "later"}});
    CHttpPool pool(TestOptions());
    CSeen seen;
    // The path doubles as the name of the request, so results, bodies and server addresses share
    // the same keys below.
    for (const char* path : {"/gone", "/busy", "/down", "/far", "/notfound", "/garbled"}) {
        pool.Add(ToSink(server.Url(path), path, seen));
    }
    // The pool reads the clock somewhere between these two moments. A wait of 120 seconds must
    // therefore end between before + 120 s and after + 120 s, which bounds the result without
    // assuming how long the run takes.
    const auto before = std::chrono::system_clock::now();
    pool.Run();
    const auto after = std::chrono::system_clock::now();

    for (const auto& [path, result] : seen.results) {
        SCOPED_TRACE(path);
        EXPECT_EQ(result.outcome, FetchOutcome::HttpError);
        EXPECT_EQ(seen.bodies.count(path), 0u);  // an error page is never the body
    }
    EXPECT_EQ(seen["/gone"].status, 410);
    EXPECT_FALSE(seen["/gone"].retryAfter);
    ASSERT_TRUE(seen["/busy"].retryAfter);
    EXPECT_GE(*seen["/busy"].retryAfter, before + 120s);
    EXPECT_LE(*seen["/busy"].retryAfter, after + 120s);
    ASSERT_TRUE(seen["/down"].retryAfter);  // a date long past: at once
    EXPECT_GE(*seen["/down"].retryAfter, before);
    EXPECT_LE(*seen["/down"].retryAfter, after);
    ASSERT_TRUE(seen["/far"].retryAfter);  // a week: capped at a day
    EXPECT_LE(*seen["/far"].retryAfter, after + 24h);
    EXPECT_GE(*seen["/far"].retryAfter, before + 24h);
    EXPECT_FALSE(seen["/notfound"].retryAfter);  // only for 429 and 503
    EXPECT_FALSE(seen["/garbled"].retryAfter);
}

TEST(HttpPool, FollowsRedirectsAndReportsTheChain) {
    CHttpTestServer server;
    CHttpTestServer other;  // another server, reached by an absolute Location
    other.Serve("/feed.xml", "<rss/>");
    server.Redirect("/a", "/b", 301);
    server.Redirect("/b", "../c?x=1", 308);  // relative, resolved against /b
    // The query is not part of the path the server matches, so a request for /c?x=1 reaches this
    // handler.
    server.Redirect("/c", other.Url("/d"), 302);
    other.Redirect("/d", "/feed.xml", 301);
    server.Redirect("/loop", "/loop", 301);
    server.Redirect("/away", "ftp://127.0.0.1/feed.xml", 301);
    CHttpPool pool(TestOptions());
    CSeen seen;
    pool.Add(ToSink(server.Url("/a"), "chain", seen));
    pool.Add(ToSink(server.Url("/loop"), "loop", seen));
    pool.Add(ToSink(server.Url("/away"), "away", seen));
    pool.Run();

    // The chain runs /a, /b, /c?x=1 on the first server, then /d and /feed.xml on the other. Each
    // recorded target must be absolute, even where the Location was relative.
    const CFetchResult& chain = seen["chain"];
    EXPECT_EQ(chain.outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen.bodies["chain"], "<rss/>");
    EXPECT_EQ(chain.effectiveUrl, other.Url("/feed.xml"));
    ASSERT_EQ(chain.redirects.size(), 4u);
    EXPECT_EQ(chain.redirects[0].status, 301);
    EXPECT_EQ(chain.redirects[0].target, server.Url("/b"));
    EXPECT_EQ(chain.redirects[1].status, 308);
    EXPECT_EQ(chain.redirects[1].target, server.Url("/c?x=1"));
    EXPECT_EQ(chain.redirects[2].status, 302);
    EXPECT_EQ(chain.redirects[2].target, other.Url("/d"));
    EXPECT_EQ(chain.redirects[3].status, 301);
    EXPECT_EQ(chain.redirects[3].target, other.Url("/feed.xml"));
    // Moved for good only as far as the first temporary hop.
    EXPECT_EQ(chain.permanentUrl, server.Url("/c?x=1"));

    EXPECT_EQ(seen["loop"].outcome, FetchOutcome::Failed);
    // Ten redirects are followed and recorded. With the original request that makes eleven
    // requests at the server, and the eleventh answer, again a redirect, ends the transfer as
    // failed.
    EXPECT_EQ(seen["loop"].redirects.size(), 10u);
    EXPECT_EQ(server.RequestCount("/loop"), 11);
    EXPECT_EQ(seen["away"].outcome, FetchOutcome::Failed);
    // The hop to the ftp address is recorded although the transfer fails on it, so the caller can
    // see where the server pointed.
    EXPECT_EQ(seen["away"].redirects.size(), 1u);
}

TEST(HttpPool, NeverMoreTransfersAtOnceThanAllowed) {
    CHttpTestServer server;
    for (int i = 0; i < 10; ++i) {
        server.ServeDelayed("/feed" + std::to_string(i), "<rss/>", 400ms);
    }
    CHttpPoolOptions options = TestOptions();
    options.maxTransfers = 3;
    // The limit per host is set to the number of requests, so that only maxTransfers can hold them
    // back.
    options.maxPerHost = 10;
    CHttpPool pool(options);
    CSeen seen;
    for (int i = 0; i < 10; ++i) {
        pool.Add(ToSink(server.Url("/feed" + std::to_string(i)), std::to_string(i), seen));
    }
    pool.Run();
    ASSERT_EQ(seen.results.size(), 10u);
    for (const auto& [name, result] : seen.results) {
        EXPECT_EQ(result.outcome, FetchOutcome::Complete) << name;
    }
    // The server counts handlers that are inside their delay. Holding each for 400 ms makes
    // transfers overlap long enough for a fourth one to be noticed.
    EXPECT_LE(server.MaxInFlight(), 3);
    EXPECT_GE(server.MaxInFlight(), 2);  // they do run side by side
}

// A request is told when its transfer starts: at its turn, not when it is
// added, and once however many hops its redirects take.
TEST(HttpPool, StartedComesAtTheRequestsTurnOnceForAWholeChain) {
    CHttpTestServer server;
    server.Redirect("/a", "/b", 302);
    server.Redirect("/b", "/feed", 301);
    server.Serve("/feed", "<rss/>");
    CHttpPoolOptions options = TestOptions();
    // With a single slot the second request cannot begin before the first is done, which gives the
    // callbacks one fixed order to compare with.
    options.maxTransfers = 1;
    CHttpPool pool(options);
    CSeen seen;
    // The loop variable is a string made from each literal, so the lambda below captures a string
    // of its own and can join it to the prefix.
    for (const std::string name : {"first", "second"}) {
        CFetchRequest request = ToSink(server.Url(name == "first" ? "/a" : "/feed"), name, seen);
        request.started = [&seen, name] { seen.order.push_back("start " + name); };
        pool.Add(std::move(request));
    }
    EXPECT_TRUE(seen.order.empty()) << "nothing starts before Run";
    pool.Run();
    // The first request takes three trips, /a, /b and /feed, yet its start appears once. The
    // second start comes only after the first request has been reported as done.
    EXPECT_EQ(seen.order,
              (std::vector<std::string>{"start first", "first", "start second", "second"}));
    EXPECT_EQ(seen["first"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen["first"].redirects.size(), 2u);
}

TEST(HttpPool, NeverMoreTransfersToOneServerThanAllowed) {
    CHttpTestServer first;
    CHttpTestServer second;
    CHttpPoolOptions options = TestOptions();
    // Ten transfers would be allowed overall, so only the limit of 2 per server is at work. The
    // two servers share an address and differ only in port, so the port has to count as part of
    // the host.
    options.maxTransfers = 10;
    options.maxPerHost = 2;
    CHttpPool pool(options);
    CSeen seen;
    for (int i = 0; i < 5; ++i) {
        const std::string path = "/feed" + std::to_string(i);
        first.ServeDelayed(path, "<rss/>", 400ms);
        second.ServeDelayed(path, "<rss/>", 400ms);
        pool.Add(ToSink(first.Url(path), "first" + path, seen));
        pool.Add(ToSink(second.Url(path), "second" + path, seen));
    }
    pool.Run();
    ASSERT_EQ(seen.results.size(), 10u);
    for (const auto& [name, result] : seen.results) {
        EXPECT_EQ(result.outcome, FetchOutcome::Complete) << name;
    }
    EXPECT_LE(first.MaxInFlight(), 2);
    EXPECT_LE(second.MaxInFlight(), 2);
    // Neither server can exceed 2, so a sum of 3 needs both of them to have had transfers, with at
    // least one reaching its limit.
    EXPECT_GE(first.MaxInFlight() + second.MaxInFlight(), 3);  // both servers at once
}

// The server counts connections by the distinct client ports it sees. Sixteen requests over two
// runs must come from at most two ports, so connections have to be kept both between requests and
// between calls of Run.
TEST(HttpPool, ReusesConnectionsForTheLifeOfThePool) {
    CHttpTestServer server;
    CHttpPoolOptions options = TestOptions();
    options.maxTransfers = 2;
    options.maxPerHost = 2;
    CHttpPool pool(options);
    CSeen seen;
    for (int i = 0; i < 12; ++i) {
        const std::string path = "/feed" + std::to_string(i);
        server.Serve(path, "<rss>" + path + "</rss>");
        pool.Add(ToSink(server.Url(path), path, seen));
    }
    pool.Run();
    // A second round, as the next update would do with the same pool.
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/feed" + std::to_string(i);
        pool.Add(ToSink(server.Url(path), "again" + path, seen));
    }
    // Run returns when nothing is left and can be called again after more has been added. This
    // round follows at once, within the one second for which the test server keeps an idle
    // connection open.
    pool.Run();
    ASSERT_EQ(seen.results.size(), 16u);
    for (const auto& [name, result] : seen.results) {
        EXPECT_EQ(result.outcome, FetchOutcome::Complete) << name;
    }
    EXPECT_EQ(seen.bodies["/feed7"], "<rss>/feed7</rss>");
    EXPECT_GE(server.ConnectionCount(), 1);
    EXPECT_LE(server.ConnectionCount(), 2);
}

TEST(HttpPool, BodyLimitEndsTheTransferWithBoundedMemory) {
    CHttpTestServer server;
    // The limit is 1 MiB while the bomb inflates to 64 MiB. Its compressed form is far smaller
    // than the limit, so the limit has to be applied to the inflated bytes.
    const uint64_t limit = 1 << 20;
    const size_t inflated = size_t{64} << 20;
    server.ServeGzipBomb("/bomb.xml", inflated);
    // A body of exactly the limit is still allowed; one byte more is not.
    server.ServeGenerated("/exact", limit);
    server.ServeGenerated("/over", limit + 1);
    CHttpPoolOptions options = TestOptions();
    options.maxBodyBytes = limit;
    CHttpPool pool(options);
    CSeen seen;
    uint64_t bombBytes = 0;
    CFetchRequest bomb = ToSink(server.Url("/bomb.xml"), "bomb", seen);
    // The sink of ToSink would store the body and so add to the memory being measured. The done
    // callback from ToSink stays in place.
    bomb.sink = [&bombBytes](const char*, size_t size) {
        bombBytes += size;  // counted, not kept
        return true;
    };
    pool.Add(bomb);
    pool.Add(ToSink(server.Url("/exact"), "exact", seen));
    pool.Add(ToSink(server.Url("/over"), "over", seen));
    // The reset comes after the bomb has been built and the requests queued, so their memory is
    // not counted as growth. The server runs in this same process, and what it uses to send the
    // answers is counted.
    ResetPeakMemory();
    const long peakBefore = PeakMemoryKb();
    pool.Run();
    const long peakGrowthKb = PeakMemoryKb() - peakBefore;

    EXPECT_EQ(seen["bomb"].outcome, FetchOutcome::TooLarge);
    EXPECT_LE(bombBytes, limit);
    EXPECT_LE(seen["bomb"].bodyBytes, limit);
    // Both figures are in kB, so this allows 16 MB. Where the system gives no peak, both readings
    // are 0 and so is the growth.
    EXPECT_LT(peakGrowthKb, 16 * 1024);  // far below the 64 MB the bomb inflates to
    EXPECT_EQ(seen["exact"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen.bodies["exact"].size(), limit);
    // Announced larger than the limit: ended before any of it is delivered.
    EXPECT_EQ(seen["over"].outcome, FetchOutcome::TooLarge);
    EXPECT_EQ(seen.bodies["over"].size(), 0u);
}

// Five targets start out as OLD and meet one outcome each: complete, not modified, an error
// status, a cut connection and a body over the limit. Only the first may change its file; a sixth
// request has a target that cannot be created.
TEST(HttpPool, TargetFileIsReplacedOnlyByAWholeBody) {
    CHttpTestServer server;
    CTempFolder folder(CTempFolder::Use::Plain);
    server.Serve("/feed.xml", "<rss>new</rss>");
    server.ServeConditional("/same.xml", "<rss>new</rss>", "\"v1\"", "");
    server.Serve("/missing", "not here", "text/html", 404);
    // The eight bytes of the body are sent under an announced length of 108, so the client can
    // tell that the connection broke before the end.
    server.ServeBroken("/broken", "<rss>cut", 100);
    server.ServeGenerated("/big", 5000);
    CHttpPoolOptions options = TestOptions();
    options.maxBodyBytes = 4096;
    CHttpPool pool(options);
    CSeen seen;
    const char* paths[] = {"/feed.xml", "/same.xml", "/missing", "/broken", "/big"};
    for (const char* path : paths) {
        // Skipping the leading slash turns /feed.xml into feed.xml.target inside the temporary
        // folder. The common extension lets the check at the end recognise anything that is not a
        // target.
        const fs::path target = folder.Path() / (std::string(path + 1) + ".target");
        WriteFileBytes(target, "OLD");
        CFetchRequest request = ToSink(server.Url(path), path, seen);
        // The body goes to the target file here, so the sink set by ToSink is taken out again.
        request.sink = nullptr;
        request.targetFile = target.string();
        // All five requests carry this ETag, but only the handler for /same.xml looks at it and
        // answers 304.
        request.ifNoneMatch = "\"v1\"";
        pool.Add(request);
    }
    CFetchRequest unwritable = ToSink(server.Url("/feed.xml"), "unwritable", seen);
    unwritable.sink = nullptr;
    unwritable.targetFile = (folder.Path() / "no-such-folder" / "t.xml").string();
    pool.Add(unwritable);
    pool.Run();

    EXPECT_EQ(seen["/feed.xml"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(ReadFileBytes(folder.Path() / "feed.xml.target"), "<rss>new</rss>");
    EXPECT_EQ(seen["/same.xml"].outcome, FetchOutcome::NotModified);
    EXPECT_EQ(seen["/missing"].outcome, FetchOutcome::HttpError);
    EXPECT_EQ(seen["/broken"].outcome, FetchOutcome::Failed);
    EXPECT_EQ(seen["/big"].outcome, FetchOutcome::TooLarge);
    for (const char* path : {"same.xml", "missing", "broken", "big"}) {
        EXPECT_EQ(ReadFileBytes(folder.Path() / (std::string(path) + ".target")), "OLD") << path;
    }
    EXPECT_EQ(seen["unwritable"].outcome, FetchOutcome::WriteFailed);
    // Nothing but the targets: no temporary file stays behind.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        EXPECT_EQ(entry.path().extension(), ".target") << entry.path();
        ++files;
    }
    // These are the five targets written before the run; the unwritable request must not have
    // created its folder or a file.
    EXPECT_EQ(files, 5);
}

TEST(HttpPool, OverallTimeLimitEndsATrickle) {
    // A byte every 50 ms never stalls; only the overall limit ends it.
    CHttpTestServer server;
    server.ServeTrickle("/trickle", 50ms);
    CHttpPoolOptions options = TestOptions();
    // The stall limit is far beyond the overall limit, so a timeout can only come from the latter.
    // One second at a byte every 50 ms leaves room for about twenty bytes.
    options.stallTimeoutMs = 60000;
    options.totalTimeoutMs = 1000;
    CHttpPool pool(options);
    CSeen seen;
    pool.Add(ToSink(server.Url("/trickle"), "trickle", seen));
    pool.Run();
    EXPECT_EQ(seen["trickle"].outcome, FetchOutcome::TimedOut);
    // The status and the byte count of the unfinished answer must be reported along with the
    // timeout.
    EXPECT_EQ(seen["trickle"].status, 200);
    EXPECT_GT(seen["trickle"].bodyBytes, 0u);
}

TEST(HttpPool, DeadServerHoldsBackNoOtherCompletion) {
    CHttpTestServer server;
    CSilentServer silent;  // accepts, never answers
    for (int i = 0; i < 4; ++i) {
        server.ServeDelayed("/feed" + std::to_string(i), "<rss/>", 100ms);
    }
    CHttpPoolOptions options = TestOptions();
    // The dead server holds one of the two slots until the stall limit of 3 s. The other slot
    // takes the refused request and then the four feeds of 100 ms each, which is done in well
    // under a second.
    options.maxTransfers = 2;
    options.stallTimeoutMs = 3000;
    CHttpPool pool(options);
    CSeen seen;
    pool.Add(ToSink(silent.Url("/feed.xml"), "dead", seen));
    // Nothing listens at this port, so the connection is refused at once. That is reported as
    // Failed, while the silent server ends as TimedOut.
    pool.Add(ToSink("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "refused", seen));
    for (int i = 0; i < 4; ++i) {
        pool.Add(ToSink(server.Url("/feed" + std::to_string(i)), std::to_string(i), seen));
    }
    pool.Run();
    ASSERT_EQ(seen.order.size(), 6u);
    EXPECT_EQ(seen.order.back(), "dead");  // everything else went on meanwhile
    EXPECT_EQ(seen["dead"].outcome, FetchOutcome::TimedOut);
    EXPECT_EQ(seen["refused"].outcome, FetchOutcome::Failed);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[std::to_string(i)].outcome, FetchOutcome::Complete);
    }
}

TEST(HttpPool, StopEndsTransfersInProgressAndQueued) {
    CHttpTestServer server;
    for (int i = 0; i < 6; ++i) {
        // Each answer stays open for 30 s and the stall limit is 60 s, so a quick end can only
        // come from the stop flag.
        server.ServeHold("/held" + std::to_string(i), "<rss>", 30s);
    }
    std::atomic<bool> stop = false;
    CHttpPoolOptions options = TestOptions();
    options.maxTransfers = 2;
    options.stallTimeoutMs = 60000;
    // The pool gets a pointer to the flag, so the flag is declared before the pool and outlives
    // it.
    options.stop = &stop;
    CHttpPool pool(options);
    CSeen seen;
    for (int i = 0; i < 6; ++i) {
        pool.Add(ToSink(server.Url("/held" + std::to_string(i)), std::to_string(i), seen));
    }
    bool arrived = false;
    // Run blocks this thread, so the flag has to be raised from another one.
    std::thread stopper([&] {
        // Raised once the first transfers are under way; raised in any case
        // after the wait, so the test ends either way.
        arrived = server.WaitForRequest("/held0") && server.WaitForRequest("/held1");
        // The plain bool arrived is written before this and read only after the join, which orders
        // the two accesses.
        stop = true;
    });
    pool.Run();
    stopper.join();
    EXPECT_TRUE(arrived);
    // All six requests must be reported, the four still queued as well as the two in progress, so
    // a caller is not left waiting for a callback.
    ASSERT_EQ(seen.order.size(), 6u);
    for (const auto& [name, result] : seen.results) {
        EXPECT_EQ(result.outcome, FetchOutcome::Stopped) << name;
    }
    EXPECT_EQ(server.RequestCount("/held5"), 0);  // the queued ones never started
    EXPECT_EQ(pool.Pending(), 0u);

    // Requests added after the stop end as stopped without going out.
    pool.Add(ToSink(server.Url("/held5"), "late", seen));
    // The flag is still raised, so this run reports the request and returns without contacting the
    // server.
    pool.Run();
    EXPECT_EQ(seen["late"].outcome, FetchOutcome::Stopped);
    EXPECT_EQ(server.RequestCount("/held5"), 0);
}

TEST(HttpPool, CallbacksMayAddAndOtherThreadsMayAddMeanwhile) {
    CHttpTestServer server;
    server.ServeDelayed("/first", "<rss>1</rss>", 300ms);
    server.Serve("/second", "<rss>2</rss>");
    server.Serve("/third", "<rss>3</rss>");
    CHttpPool pool(TestOptions());
    CSeen seen;
    CFetchRequest first = ToSink(server.Url("/first"), "first", seen);
    // This replaces only the done callback; the sink from ToSink still collects the body. The
    // request is added from inside Run, which must then pick it up before it returns or leave it
    // for the next call.
    first.done = [&](const CFetchResult& result) {
        seen.order.push_back("first");
        seen.results["first"] = result;
        pool.Add(ToSink(server.Url("/second"), "second", seen));
    };
    pool.Add(first);
    // The first answer is delayed by 300 ms, which gives this thread time to add its request while
    // Run is waiting on the network.
    std::thread adder([&] {
        // Added while Run waits for the first answer.
        server.WaitForRequest("/first");
        pool.Add(ToSink(server.Url("/third"), "third", seen));
    });
    pool.Run();
    adder.join();
    // The thread's request may come in after Run found nothing left.
    pool.Run();
    EXPECT_EQ(seen["first"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen["second"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen["third"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen.bodies["second"], "<rss>2</rss>");
    // Three entries show that no request was reported twice over the two runs.
    EXPECT_EQ(seen.order.size(), 3u);
}

TEST(HttpPool, BadRequestsFailWithoutTraffic) {
    CHttpTestServer server;
    server.Serve("/feed.xml", "<rss/>");
    CHttpPool pool(TestOptions());
    CSeen seen;
    // Add accepts unusable addresses without an error of its own; the failure arrives through the
    // done callback during Run, like other outcomes.
    pool.Add(ToSink("ftp://127.0.0.1/feed.xml", "ftp", seen));
    pool.Add(ToSink("not an address", "text", seen));
    pool.Add(ToSink("", "empty", seen));
    CFetchRequest refusing = ToSink(server.Url("/feed.xml"), "refusing", seen);
    // The address is good and the server answers, but the sink refuses the first piece. This is
    // told apart from a network failure as WriteFailed.
    refusing.sink = [](const char*, size_t) { return false; };
    pool.Add(refusing);
    pool.Run();
    EXPECT_EQ(seen["ftp"].outcome, FetchOutcome::Failed);
    EXPECT_EQ(seen["text"].outcome, FetchOutcome::Failed);
    EXPECT_EQ(seen["empty"].outcome, FetchOutcome::Failed);
    EXPECT_FALSE(seen["ftp"].errorText.empty());
    EXPECT_EQ(seen["refusing"].outcome, FetchOutcome::WriteFailed);
}

TEST(HttpPool, ProxyCarriesEveryRequest) {
    CHttpTestServer server;
    CHttpTestProxy proxy;
    server.Serve("/feed.xml", "<rss/>");
    CHttpPoolOptions options = TestOptions();
    options.proxy = proxy.Address();
    CHttpPool pool(options);
    CSeen seen;
    pool.Add(ToSink(server.Url("/feed.xml"), "feed", seen));
    pool.Run();
    EXPECT_EQ(seen["feed"].outcome, FetchOutcome::Complete);
    EXPECT_EQ(seen.bodies["feed"], "<rss/>");
    ASSERT_EQ(proxy.Targets().size(), 1u);
    // A client sends an HTTP proxy the full address instead of only the path. Finding it here
    // shows that even a request to the local machine went by way of the proxy.
    EXPECT_EQ(proxy.Targets()[0], server.Url("/feed.xml"));
}

}  // namespace
}  // namespace vantrel::test
