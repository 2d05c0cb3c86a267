// The update's manners against local servers: conditional requests and 304,
// permanent and temporary redirects, 410 and Retry-After remembered between
// updates, the size and time limits (a compressed bomb, a trickle), the
// User-Agent and Accept headers, and a dead server that holds back no other
// feed.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>

#include "base/CUpdateOptions.h"
#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"

namespace vantrel::test {
namespace {

// The catalogue reached directly; the statuses kept; moves taken when
// acceptMoves says so (the window) or left waiting (the command-line tool
// while the window runs).
class CSite : public CUpdateSite, public CNotifyWindow {
public:
    explicit CSite(CCatalogue& catalogue) : catalogue(catalogue) {}
    std::optional<CFeedToUpdate> ReadFeed(uint64_t nodeId) override {
        return ReadFeedToUpdate(catalogue, nodeId);
    }
    void SetNodeImage(uint64_t nodeId, int image) override {
        if (CCatalogueNode* node = catalogue.FindById(nodeId)) {
            node->image = image;
        }
    }
    CUpdateSettings ReadSettings() override { return {}; }
    CNotifyWindow& Window() override { return *this; }
    bool MoveFeed(uint64_t nodeId, const std::u16string& newUrl) override {
        CCatalogueNode* node = catalogue.FindById(nodeId);
        if (!acceptMoves || !node) {
            return false;
        }
        node->entry->url = newUrl;
        return true;
    }
    void SendStatusText(const std::u16string& text) override {
        std::lock_guard lock(mutex);
        statuses.push_back(Utf16ToUtf8(text));
    }
    void SendProgress(int code, int64_t) override {
        if (code == PROGRESS_FEED && onFeedStep) {
            onFeedStep(++feedSteps);
        }
    }
    bool Saw(const std::string& status) const {
        std::lock_guard lock(mutex);
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }

    bool acceptMoves = true;
    std::function<void(int)> onFeedStep;

private:
    CCatalogue& catalogue;
    mutable std::mutex mutex;
    std::vector<std::string> statuses;
    int feedSteps = 0;
};

std::string Feed(const std::string& name, int items) {
    std::string xml = "<rss><channel><title>" + name + "</title>";
    for (int i = 0; i < items; ++i) {
        xml += "<item><title>" + name + std::to_string(i) +
               "</title><link>http://example.invalid/" + name + "/" + std::to_string(i) +
               "</link></item>";
    }
    return xml + "</channel></rss>";
}

std::string StatusOf(const std::string& feed, const std::u16string& text) {
    return Utf16ToUtf8(FeedStatusText(Ascii(feed), text));
}

long PeakKb() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class PoliteUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHost(&host);
        SetTransferLimits({2000, 60000});
        ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
        category = catalogue.AppendCategory(u"新闻");
    }
    void TearDown() override {
        SetHost(nullptr);
        SetTransferLimits({});
    }
    CCatalogueNode* AddFeed(const std::string& name, const std::string& path) {
        return catalogue.AppendFeed(
            category, Ascii(name),
            std::make_shared<CFeedEntry>(CFeedEntry{server.Url16(path), Ascii(name + ".xml")}));
    }
    // Feeds prefix1 ... prefix<count>, served with two items each.
    void AddServedFeeds(const std::string& prefix, int count) {
        for (int n = 1; n <= count; ++n) {
            std::string name = prefix + std::to_string(n);
            server.Serve("/" + name, Feed(name, 2));
            AddFeed(name, "/" + name);
        }
    }
    // A feed whose server accepts the connection and never answers.
    void AddDeadFeed(CSilentServer& silent) {
        catalogue.AppendFeed(category, u"Dead",
                             std::make_shared<CFeedEntry>(
                                 CFeedEntry{Utf8ToUtf16(silent.Url("/feed")), u"Dead.xml"}));
    }
    std::vector<CFeedResult> Update(CSite& site, const CCatalogueNode* node = nullptr) {
        CUpdateWorker worker(site, stop);
        return worker.Run(PlanUpdate(catalogue, node ? node : category));
    }
    int Stored(const std::string& name) {
        CChannel channel;
        std::u16string store = Ascii(name + ".xml");
        return FeedStoreExists(store) ? channel.GetItemCount(store) : 0;
    }

