// The update worker against a local server: what the catalogue and the window
// see of an update (images, status texts, progress, in order for each feed),
// failing feeds among good ones (no pause, one sound, the count at the end),
// stopping in the middle of a transfer, offline pages, nodes moved or gone
// meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"
#include "update/OfflinePages.h"

namespace vantrel::test {
namespace {

// Sounds and pauses are counted, not made: the tests do not wait for them.
class CQuietHost : public CHost {
public:
    void PlayFailureSound() override { ++sounds; }
    void Pause(int) override { ++pauses; }
    std::atomic<int> sounds{0};
    std::atomic<int> pauses{0};
};

// The catalogue reached directly, every call and report written to one log
// in the order the worker made them.
class CRecordingSite : public CUpdateSite, public CNotifyWindow {
public:
    explicit CRecordingSite(CCatalogue& catalogue) : catalogue(catalogue) {}

    std::optional<CFeedToUpdate> ReadFeed(uint64_t nodeId) override {
        if (beforeRead) {
            beforeRead(nodeId);
        }
        return ReadFeedToUpdate(catalogue, nodeId);
    }
    void SetNodeImage(uint64_t nodeId, int image) override {
        CCatalogueNode* node = catalogue.FindById(nodeId);
        Log((node ? Utf16ToUtf8(node->text) : "?") + " image " + std::to_string(image));
        if (node) {
            node->image = image;
        }
    }
    CUpdateSettings ReadSettings() override { return settings; }
    CNotifyWindow& Window() override { return *this; }

    void SendStatusText(const std::u16string& text) override { Log("status " + Utf16ToUtf8(text)); }
    void SendProgress(int code, int64_t amount) override {
        Log("progress " + std::to_string(code) + " " + std::to_string(amount));
        if (onProgress) {
            onProgress(code, amount);
        }
    }

    std::vector<std::string> Events() const {
        std::lock_guard lock(mutex);
        return events;
    }
    // Only the events that start with prefix.
    std::vector<std::string> Events(const std::string& prefix) const {
        std::vector<std::string> chosen;
        for (const std::string& event : Events()) {
            if (event.rfind(prefix, 0) == 0) {
                chosen.push_back(event);
            }
        }
        return chosen;
    }

    CUpdateSettings settings;
    std::function<void(uint64_t)> beforeRead;
    std::function<void(int, int64_t)> onProgress;

private:
    void Log(const std::string& event) {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    CCatalogue& catalogue;
    mutable std::mutex mutex;
    std::vector<std::string> events;
};

// A feed of count items whose links lead to pages on the same server.
std::string FeedXml(const std::string& name, int count, const CHttpTestServer& server) {
    std::string xml = "<?xml version=\"1.0\"?><rss><channel><title>" + name + "</title>";
    for (int i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        xml += "<item><title>" + name + " " + n + "</title><link>" +
               server.Url("/page/" + name + "/" + n) + "</link><pubDate>Mon, 0" +
               std::to_string(1 + i % 9) + " Jan 2024 10:00:00 GMT</pubDate></item>";
    }
    return xml + "</channel></rss>";
}

// The status event of text about feed name.
std::string FeedStatus(const std::string& name, int textId) {
    return "status " + Utf16ToUtf8(FeedStatusText(Ascii(name), LoadString(textId)));
}

// The events about feed name, in order: its images and the statuses that
// name it.
std::vector<std::string> EventsOf(const std::vector<std::string>& events, const std::string& name) {
    std::vector<std::string> chosen;
    for (const std::string& event : events) {
        if (event.rfind(name + " image", 0) == 0 ||
            event == "status " + Utf16ToUtf8(UpdatingText(Ascii(name))) ||
            event.rfind("status " + Utf16ToUtf8(FeedStatusText(Ascii(name), u"")), 0) == 0) {
            chosen.push_back(event);
        }
    }
    return chosen;
}

class UpdateWorkerTest : public ::testing::Test {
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
    // Feed "F<n>" served at /<n> with items items (0: not served, 404).
    CCatalogueNode* AddFeed(CCatalogueNode* into, int n, int items) {
        std::string name = "F" + std::to_string(n);
        std::string path = "/" + std::to_string(n);
        if (items > 0) {
            server.Serve(path, FeedXml(name, items, server));
        } else {
            server.Serve(path, "gone", "text/plain", 404);
        }
        for (int i = 0; i < items; ++i) {
            server.Serve("/page/" + name + "/" + std::to_string(i), "<html>" + name + "</html>",
                         "text/html");
        }
        return catalogue.AppendFeed(into, Ascii(name),
                                    std::make_shared<CFeedEntry>(CFeedEntry{
                                        server.Url16(path), Ascii(std::to_string(n) + ".xml")}));
    }
    std::vector<int> Images() const {
        std::vector<int> images;
        for (const auto& feed : category->Children()) {
            images.push_back(feed->image);
        }
        return images;
    }
    int StoredItems(int n) {
        CChannel channel;
        std::u16string name = Ascii(std::to_string(n) + ".xml");
        return FeedStoreExists(name) ? channel.GetItemCount(name) : 0;
    }

