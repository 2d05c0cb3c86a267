// update [--all | --category NAME | --feed TITLE]: updates feeds as the
// program's update commands do, with the same worker, and prints how each
// feed went ("state": updated, not-modified, damaged, failed, gone,
// deferred, synced; "newUrl" and "moved" for a feed that moved for good). A
// feed synced with the account's feed server is not downloaded ("synced"):
// the sync that follows the feeds takes its items from the server. It may run
// while the program is open (the item store allows a second writer), for
// instance from a timer; the feed list is then the window's, so a moved
// feed's new address waits for the window's next update.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/CSettings.h"
#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "net/CDataConnection.h"
#include "platform/CSecretStore.h"
#include "platform/InstanceLock.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sync/FeedSync.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"
#include "update/ItemSearch.h"
#include "update/ItemVolume.h"

namespace vantrel::cli {

namespace {

// The page cache of each of the run's connections to the item volume: some
// 300 KB less at the peak of a first update than 512 KiB, the time the
// same (the pages it lets go stay in the system's file cache).
constexpr int kToolPageCacheKiB = 256;

// The log size (pages of 4 KiB) at which the run's commits copy the log into
// the volume: a first update copies a quarter as often as with the default,
// the log stays under 16 MiB however large the update.
constexpr int kToolCheckpointPages = 4096;

// Raised by SIGINT and SIGTERM: the worker stops as the stop command stops
// it, so nothing is left half written.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int) {
    stopRequested.store(true);
}

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The status line is standard error, one text a line; the progress bar is
// not shown.
class CStderrWindow : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override {
        std::string line = Utf16ToUtf8(text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    void SendProgress(int, int64_t) override {}
};

// The catalogue as the worker sees it, reached directly: there is no other
// thread. The settings are read from their file for every feed, so a change
// saved by the program meanwhile counts from the next feed, as it would there.
class CToolSite : public CUpdateSite {
public:
    explicit CToolSite(CCatalogue& catalogue) : catalogue(catalogue) {}
    std::optional<CFeedToUpdate> ReadFeed(uint64_t nodeId) override {
        return ReadFeedToUpdate(catalogue, nodeId);
    }
    void SetNodeImage(uint64_t nodeId, int image) override {
        if (CCatalogueNode* node = catalogue.FindById(nodeId)) {
            node->image = image;
        }
    }
    CUpdateSettings ReadSettings() override {
        CSettings settings;
        LoadSettings(settings);
        return {
            settings.useGateway, settings.storeOffline, {settings.keepDays, settings.keepItems}};
    }
    CNotifyWindow& Window() override { return window; }
    // The feed list is the window's while it runs: the new address then
    // waits in the feed's HTTP state for the window's next update.
    bool MoveFeed(uint64_t nodeId, const std::u16string& newUrl) override {
        CCatalogueNode* node = catalogue.FindById(nodeId);
        if (!node || !node->entry || WindowRuns()) {
            return false;
        }
        node->entry->url = newUrl;
        moved = true;
        return true;
    }
    // Whether a feed took a new address (the feed list is to be saved).
    bool Moved() const { return moved; }

private:
    static bool WindowRuns() {
        return InstanceLockHeld(InstanceLockBase(DefaultRuntimeFolder(), Utf16ToUtf8(AppFolder())) +
                                ".lock");
    }

    CCatalogue& catalogue;
    CStderrWindow window;
    bool moved = false;
};

enum class Scope { All, Category, Feed };

int Usage() {
    PrintError("usage: update [--all | --category NAME | --feed TITLE]");
    return EXIT_USAGE;
}

// With a sync account set up, every update also syncs, after the feeds, on
// the catalogue it updated. Only a password from the secret store is used:
// an update never asks for one, and any failure (a 401 included) is a status
// line on standard error that leaves the update's outcome as it was;
// `vantrel-cli sync` is where the user answers for the account.
void SyncWithUpdate(CCatalogue& catalogue, CNotifyWindow& window) {
    CSyncAccount account = LoadSyncAccount();
    if (!account.Configured()) {
        return;
    }
    CSecretReply secret = CSecretStore().Lookup(account.server, account.user);
    if (secret.status != SecretStatus::Ok) {
        window.SendStatusText(LoadString(secret.status == SecretStatus::NoService
                                             ? IDS_SYNC_NO_SECRET_STORE
                                             : IDS_SYNC_NO_ACCOUNT));
        return;
    }
    if (!MountVolume(ItemVolumePath())) {
        window.SendStatusText(LoadString(IDS_SYNC_STORE_FAILED));
        return;
    }
    ConnectFeedStores(catalogue);
    catalogue.onFeedDeleted = nullptr;
    CReaderClient client(account.server);
    CSyncResult result = RunSync(catalogue, client, account, secret.secret);
    if (result.catalogueChanged && !CFeedListFile().SaveFeedList(catalogue)) {
        window.SendStatusText(LoadString(IDS_SAVE_FAILED));
    }
    window.SendStatusText(LoadString(SyncStatusStringId(result.status)));
}

const char* StateName(FeedUpdate how) {
    switch (how) {
        case FeedUpdate::Updated:
            return "updated";
        case FeedUpdate::NotModified:
            return "not-modified";
        case FeedUpdate::Damaged:
            return "damaged";
        case FeedUpdate::Failed:
            return "failed";
        case FeedUpdate::Gone:
            return "gone";
        case FeedUpdate::Deferred:
            return "deferred";
        case FeedUpdate::Synced:
            return "synced";
    }
    return "failed";
}

void PrintResults(const std::vector<CFeedResult>& results) {
    CJsonWriter json;
    json.BeginObject().Key("feeds").BeginArray();
    for (const CFeedResult& result : results) {
        json.BeginObject().Key("title").String(result.title).Key("ok").Bool(result.ok);
        json.Key("state").Utf8String(StateName(result.how));
        if (!result.newUrl.empty()) {
            json.Key("newUrl").String(result.newUrl).Key("moved").Bool(result.moved);
        }
        json.EndObject();
    }
    json.EndArray().EndObject();
    PrintJson(json.Text());
}

}  // namespace

const CCatalogueNode* FindCategory(const CCatalogue& catalogue, const std::u16string& name) {
    for (const auto& category : catalogue.Categories()) {
        if (category->text == name) {
            return category.get();
        }
    }
    return nullptr;
}

const CCatalogueNode* FindFeed(const CCatalogue& catalogue, const std::u16string& title) {
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->IsFeed() && feed->text == title) {
                return feed.get();
            }
        }
    }
    return nullptr;
}