    CTempFolder folder;
    CHttpTestServer server;
    CSilentHost host;
    CCatalogue catalogue;
    CCatalogueNode* category = nullptr;
    std::atomic<bool> stop{false};
};

// The validators of the first answer go back with the second request; its
// 304 is a success that reads nothing and keeps the items. Every request
// names the program and the feed types it reads.
TEST_F(PoliteUpdateTest, ConditionalRequestsAndNotModified) {
    const std::string stamp = "Mon, 01 Jan 2024 10:00:00 GMT";
    server.ServeConditional("/c", Feed("C", 2), "\"v1\"", stamp);
    AddFeed("C", "/c");
    CSite site(catalogue);
    std::vector<CFeedResult> first = Update(site);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].how, FeedUpdate::Updated);
    EXPECT_EQ(server.LastHeader("/c", "if-none-match"), "");
    EXPECT_EQ(server.LastHeader("/c", "user-agent"),
              "Vantrel/" VANTREL_VERSION " (+" + std::string(kProjectPage) + ")");
    EXPECT_EQ(
        server.LastHeader("/c", "accept").rfind("application/rss+xml, application/atom+xml", 0),
        0u);

    std::vector<CFeedResult> second = Update(site);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].how, FeedUpdate::NotModified);
    EXPECT_TRUE(second[0].ok);
    EXPECT_EQ(server.LastHeader("/c", "if-none-match"), "\"v1\"");
    EXPECT_EQ(server.LastHeader("/c", "if-modified-since"), stamp);
    EXPECT_TRUE(site.Saw(StatusOf("C", LoadString(IDS_FEED_NOT_MODIFIED))));
    EXPECT_TRUE(site.Saw(Utf16ToUtf8(UpdateDoneText(0))));
    EXPECT_EQ(Stored("C"), 2);

    // Without the stored items the validators are not sent: the feed comes whole.
    ASSERT_TRUE(DeleteFeedStore(u"C.xml"));
    EXPECT_EQ(Update(site)[0].how, FeedUpdate::Updated);
    EXPECT_EQ(server.LastHeader("/c", "if-none-match"), "");
    EXPECT_EQ(Stored("C"), 2);
}

// 301 and 308 give the feed its new address (its store and items stay);
// 302 does not. A catalogue that cannot take the address now (the tool while
// the window runs) gets it at the next update, and meanwhile the new address
// is asked directly.
TEST_F(PoliteUpdateTest, PermanentRedirectsMoveTheFeed) {
    struct Case {
        const char* name;
        int status;
        bool acceptAtFirst;
        bool moves;
    };
    const Case cases[] = {
        {"M301", 301, true, true},
        {"M308", 308, true, true},
        {"T302", 302, true, false},
        {"Late", 301, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string oldPath = std::string("/old/") + c.name;
        const std::string newPath = std::string("/new/") + c.name;
        server.Redirect(oldPath, server.Url(newPath), c.status);
        server.Serve(newPath, Feed(c.name, 3));
        CCatalogueNode* node = AddFeed(c.name, oldPath);
        CSite site(catalogue);
        site.acceptMoves = c.acceptAtFirst;
        std::vector<CFeedResult> first = Update(site, node);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].how, FeedUpdate::Updated);
        EXPECT_EQ(Stored(c.name), 3);
        EXPECT_EQ(first[0].newUrl, c.status == 302 ? u"" : server.Url16(newPath));
        EXPECT_EQ(first[0].moved, c.moves && c.acceptAtFirst);
        EXPECT_EQ(node->entry->url, server.Url16(c.moves && c.acceptAtFirst ? newPath : oldPath));
        if (c.moves && c.acceptAtFirst) {
            EXPECT_TRUE(site.Saw(
                StatusOf(c.name, Utf8ToUtf16("更新完毕，地址已改为" + server.Url(newPath)))));
        }

        site.acceptMoves = true;
        std::vector<CFeedResult> second = Update(site, node);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_TRUE(second[0].ok);
        EXPECT_EQ(node->entry->url, server.Url16(c.moves ? newPath : oldPath));
        EXPECT_EQ(second[0].moved, c.name == std::string("Late"));
        EXPECT_EQ(server.RequestCount(oldPath), c.moves ? 1 : 2);
        EXPECT_EQ(server.RequestCount(newPath), 2);
        EXPECT_EQ(Stored(c.name), 3) << "the same store, no item twice";
    }
}