    CTempFolder folder;
    CHttpTestServer server;
    CQuietHost host;
    CCatalogue catalogue;
    CCatalogueNode* category = nullptr;
    std::atomic<bool> stop{false};
};

// Feeds run several at once, so only each feed's own events keep an order;
// the range comes first, the last status and the end last.
TEST_F(UpdateWorkerTest, CategoryWithAFailingThirdFeed) {
    for (int n = 1; n <= 5; ++n) {
        AddFeed(category, n, n == 3 ? 0 : 2);
    }
    CRecordingSite site(catalogue);
    CUpdateWorker worker(site, stop);
    ASSERT_EQ(CountFeeds(catalogue, category), 5);
    std::vector<CFeedResult> results = worker.Run(PlanUpdate(catalogue, category));

    std::vector<std::string> events = site.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), "progress 9 5");
    EXPECT_EQ(events[events.size() - 2],
              "status " + Utf16ToUtf8(UpdateDoneText(1)));  // "更新完毕，1个源更新失败"
    EXPECT_EQ(events.back(), "progress 0 0");
    EXPECT_EQ(site.Events("progress 1 0").size(), 5u);
    for (int n = 1; n <= 5; ++n) {
        std::string name = "F" + std::to_string(n);
        std::vector<std::string> expected = {name + " image 2",
                                             "status " + Utf16ToUtf8(UpdatingText(Ascii(name)))};
        if (n == 3) {
            expected.push_back(FeedStatus(name, IDS_UPDATE_FAILED));
            expected.push_back(name + " image 3");
        } else {
            expected.push_back(name + " image 1");
            expected.push_back(FeedStatus(name, IDS_UPDATE_DONE));
        }
        EXPECT_EQ(EventsOf(events, name), expected) << name;
    }
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 3, 1, 1}));

    ASSERT_EQ(results.size(), 5u);
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(results[n - 1].ok, n != 3) << n;
        EXPECT_EQ(StoredItems(n), n == 3 ? 0 : 2) << n;
    }
    EXPECT_EQ(Utf16ToUtf8(results[3].title), "F4");
}

