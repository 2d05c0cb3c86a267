// The update commands on the interface side: nothing to update, a failed
// connection, an update to its end, stopping in the middle of a transfer,
// and closing the window while a worker runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <algorithm>
#include <memory>
#include <thread>

#include "base/CSettings.h"
#include "base/CUpdateOptions.h"
#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"
#include "ui/CUpdateController.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"

namespace vantrel {
namespace {

using test::WaitUntil;

bool OnInterfaceThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

class CCountingHost : public CHost {
public:
    void PlayFailureSound() override { ++sounds; }
    void Pause(int) override {}
    int sounds = 0;
};

// The main window's receiving end: what reaches it, in order, and that it
// reaches it on the interface thread only.
class CFakeWindow : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override {
        EXPECT_TRUE(OnInterfaceThread());
        log.push_back("status " + Utf16ToUtf8(text));
    }
    void SendProgress(int code, int64_t amount) override {
        EXPECT_TRUE(OnInterfaceThread());
        log.push_back("progress " + std::to_string(code) + " " + std::to_string(amount));
    }
    std::vector<std::string> log;
};

std::string Status(int id) {
    return "status " + Utf16ToUtf8(LoadString(id));
}

std::string Feed(const std::string& name) {
    return "<rss><channel><title>" + name + "</title><item><title>" + name +
           "</title><link>http://example.invalid/" + name + "</link></item></channel></rss>";
}

class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHost(&host);
        SetTransferLimits({2000, 60000});
        ASSERT_TRUE(MountVolume(AppFolder() + u"/RSSBASE.dbs"));
        catalogue.onChanged = [] { EXPECT_TRUE(OnInterfaceThread()); };
        news = catalogue.AppendCategory(u"新闻");
        controller = std::make_unique<CUpdateController>(catalogue, settings, window, [this] {
            ++connects;
            return connectionUp;
        });
        QObject::connect(controller.get(), &CUpdateController::StateChanged,
                         [this](UpdateState state) { states.push_back(state); });
    }
    void TearDown() override {
        controller.reset();
        SetHost(nullptr);
        SetTransferLimits({});
    }
    CCatalogueNode* AddFeed(CCatalogueNode* category, const std::string& name,
                            const std::string& path) {
        return catalogue.AppendFeed(
            category, Ascii(name),
            std::make_shared<CFeedEntry>(CFeedEntry{server.Url16(path), Ascii(name + ".xml")}));
    }
    bool WaitForRequest(const std::string& path) {
        return WaitUntil([&] { return server.RequestCount(path) > 0; }, 10000);
    }

    test::CTempFolder folder;
    test::CHttpTestServer server;
    CCountingHost host;
    CCatalogue catalogue;
    CCatalogueNode* news = nullptr;
    CSettings settings;
    CFakeWindow window;
    bool connectionUp = true;
    int connects = 0;
    std::vector<UpdateState> states;
    std::unique_ptr<CUpdateController> controller;
};

TEST_F(UpdateControllerTest, NothingToUpdateOrNoConnection) {
    catalogue.AppendCategory(u"空");
    catalogue.Select(news);
    controller->OnUpdateAll();
    controller->OnUpdate();
    EXPECT_EQ(connects, 0) << "categories without feeds: nothing happens";

    server.Serve("/a", Feed("A"));
    CCatalogueNode* a = AddFeed(news, "A", "/a");
    catalogue.Select(catalogue.Categories()[1].get());  // the empty category
    controller->OnUpdate();
    EXPECT_EQ(connects, 0);

    connectionUp = false;
    catalogue.Select(a);
    controller->OnUpdate();
    controller->OnUpdateAll();
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(window.log, std::vector<std::string>(2, Status(IDS_CONNECT_FAILED)));
    EXPECT_EQ(host.sounds, 2);
    EXPECT_EQ(controller->State(), UpdateState::Idle);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(server.RequestCount("/a"), 0);
}

TEST_F(UpdateControllerTest, UpdateAllRunsToTheEnd) {
    server.Serve("/a", Feed("A"));
    AddFeed(news, "A", "/a");
    AddFeed(news, "B", "/missing");
    EXPECT_EQ(controller->CountFeeds(nullptr), 2);
    controller->OnUpdateAll();
    EXPECT_EQ(controller->State(), UpdateState::UpdatingAll);
    controller->OnUpdateAll();  // refused while it runs
    ASSERT_TRUE(WaitUntil([&] { return controller->State() == UpdateState::Idle; }, 10000));
    EXPECT_EQ(states, (std::vector<UpdateState>{UpdateState::UpdatingAll, UpdateState::Idle}));
    // A and B download at once: each one's statuses in order, the count last.
    ASSERT_EQ(window.log.size(), 9u);
    EXPECT_EQ(window.log.front(), "progress 9 2");
    EXPECT_EQ(window.log[7], "status " + Utf16ToUtf8(UpdateDoneText(1)));
    EXPECT_EQ(window.log.back(), "progress 0 0");
    std::vector<std::string> middle(window.log.begin() + 1, window.log.begin() + 7);
    auto at = [&](const std::string& event) {
        return std::find(middle.begin(), middle.end(), event) - middle.begin();
    };
    const std::string aDone = "status A：" + Utf16ToUtf8(LoadString(IDS_UPDATE_DONE));
    const std::string bFailed = "status B：" + Utf16ToUtf8(LoadString(IDS_UPDATE_FAILED));
    EXPECT_LT(at("status 正在更新:A"), at(aDone));
    EXPECT_LT(at("status 正在更新:B"), at(bFailed));
    EXPECT_LT(at(bFailed), 6);
    EXPECT_EQ(std::count(middle.begin(), middle.end(), "progress 1 0"), 2);
    EXPECT_EQ(host.sounds, 1);
    EXPECT_EQ(news->Children()[0]->image, IMAGE_FEED);
    EXPECT_EQ(news->Children()[1]->image, IMAGE_FEED_FAILED);
    EXPECT_EQ(connects, 1);
}