// A feed synced with a feed server takes its items from the sync: the update
// neither downloads it nor lets a permanent redirect rewrite its address,
// not even one found before it was synced and waiting in its HTTP state.
// The other feeds of the list are updated as ever.
TEST_F(PoliteUpdateTest, SyncedFeedsAreNeitherDownloadedNorMoved) {
    server.Redirect("/old/Synced", server.Url("/new/Synced"), 301);
    server.Serve("/new/Synced", Feed("Synced", 2));
    server.Serve("/Plain", Feed("Plain", 2));
    CCatalogueNode* synced = AddFeed("Synced", "/old/Synced");
    AddFeed("Plain", "/Plain");
    CSite site(catalogue);
    site.acceptMoves = false;  // the move waits in the HTTP state
    ASSERT_EQ(Update(site, synced).size(), 1u);
    ASSERT_EQ(server.RequestCount("/new/Synced"), 1);

    site.acceptMoves = true;
    CUpdateWorker worker(site, stop);
    std::vector<std::u16string> asked;
    worker.SetSyncedFeeds([&asked](const CFeedToUpdate& feed) {
        asked.push_back(feed.fileName);
        return feed.fileName == u"Synced.xml";
    });
    std::vector<CFeedResult> results = worker.Run(PlanUpdate(catalogue, category));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].how, FeedUpdate::Synced);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[0].moved);
    EXPECT_EQ(results[1].how, FeedUpdate::Updated);
    EXPECT_EQ(asked, (std::vector<std::u16string>{u"Synced.xml", u"Plain.xml"}));
    EXPECT_EQ(server.RequestCount("/old/Synced"), 1);
    EXPECT_EQ(server.RequestCount("/new/Synced"), 1);
    EXPECT_EQ(synced->entry->url, server.Url16("/old/Synced"));
    EXPECT_EQ(synced->image, IMAGE_FEED);
    EXPECT_TRUE(site.Saw(Utf16ToUtf8(UpdateDoneText(0))));
}

// 410 marks the feed gone: later updates of a list skip it until its address
// is edited or it is updated alone. 429 and 503 with Retry-After: skipped
// until then, without counting as failed.
TEST_F(PoliteUpdateTest, GoneAndRetryAfterAreRemembered) {
    server.Serve("/gone", "gone", "text/plain", 410);
    server.ServeWithHeaders("/busy", 429, "slow down", {{"Retry-After", "120"}});
    server.ServeWithHeaders("/down", 503, "later",
                            {{"Retry-After", "Fri, 31 Dec 2100 23:59:59 GMT"}});
    server.Serve("/fine", Feed("Fine", 1));
    server.Serve("/back", Feed("Back", 1));
    CCatalogueNode* gone = AddFeed("Gone", "/gone");
    AddFeed("Busy", "/busy");
    AddFeed("Down", "/down");
    AddFeed("Fine", "/fine");
    CSite site(catalogue);

    std::vector<CFeedResult> first = Update(site);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].how, FeedUpdate::Gone);
    EXPECT_EQ(gone->image, IMAGE_FEED_FAILED);
    EXPECT_TRUE(site.Saw(StatusOf("Gone", LoadString(IDS_FEED_GONE))));
    EXPECT_EQ(first[1].how, FeedUpdate::Failed);
    EXPECT_EQ(first[2].how, FeedUpdate::Failed);
    EXPECT_TRUE(site.Saw(Utf16ToUtf8(UpdateDoneText(3))));

    std::vector<CFeedResult> second = Update(site);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[0].how, FeedUpdate::Gone);
    EXPECT_EQ(second[1].how, FeedUpdate::Deferred);
    EXPECT_TRUE(second[1].ok);
    EXPECT_EQ(second[2].how, FeedUpdate::Deferred);
    EXPECT_EQ(second[3].how, FeedUpdate::Updated);
    EXPECT_TRUE(site.Saw(StatusOf("Gone", LoadString(IDS_FEED_SKIPPED_GONE))));
    EXPECT_TRUE(site.Saw(Utf16ToUtf8(UpdateDoneText(1))));
    for (const char* path : {"/gone", "/busy", "/down"}) {
        EXPECT_EQ(server.RequestCount(path), 1) << path;
    }

    EXPECT_EQ(Update(site, gone)[0].how, FeedUpdate::Gone) << "updated alone: asked again";
    EXPECT_EQ(server.RequestCount("/gone"), 2);
    gone->entry->url = server.Url16("/back");  // the user edits the address
    std::vector<CFeedResult> third = Update(site);
    EXPECT_EQ(third[0].how, FeedUpdate::Updated);
    EXPECT_EQ(gone->image, IMAGE_FEED);
}