TEST_F(UpdateWorkerTest, StopDuringATransferEndsPromptlyAndSendsNothingMore) {
    for (int n = 1; n <= 5; ++n) {
        if (n == 3) {
            server.ServeHold("/3", "<rss><channel>", std::chrono::seconds(30));
            catalogue.AppendFeed(
                category, u"F3",
                std::make_shared<CFeedEntry>(CFeedEntry{server.Url16("/3"), u"3.xml"}));
        } else {
            AddFeed(category, n, 2);
        }
    }
    CRecordingSite site(catalogue);
    CUpdateWorker worker(site, stop);
    size_t eventsAtStop = 0;
    bool arrived = false;
    std::thread stopper([&] {
        arrived = server.WaitForRequest("/3");  // the third transfer is under way
        // The others (two at a time to this server) have their turn.
        for (int i = 0; i < 1000 && site.Events("progress 1 0").size() < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        eventsAtStop = site.Events().size();
        stop = true;
    });
    auto start = std::chrono::steady_clock::now();
    std::vector<CFeedResult> results = worker.Run(PlanUpdate(catalogue, category));
    auto elapsed = std::chrono::steady_clock::now() - start;
    stopper.join();

    ASSERT_TRUE(arrived) << "the third feed was never requested";
    EXPECT_LT(elapsed, std::chrono::seconds(20)) << "the server holds the feed for 30 s";
    EXPECT_EQ(site.Events().size(), eventsAtStop) << "nothing is sent after the stop";
    EXPECT_EQ(site.Events("progress").back(), "progress 1 0") << "no end message";
    ASSERT_EQ(results.size(), 4u) << "the held feed is not reached";
    for (const CFeedResult& result : results) {
        EXPECT_TRUE(result.ok);
        EXPECT_NE(Utf16ToUtf8(result.title), "F3");
    }
    for (int n : {1, 2, 4, 5}) {
        EXPECT_EQ(StoredItems(n), 2) << n;
    }
    EXPECT_EQ(StoredItems(3), 0);
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 2, 1, 1}));
    // What the stop command then does to the tree.
    EXPECT_EQ(ResetUpdatingImage(catalogue), category->Children()[2].get());
    EXPECT_EQ(Images(), (std::vector<int>{1, 1, 1, 1, 1}));
    EXPECT_EQ(ResetUpdatingImage(catalogue), nullptr);
}

// Every kind of failure leaves its status (naming the feed) without a pause,
// the failure sound plays once for the whole update, and the last status
// counts the failed feeds, a damaged one among them.
TEST_F(UpdateWorkerTest, FailuresNeitherPauseNorRepeatTheSoundAndAreCounted) {
    struct Case {
        const char* name;
        const char* path;
        int status;  // the status text's id
    };
    const Case cases[] = {
        {"missing", "/missing", IDS_UPDATE_FAILED},
        {"refused", nullptr, IDS_UPDATE_FAILED},
        {"unreadable", "/unreadable", IDS_DATA_SOURCE_ERROR},
        {"page", "/page", IDS_NOT_A_FEED},
        {"damaged", "/damaged", IDS_FEED_DAMAGED},
    };
    server.Serve("/missing", "no", "text/plain", 404);
    server.Serve("/unreadable", "<rss><channel><title>T");
    server.Serve("/page", "<html><body>hello</body></html>", "text/html");
    server.Serve("/damaged",
                 "<rss><channel><title>D</title><item><title>whole</title>"
                 "<link>http://example.invalid/1</link></item><item><title>cut",
                 "application/rss+xml");
    const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/feed";
    for (const Case& c : cases) {
        std::string url = c.path ? server.Url(c.path) : refused;
        catalogue.AppendFeed(category, Ascii(c.name),
                             std::make_shared<CFeedEntry>(CFeedEntry{
                                 Utf8ToUtf16(url), Ascii(std::string(c.name) + ".xml")}));
    }
    AddFeed(category, 1, 2);
    CRecordingSite site(catalogue);
    CUpdateWorker worker(site, stop);
    std::vector<CFeedResult> results = worker.Run(PlanUpdate(catalogue, category));

    std::vector<std::string> events = site.Events();
    for (const Case& c : cases) {
        std::vector<std::string> about = EventsOf(events, c.name);
        EXPECT_NE(std::find(about.begin(), about.end(), FeedStatus(c.name, c.status)), about.end())
            << c.name;
    }
    EXPECT_EQ(events[events.size() - 2], "status " + Utf16ToUtf8(UpdateDoneText(5)));
    EXPECT_EQ(host.pauses, 0);
    EXPECT_EQ(host.sounds, 1);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[4].how, FeedUpdate::Damaged);
    EXPECT_TRUE(results[4].ok) << "what could be read is stored";
    EXPECT_EQ(results[5].how, FeedUpdate::Updated);
    EXPECT_EQ(StoredItems(1), 2);
}