// Stop in the middle of the second feed's transfer: at once the bar goes
// (progress end), the state is 0, the welcome text shows and the feed gets
// its ordinary image; the worker sends nothing more; a new update runs.
TEST_F(UpdateControllerTest, StopInTheMiddleOfATransfer) {
    server.Serve("/a", Feed("A"));
    server.ServeHold("/held", "<rss><channel>", std::chrono::seconds(30));
    CCatalogueNode* a = AddFeed(news, "A", "/a");
    CCatalogueNode* held = AddFeed(news, "H", "/held");
    catalogue.Select(news);
    controller->OnUpdate();
    EXPECT_EQ(controller->State(), UpdateState::UpdatingSelection);
    ASSERT_TRUE(WaitForRequest("/held"));
    ASSERT_TRUE(WaitUntil([&] { return held->image == IMAGE_FEED_UPDATING; }));

    controller->OnUpdate();  // "停止更新"
    EXPECT_EQ(controller->State(), UpdateState::Idle);
    EXPECT_EQ(states,
              (std::vector<UpdateState>{UpdateState::UpdatingSelection, UpdateState::Idle}));
    EXPECT_EQ(held->image, IMAGE_FEED);
    EXPECT_EQ(a->image, IMAGE_FEED);
    std::vector<std::string> atStop = window.log;
    ASSERT_GE(atStop.size(), 3u);
    EXPECT_EQ(atStop.front(), Status(IDS_START_UPDATE));
    EXPECT_EQ(atStop[atStop.size() - 2], "progress 0 0");
    EXPECT_EQ(atStop.back(), Status(IDS_WELCOME));
    QTest::qWait(300);
    EXPECT_EQ(window.log, atStop) << "nothing after the stop";

    catalogue.Select(a);
    controller->OnUpdate();
    EXPECT_EQ(controller->State(), UpdateState::UpdatingSelection);
    ASSERT_TRUE(WaitUntil([&] { return controller->State() == UpdateState::Idle; }, 10000));
    EXPECT_EQ(window.log.back(), "progress 0 0");
    EXPECT_EQ(server.RequestCount("/a"), 2);
}

// The window may close with a worker waiting for a call to the interface
// thread (no event was handled since the start) or in a transfer: neither
// holds the close up.
TEST_F(UpdateControllerTest, ClosingDuringAnUpdateEndsTheWorker) {
    server.ServeHold("/held", "<rss><channel>", std::chrono::seconds(30));
    AddFeed(news, "H", "/held");
    for (bool inTransfer : {false, true}) {
        SCOPED_TRACE(inTransfer);
        auto updating =
            std::make_unique<CUpdateController>(catalogue, settings, window, [] { return true; });
        updating->OnUpdateAll();
        if (inTransfer) {
            ASSERT_TRUE(WaitForRequest("/held"));
        } else {
            // No event is handled meanwhile: the worker waits for its first
            // call to this thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        auto start = std::chrono::steady_clock::now();
        updating.reset();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
            << "the server holds the feed for 30 s";
    }
    EXPECT_EQ(server.RequestCount("/held"), 1);
}

// update.conf asks for an update at start: it runs as "全部更新", and when it
// ends while the window is not active it tells how many items arrived; a
// later run with nothing new, or one the user watched, tells nothing.
TEST_F(UpdateControllerTest, AutomaticUpdateAtStartNotifiesWhenUnwatched) {
    CUpdateOptions options;
    options.updateAtStart = true;
    ASSERT_TRUE(SaveUpdateOptions(options));
    struct Case {
        const char* newFeed;  // added before the run: its item is new
        bool active;
        std::vector<int> notified;
    };
    const Case cases[] = {{"A", false, {1}}, {nullptr, false, {}}, {"B", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        if (c.newFeed) {
            std::string path = std::string("/") + c.newFeed;
            server.Serve(path, Feed(c.newFeed));
            AddFeed(news, c.newFeed, path);
        }
        std::vector<int> notified;
        auto automatic =
            std::make_unique<CUpdateController>(catalogue, settings, window, [] { return true; });
        std::vector<UpdateState> seen;
        QObject::connect(automatic.get(), &CUpdateController::StateChanged,
                         [&](UpdateState state) { seen.push_back(state); });
        automatic->StartAutomatic([&] { return c.active; },
                                  [&](int added) { notified.push_back(added); });
        ASSERT_TRUE(WaitUntil([&] { return seen.size() == 2; }, 10000));
        EXPECT_EQ(seen, (std::vector<UpdateState>{UpdateState::UpdatingAll, UpdateState::Idle}));
        if (c.notified.empty()) {
            QTest::qWait(200);  // the worker's last call comes after the end
        } else {
            ASSERT_TRUE(WaitUntil([&] { return !notified.empty(); }));
        }
        EXPECT_EQ(notified, c.notified);
    }
    EXPECT_EQ(server.RequestCount("/A"), 3);
}

}  // namespace
}  // namespace vantrel