// A compressed answer that inflates past the size limit and a trickle past
// the time limit each fail their feed with a clear status, the bomb with
// memory bounded by the limit, not by its inflated size.
TEST_F(PoliteUpdateTest, SizeAndTimeLimits) {
    CUpdateOptions options;
    options.maxFeedMb = 1;
    options.feedTimeLimitS = 1;
    ASSERT_TRUE(SaveUpdateOptions(options));
    server.ServeGzipBomb("/bomb", size_t{512} << 20);
    server.ServeTrickle("/trickle", std::chrono::milliseconds(50));
    AddFeed("Bomb", "/bomb");
    AddFeed("Trickle", "/trickle");
    CSite site(catalogue);
    const long peakBefore = PeakKb();
    auto start = std::chrono::steady_clock::now();
    std::vector<CFeedResult> results = Update(site);
    auto elapsed = std::chrono::steady_clock::now() - start;

    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[0].ok);
    EXPECT_FALSE(results[1].ok);
    EXPECT_TRUE(site.Saw(StatusOf("Bomb", u"源的内容超过1 MB，已放弃")));
    EXPECT_TRUE(site.Saw(StatusOf("Trickle", LoadString(IDS_FEED_TIMED_OUT))));
    EXPECT_LT(PeakKb() - peakBefore, 64 * 1024)
        << "kB more at the peak; the bomb inflates to 512 MB";
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_TRUE(site.Saw(Utf16ToUtf8(UpdateDoneText(2))));
}

// A server that accepts and never answers holds only its own transfer: every
// other feed is read and stored while it still waits.
TEST_F(PoliteUpdateTest, ADeadFeedDoesNotHoldBackTheOthers) {
    CSilentServer silent;
    AddDeadFeed(silent);
    AddServedFeeds("G", 6);
    CSite site(catalogue);
    int storedWhileWaiting = -1;
    site.onFeedStep = [&](int steps) {
        if (steps == 6) {
            storedWhileWaiting = 0;
            for (int n = 1; n <= 6; ++n) {
                storedWhileWaiting += Stored("G" + std::to_string(n));
            }
            stop = true;  // the dead one would wait for its stall limit (60 s)
        }
    };
    auto start = std::chrono::steady_clock::now();
    std::vector<CFeedResult> results = Update(site);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(storedWhileWaiting, 12);
    EXPECT_EQ(results.size(), 6u) << "the dead feed is not reached";
}