int CmdUpdate(const Args& args) {
    Scope scope = Scope::All;
    std::u16string name;
    if (args.size() == 1 && args[0] == "--all") {
        scope = Scope::All;
    } else if (args.size() == 2 && (args[0] == "--category" || args[0] == "--feed")) {
        scope = args[0] == "--category" ? Scope::Category : Scope::Feed;
        name = Utf8ToUtf16(args[1]);
    } else if (!args.empty()) {
        return Usage();
    }

    CSettings settings;
    LoadSettings(settings);
    CCatalogue catalogue;
    std::error_code ec;
    if (std::filesystem::exists(FeedListPath(), ec) && !CFeedListFile().LoadFeedList(catalogue)) {
        PrintError("update: cannot read " + FeedListPath().string());
        return EXIT_USAGE;
    }
    const CCatalogueNode* node = nullptr;
    if (scope == Scope::Category && !(node = FindCategory(catalogue, name))) {
        PrintError("update: no category named '" + args[1] + "'");
        return EXIT_USAGE;
    }
    if (scope == Scope::Feed && !(node = FindFeed(catalogue, name))) {
        PrintError("update: no feed titled '" + args[1] + "'");
        return EXIT_USAGE;
    }
    CUpdatePlan plan = PlanUpdate(catalogue, node);
    if (plan.feeds.empty()) {
        CStderrWindow window;
        SyncWithUpdate(catalogue, window);
        PrintResults({});  // nothing to update, as the commands do nothing
        return EXIT_OK;
    }

    // The run stores every new item once and reads little back: its
    // connections read through a small page cache instead of mapping the
    // volume, whose touched pages would all count in its peak memory.
    SetVolumeMemory(0, kToolPageCacheKiB);
    SetVolumeCheckpointPages(kToolCheckpointPages);
    std::u16string volume = ItemVolumePath();
    if (!MountVolume(volume)) {
        PrintError(Utf16ToUtf8(LoadString(IDS_VOLUME_MOUNT_ERROR)) + " (" + Utf16ToUtf8(volume) +
                   ")");
        return EXIT_FAILED;
    }
    CDataConnection connection;
    connection.SetDestination(settings.connection);
    if (connection.Connect() < 0) {
        PrintError(Utf16ToUtf8(LoadString(IDS_CONNECT_FAILED)));
        return EXIT_FAILED;
    }

    CToolSite site(catalogue);
    if (scope != Scope::All) {
        site.Window().SendStatusText(LoadString(IDS_START_UPDATE));
    }
    CatchStopSignals();
    CUpdateWorker worker(site, stopRequested);
    // A scratch file of its own, so that an update of the program running at
    // the same time keeps its own.
    std::u16string scratch =
        AppFolder() + u"/LocalFeeds/cli-update-" + Ascii(std::to_string(getpid())) + u".xml";
    worker.SetScratchFile(scratch);
    // Synced feeds take their items from the sync below, not from their sites.
    worker.SetSyncedFeeds(SyncedFeedTest(LoadSyncAccount()));
    // The items stored so far are indexed while downloads are under way;
    // once they all are, the log is copied into the volume meanwhile, so
    // that closing the volume at the end has little left to copy.
    CSearchIndexer indexer(kToolIndexBatch);
    worker.SetIdleWork([&indexer] {
        if (indexer.Step() > 0) {
            return true;
        }
        indexer.Checkpoint();
        return false;
    });
    std::vector<CFeedResult> results = worker.Run(plan);
    std::filesystem::remove(ToPath(scratch), ec);
    // Storing only left the new items for the search index: what the waits
    // for downloads did not index is indexed now, so that the volume is left
    // complete.
    if (!indexer.Finish()) {
        PrintError("update: the search index cannot be written; a search finishes it");
    }
    if (site.Moved() && !CFeedListFile().SaveFeedList(catalogue)) {
        PrintError(Utf16ToUtf8(LoadString(IDS_SAVE_FAILED)) + " (" + FeedListPath().string() + ")");
    }
    if (!stopRequested.load()) {
        SyncWithUpdate(catalogue, site.Window());
    }

    PrintResults(results);
    bool allOk = results.size() == plan.feeds.size();
    for (const CFeedResult& result : results) {
        allOk = allOk && result.ok;
    }
    return allOk ? EXIT_OK : EXIT_FAILED;
}

}  // namespace vantrel::cli