// With offline pages on, a feed reached through a category advances the bar
// only through its pages (100 / items each), a failed one not at all; a
// single chosen feed also by a whole feed.
TEST_F(UpdateWorkerTest, ProgressWithOfflinePages) {
    CCatalogueNode* f1 = AddFeed(category, 1, 3);
    AddFeed(category, 2, 0);
    AddFeed(category, 3, 4);
    struct Case {
        const char* name;
        CCatalogueNode* node;
        std::vector<std::string> progress;
    };
    const Case cases[] = {
        // F1 and F3 download at once: their pages' steps in either order.
        {"category",
         category,
         {"progress 0 0", "progress 2 25", "progress 2 25", "progress 2 25", "progress 2 25",
          "progress 2 33", "progress 2 33", "progress 2 33", "progress 9 3"}},
        {"single feed",
         f1,
         {"progress 0 0", "progress 1 0", "progress 2 33", "progress 2 33", "progress 2 33",
          "progress 9 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingSite site(catalogue);
        site.settings.storeOffline = true;
        CUpdateWorker worker(site, stop);
        worker.Run(PlanUpdate(catalogue, c.node));
        std::vector<std::string> progress = site.Events("progress");
        EXPECT_EQ(progress.front(), c.progress.back()) << "the range first";
        EXPECT_EQ(progress.back(), "progress 0 0") << "the end last";
        std::sort(progress.begin(), progress.end());
        EXPECT_EQ(progress, c.progress);
    }
    EXPECT_TRUE(FileExists(OfflinePagePath(u"3.xml", u"F3 3")));
    // The second run found every page on disk: one request per page in all.
    EXPECT_EQ(server.RequestCount("/page/F1/0"), 1);
}

TEST_F(UpdateWorkerTest, CountsAndTheRangeOfALargeCatalogue) {
    CCatalogue big;
    EXPECT_EQ(CountFeeds(big, nullptr), 0);
    CCatalogueNode* empty = big.AppendCategory(u"empty");
    EXPECT_EQ(CountFeeds(big, nullptr), 0) << "categories without feeds";
    EXPECT_EQ(CountFeeds(big, empty), 0);
    EXPECT_TRUE(PlanUpdate(big, empty).feeds.empty());
    CCatalogueNode* feed = nullptr;
    for (int c = 0; c < 7; ++c) {
        CCatalogueNode* cat = big.AppendCategory(u"c");
        for (int f = 0; f < 100; ++f) {
            feed = big.AppendFeed(cat, u"f", std::make_shared<CFeedEntry>());
        }
    }
    EXPECT_EQ(CountFeeds(big, feed), 1);
    EXPECT_TRUE(PlanUpdate(big, feed).singleFeed);
    EXPECT_EQ(CountFeeds(big, feed->Parent()), 100);
    ASSERT_EQ(CountFeeds(big, nullptr), 700);

    // The range goes out whole (the window keeps it whole); stopping on it
    // ends the run before the first feed.
    CRecordingSite site(big);
    site.onProgress = [&](int, int64_t) { stop = true; };
    CUpdateWorker worker(site, stop);
    EXPECT_TRUE(worker.Run(PlanUpdate(big, nullptr)).empty());
    EXPECT_EQ(site.Events(), std::vector<std::string>{"progress 9 700"});
}

// Nodes are found by id when their turn comes: a feed moved to another
// category meanwhile is still updated, one deleted is skipped (and counts as
// failed), and a renamed one shows its new title.
TEST_F(UpdateWorkerTest, NodesMovedRenamedOrGoneMeanwhile) {
    CCatalogueNode* f1 = AddFeed(category, 1, 1);
    CCatalogueNode* f2 = AddFeed(category, 2, 1);
    CCatalogueNode* f3 = AddFeed(category, 3, 1);
    CCatalogueNode* other = catalogue.AppendCategory(u"其他");
    CRecordingSite site(catalogue);
    bool changed = false;
    site.beforeRead = [&](uint64_t id) {
        if (id == f1->id && !changed) {
            changed = true;
            catalogue.DeleteNode(f2);
            catalogue.MoveFeedTo(f3, other);
            f3->text = u"F3 renamed";
        }
    };
    CUpdateWorker worker(site, stop);
    std::vector<CFeedResult> results = worker.Run(PlanUpdate(catalogue, category));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok);
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(Utf16ToUtf8(results[2].title), "F3 renamed");
    EXPECT_EQ(f3->image, IMAGE_FEED);
    EXPECT_EQ(server.RequestCount("/2"), 0);
    EXPECT_EQ(site.Events("progress").size(), 5u) << "range, three feeds, end";
}

}  // namespace
}  // namespace vantrel::test