// While the worker reads and stores a feed, the downloads go on: a transfer
// that ends takes up the next feed on the pool's own thread. Here the first
// feed read holds the worker until the fourth feed of one server (two
// transfers at a time) has been asked for.
TEST_F(PoliteUpdateTest, DownloadsGoOnWhileAFeedIsStored) {
    AddServedFeeds("T", 8);
    CSite site(catalogue);
    bool askedWhileStoring = false;
    site.onFeedStep = [&](int steps) {
        if (steps == 1) {
            askedWhileStoring = server.WaitForRequest("/T4", std::chrono::seconds(5));
        }
    };
    std::vector<CFeedResult> results = Update(site);
    EXPECT_TRUE(askedWhileStoring);
    ASSERT_EQ(results.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(Stored("T" + std::to_string(n)), 2) << n;
    }
}

// A feed shows as updating when its transfer starts, not while it waits in
// the pool for its server's turn: of three feeds of a server that never
// answers (two transfers a server), the third never starts.
TEST_F(PoliteUpdateTest, AFeedShowsAsUpdatingOnlyOnceItsTransferStarts) {
    CSilentServer silent;
    for (int n = 1; n <= 3; ++n) {
        const std::string name = "Dead" + std::to_string(n);
        catalogue.AppendFeed(category, Ascii(name),
                             std::make_shared<CFeedEntry>(CFeedEntry{
                                 Utf8ToUtf16(silent.Url("/" + name)), Ascii(name + ".xml")}));
    }
    AddServedFeeds("L", 2);
    CSite site(catalogue);
    site.onFeedStep = [&](int steps) {
        if (steps == 2) {
            stop = true;  // both served feeds are read; the dead ones would wait 60 s
        }
    };
    Update(site);
    auto updating = [](const std::string& name) {
        std::u16string text = LoadString(IDS_UPDATING);
        return Utf16ToUtf8(text.replace(text.find(u"%s"), 2, Ascii(name)));
    };
    for (const char* name : {"Dead1", "Dead2", "L1", "L2"}) {
        EXPECT_TRUE(site.Saw(updating(name))) << name;
    }
    EXPECT_FALSE(site.Saw(updating("Dead3"))) << "queued behind its server's two transfers";
}

// Work given to the worker fills its waits for downloads, a step at a time;
// a step that found nothing left rests it until another feed has been read.
TEST_F(PoliteUpdateTest, IdleWorkFillsTheWaitsForDownloads) {
    CSilentServer silent;
    AddDeadFeed(silent);
    AddServedFeeds("I", 3);
    CSite site(catalogue);
    std::atomic<int> read{0};
    site.onFeedStep = [&](int steps) { read = steps; };
    std::vector<int> calls;  // the feeds read at each step
    CUpdateWorker worker(site, stop);
    worker.SetIdleWork([&] {
        calls.push_back(read);
        if (read == 3) {
            stop = true;  // the dead one would wait for its stall limit (60 s)
        }
        return false;
    });
    worker.Run(PlanUpdate(catalogue, category));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), 3) << "the wait for the dead feed was used";
    EXPECT_EQ(std::adjacent_find(calls.begin(), calls.end()), calls.end())
        << "at most one step per feed read once a step found nothing";
    EXPECT_EQ(Stored("I1") + Stored("I2") + Stored("I3"), 6);
}

// How the command-line tool tells that the window runs: the window's lock
// file, locked by a live process.
TEST(InstanceLockTest, HeldOnlyByALiveHolder) {
    CTempFolder folder(CTempFolder::Use::Plain);
    const std::string base = InstanceLockBase(folder.Path().string(), "/data//folder/");
    EXPECT_EQ(base, InstanceLockBase(folder.Path().string(), "/data/folder"));
    EXPECT_NE(base, InstanceLockBase(folder.Path().string(), "/data/other"));
    const std::string lock = base + ".lock";
    EXPECT_FALSE(InstanceLockHeld(lock)) << "no file";

    WriteFileBytes(lock, "999999999\nvantrel\nhost\n");
    EXPECT_FALSE(InstanceLockHeld(lock)) << "a holder that is gone";

    int fd = open(lock.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(InstanceLockHeld(lock)) << "locked";
    close(fd);
    EXPECT_FALSE(InstanceLockHeld(lock));
}

}  // namespace
}  // namespace vantrel::test
