#include "update/CUpdateWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/CUpdateOptions.h"
#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "net/CDataConnection.h"
#include "net/DownloadToFile.h"
#include "platform/CHttpPool.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/CHttpStateStore.h"
#include "update/CItemStore.h"

namespace vantrel {

namespace {

// Transfers at once, and to one server: a browser's manners.
constexpr int kMaxTransfers = 6;
constexpr int kMaxPerHost = 2;
// Feeds handed to the pool, in all and to one server: as many again as it
// runs, queued there, so that a transfer that ends starts the next feed at
// once on the pool's thread, while this one reads and stores a feed.
constexpr int kInPool = 2 * kMaxTransfers;
constexpr int kInPoolPerHost = 2 * kMaxPerHost;
// Download files: one per feed in the pool, and some for downloads that
// ended and wait to be read. When all are taken, no feed is added until
// one is read.
constexpr int kDownloadFiles = kInPool + kMaxTransfers;
// How often a wait looks at the stop flag.
constexpr auto kStopLook = std::chrono::milliseconds(50);

int FeedChildren(const CCatalogueNode& node) {
    int count = 0;
    for (const auto& child : node.Children()) {
        count += child->IsFeed() ? 1 : 0;
    }
    return count;
}

void AppendFeedChildren(const CCatalogueNode& node, std::vector<uint64_t>& feeds) {
    for (const auto& child : node.Children()) {
        if (child->IsFeed()) {
            feeds.push_back(child->id);
        }
    }
}

// text with its first key replaced by value as plain text: a '%' in value
// is never read as a format.
std::u16string Place(std::u16string text, std::u16string_view key, const std::u16string& value) {
    size_t at = text.find(key);
    if (at == std::u16string::npos) {
        return text + value;
    }
    return text.replace(at, key.size(), value);
}

// The site's window behind the stop flag: once the flag is up, status texts
// and progress (the channel's too) go nowhere.
class CStoppableWindow : public CNotifyWindow {
public:
    CStoppableWindow(CNotifyWindow& target, const std::atomic<bool>& stopFlag)
        : target(target), stopFlag(stopFlag) {}
    void SendStatusText(const std::u16string& text) override {
        if (!stopFlag.load()) {
            target.SendStatusText(text);
        }
    }
    void SendProgress(int code, int64_t amount) override {
        if (!stopFlag.load()) {
            target.SendProgress(code, amount);
        }
    }

private:
    CNotifyWindow& target;
    const std::atomic<bool>& stopFlag;
};

// Names the feed in every status text sent through it (the channel's too).
class CTitledWindow : public CNotifyWindow {
public:
    CTitledWindow(CNotifyWindow& target, const std::u16string& title)
        : target(target), title(title) {}
    void SendStatusText(const std::u16string& text) override {
        target.SendStatusText(FeedStatusText(title, text));
    }
    void SendProgress(int code, int64_t amount) override { target.SendProgress(code, amount); }

private:
    CNotifyWindow& target;
    const std::u16string& title;
};

// Lets the stop flag cut the worker thread's pauses short while it runs.
class CPauseStopScope {
public:
    explicit CPauseStopScope(const std::atomic<bool>& flag) { SetPauseStopFlag(&flag); }
    ~CPauseStopScope() { SetPauseStopFlag(nullptr); }
    CPauseStopScope(const CPauseStopScope&) = delete;
    CPauseStopScope& operator=(const CPauseStopScope&) = delete;
};

// The server an address names, as the pool counts servers: scheme, host
// and port, lower case ("http://example.com:8080"); the whole address when
// it has no "://".
std::string ServerOf(const std::u16string& url) {
    std::string text = Utf16ToUtf8(url);
    size_t scheme = text.find("://");
    if (scheme == std::string::npos) {
        return text;
    }
    size_t end = text.find_first_of("/?#", scheme + 3);
    std::string server = text.substr(0, end);
    size_t at = server.rfind('@');
    if (at != std::string::npos && at > scheme) {
        server.erase(scheme + 3, at - scheme - 2);
    }
    for (char& c : server) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    return server;
}

// The download file of transfer slot n (from 1) beside base: "temp-1.xml"
// for "temp.xml".
std::u16string SlotFile(const std::u16string& base, int n) {
    std::u16string number = Ascii(std::to_string(n));
    size_t dot = base.rfind(u'.');
    size_t slash = base.rfind(u'/');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) {
        return base + u"-" + number;
    }
    return base.substr(0, dot) + u"-" + number + base.substr(dot);
}

CFeedResult Result(uint64_t nodeId, const std::u16string& title, bool ok, FeedUpdate how) {
    CFeedResult result;
    result.nodeId = nodeId;
    result.title = title;
    result.ok = ok;
    result.how = how;
    return result;
}

int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A time as the status shows it: local month, day, hour and minute.
std::u16string LocalTimeText(int64_t unixSeconds) {
    std::time_t time = static_cast<std::time_t>(unixSeconds);
    std::tm local = {};
    localtime_r(&time, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%m-%d %H:%M", &local);
    return Ascii(text);
}

}  // namespace

int CountFeeds(const CCatalogue& catalogue, const CCatalogueNode* node) {
    if (!node) {
        int count = 0;
        for (const auto& category : catalogue.Categories()) {
            count += FeedChildren(*category);
        }
        return count;
    }
    int count = FeedChildren(*node);
    return count == 0 && node->IsFeed() ? 1 : count;
}

CUpdatePlan PlanUpdate(const CCatalogue& catalogue, const CCatalogueNode* node) {
    CUpdatePlan plan;
    if (!node) {
        for (const auto& category : catalogue.Categories()) {
            AppendFeedChildren(*category, plan.feeds);
        }
    } else if (node->IsFeed() && FeedChildren(*node) == 0) {
        plan.feeds.push_back(node->id);
        plan.singleFeed = true;
    } else {
        AppendFeedChildren(*node, plan.feeds);
    }
    return plan;
}

CCatalogueNode* ResetUpdatingImage(CCatalogue& catalogue) {
    CCatalogueNode* first = nullptr;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->image == IMAGE_FEED_UPDATING) {
                feed->image = IMAGE_FEED;
                first = first ? first : feed.get();
            }
        }
    }
    if (first) {
        catalogue.NotifyChanged();
    }
    return first;
}

std::optional<CFeedToUpdate> ReadFeedToUpdate(const CCatalogue& catalogue, uint64_t nodeId) {
    const CCatalogueNode* node = catalogue.FindById(nodeId);
    if (!node || !node->entry) {
        return std::nullopt;
    }
    return CFeedToUpdate{node->entry, node->text, node->entry->url, node->entry->fileName};
}

std::u16string UpdatingText(const std::u16string& title) {
    return Place(LoadString(IDS_UPDATING), u"%s", title);
}

std::u16string FeedStatusText(const std::u16string& title, const std::u16string& text) {
    // Both placed at once, so a "%2" in the title stays as it is.
    std::u16string format = LoadString(IDS_FEED_STATUS);
    size_t first = format.find(u"%1");
    size_t second = format.find(u"%2");
    if (first == std::u16string::npos || second == std::u16string::npos || second < first) {
        return title + u" " + text;
    }
    return format.substr(0, first) + title + format.substr(first + 2, second - first - 2) + text +
           format.substr(second + 2);
}

std::u16string UpdateDoneText(int failed) {
    if (failed == 0) {
        return LoadString(IDS_UPDATE_DONE);
    }
    return Place(LoadString(IDS_UPDATE_DONE_FAILURES), u"%d", Ascii(std::to_string(failed)));
}

CUpdateWorker::CUpdateWorker(CUpdateSite& site, const std::atomic<bool>& stopFlag)
    : site(site), stopFlag(stopFlag) {}

// One update. The pool runs on a thread of its own (the driver); this
// thread (the worker's) starts the transfers, one feed at a time as slots
// free up, and takes each finished download in turn: it reads, stores and
// reports it, so the catalogue, the item store and the site are reached
// from this thread only.
class CUpdateWorker::CRun {
public:
    CRun(CUpdateWorker& worker, const CUpdatePlan& plan)
        : site(worker.site),
          stopFlag(worker.stopFlag),
          plan(plan),
          window(worker.site.Window(), worker.stopFlag),
          scratchBase(worker.scratchFile.empty() ? UpdateScratchFile() : worker.scratchFile),
          syncedTest(worker.syncedTest),
          idleWork(worker.idleWork),
          results(plan.feeds.size()),
          slotBusy(kDownloadFiles, false) {}

    ~CRun() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        wake.notify_all();
        if (driver.joinable()) {
            driver.join();
        }
        pool.reset();  // before the slot files go: no transfer writes them any more
        std::error_code ec;
        for (int slot = 1; slot <= kDownloadFiles; ++slot) {
            std::filesystem::remove(ToPath(SlotFile(scratchBase, slot)), ec);
        }
    }
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    std::vector<CFeedResult> Go() {
        window.SendProgress(PROGRESS_RANGE, static_cast<int64_t>(plan.feeds.size()));
        if (Stopped()) {
            return Reached();
        }
        settings = site.ReadSettings();
        if (Stopped()) {
            return Reached();
        }
        options = LoadUpdateOptions();
        states.Open();
        std::error_code ec;
        std::filesystem::create_directories(ToPath(scratchBase).parent_path(), ec);
        for (int slot = 1; slot <= kDownloadFiles; ++slot) {
            RemoveDownloadLeftovers(SlotFile(scratchBase, slot));
        }
        StartPool();
        for (size_t index = 0; index < plan.feeds.size(); ++index) {
            waiting.push_back(index);
        }
        while (true) {
            ShowStarted();
            if (!StartMore()) {
                return Reached();
            }
            if (waiting.empty() && flying.empty() && landed.empty()) {
                break;
            }
            if (landed.empty()) {
                if (idleWork && idleLeft && !flying.empty() && !DoneReady()) {
                    idleLeft = idleWork();
                    continue;
                }
                std::optional<CDone> done = NextDone();
                if (Stopped()) {
                    return Reached();
                }
                if (!done) {
                    continue;
                }
                Land(std::move(*done));
            }
            // Every download that ended meanwhile gives its transfer to the
            // next feed before one of them is read and stored (their files
            // stay apart), so that the network never waits for the writer:
            // downloads that end together would otherwise each wait for the
            // ones read before them.
            while (std::optional<CDone> more = TakeDone()) {
                Land(std::move(*more));
            }
            if (!StartMore()) {
                return Reached();
            }
            ShowStarted();
            CLanded next = std::move(landed.front());
            landed.pop_front();
            const bool goOn = Finish(next.flight, next.result);
            slotBusy[next.flight.slot - 1] = false;
            idleLeft = true;
            if (!goOn || Stopped()) {
                return Reached();
            }
        }
        window.SendStatusText(UpdateDoneText(failed));
        window.SendProgress(PROGRESS_END, 0);
        return Reached();
    }

private:
    struct CFlight {
        size_t index = 0;
        int slot = 0;  // from 1
        std::string server;
        CFeedToUpdate feed;
        CFeedHttpState state;
    };
    struct CDone {
        size_t index = 0;
        CFetchResult result;
    };
    // A download that ended, its transfer given up, waiting to be read.
    struct CLanded {
        CFlight flight;
        CFetchResult result;
    };

    // Moves a finished download's feed out of the transfers.
    void Land(CDone done) {
        auto it = flying.find(done.index);
        CLanded next{std::move(it->second), std::move(done.result)};
        flying.erase(it);
        --perServer[next.flight.server];
        landed.push_back(std::move(next));
    }

    bool Stopped() const { return stopFlag.load(); }

    std::vector<CFeedResult> Reached() {
        std::vector<CFeedResult> reached;
        for (std::optional<CFeedResult>& result : results) {
            if (result) {
                reached.push_back(std::move(*result));
            }
        }
        return reached;
    }

    void StartPool() {
        CHttpPoolOptions poolOptions;
        poolOptions.maxTransfers = kMaxTransfers;
        poolOptions.maxPerHost = kMaxPerHost;
        if (settings.useGateway) {
            poolOptions.proxy = Utf16ToUtf8(GatewayAddress());
        }
        poolOptions.interfaceName = ConnectedInterface();
        CTransferLimits limits = TransferLimits();
        poolOptions.connectTimeoutMs = limits.connectMs;
        poolOptions.stallTimeoutMs = limits.stallMs;
        poolOptions.totalTimeoutMs = options.feedTimeLimitS * 1000;
        poolOptions.maxBodyBytes = static_cast<uint64_t>(options.maxFeedMb) << 20;
        poolOptions.stop = &stopFlag;
        pool = std::make_unique<CHttpPool>(poolOptions);
        // Runs the pool whenever it has requests; between them it waits for
        // the next one, the stop or the end of the update.
        driver = std::thread([this] {
            std::unique_lock lock(mutex);
            while (!finished && !Stopped()) {
                if (pool->Pending() > 0) {
                    lock.unlock();
                    pool->Run();
                    lock.lock();
                    continue;
                }
                wake.wait_for(lock, kStopLook);
            }
        });
    }

    // True when a finished download waits to be read or a started one to
    // be shown.
    bool DoneReady() {
        std::lock_guard lock(mutex);
        return !done.empty() || !started.empty();
    }

    // Shows each feed whose transfer started as updating, unless it was
    // already read meanwhile.
    void ShowStarted() {
        std::deque<size_t> now;
        {
            std::lock_guard lock(mutex);
            now.swap(started);
        }
        for (size_t index : now) {
            if (const CFlight* flight = Unread(index)) {
                site.SetNodeImage(plan.feeds[index], IMAGE_FEED_UPDATING);
                window.SendStatusText(UpdatingText(flight->feed.title));
            }
        }
    }

    // The feed's flight while it downloads or waits to be read; null after.
    const CFlight* Unread(size_t index) const {
        if (auto it = flying.find(index); it != flying.end()) {
            return &it->second;
        }
        auto it = std::find_if(landed.begin(), landed.end(),
                               [index](const CLanded& l) { return l.flight.index == index; });
        return it != landed.end() ? &it->flight : nullptr;
    }

    // A finished download if one is there, without waiting.
    std::optional<CDone> TakeDone() {
        std::lock_guard lock(mutex);
        return PopDone();
    }

    // The first finished download, if any; the mutex is held.
    std::optional<CDone> PopDone() {
        if (done.empty()) {
            return std::nullopt;
        }
        CDone next = std::move(done.front());
        done.pop_front();
        return next;
    }

    // The next finished download; nothing when none came within a look at
    // the stop flag.
    std::optional<CDone> NextDone() {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, kStopLook,
                      [&] { return !done.empty() || !started.empty() || Stopped(); });
        return PopDone();
    }

    // Hands waiting feeds to the pool, in the plan's order, while it has room
    // and a download file is free, skipping those whose server already has
    // its share of the pool; feeds that need no transfer are finished on the
    // way. False when stopped.
    bool StartMore() {
        for (auto it = waiting.begin();
             it != waiting.end() && static_cast<int>(flying.size()) < kInPool && FileFree();) {
            const size_t index = *it;
            auto known = read.find(index);
            if (known == read.end()) {
                std::optional<CFeedToUpdate> feed = site.ReadFeed(plan.feeds[index]);
                if (Stopped()) {
                    return false;
                }
                if (!feed) {  // the node went meanwhile
                    Record(index, Result(plan.feeds[index], u"", false, FeedUpdate::Failed));
                    FeedStep();
                    it = waiting.erase(it);
                    continue;
                }
                if (syncedTest && syncedTest(*feed)) {
                    // Before its HTTP state is read: a synced feed is never
                    // downloaded here, nor moved by a waiting redirect.
                    site.SetNodeImage(plan.feeds[index], IMAGE_FEED);
                    Record(index, Result(plan.feeds[index], feed->title, true, FeedUpdate::Synced));
                    FeedStep();
                    it = waiting.erase(it);
                    if (Stopped()) {
                        return false;
                    }
                    continue;
                }
                known = read.emplace(index, std::move(*feed)).first;
            }
            if (perServer[ServerOf(known->second.url)] >= kInPoolPerHost) {
                ++it;
                continue;
            }
            CFeedToUpdate feed = std::move(known->second);
            read.erase(known);
            it = waiting.erase(it);
            if (!Start(index, std::move(feed)) || Stopped()) {
                return false;
            }
        }
        return !Stopped();
    }

    bool FileFree() const {
        return std::find(slotBusy.begin(), slotBusy.end(), false) != slotBusy.end();
    }

    // One feed whose turn has come: skipped as its HTTP state asks, or its
    // transfer added to the pool. False when stopped.
    bool Start(size_t index, CFeedToUpdate feed) {
        const uint64_t id = plan.feeds[index];
        CTitledWindow titled(window, feed.title);
        CFeedHttpState state = StateForAddress(states.Read(feed.fileName), feed.url);
        bool moved = false;
        if (!state.movedTo.empty() && site.MoveFeed(id, state.movedTo)) {
            // Moved by an update of the command-line tool while the window ran.
            feed.url = state.movedTo;
            state = StateForAddress(state, feed.url);
            states.Write(feed.fileName, state);
            moved = true;
        }
        if (Stopped()) {
            return false;
        }
        if (state.gone && !plan.singleFeed) {
            site.SetNodeImage(id, IMAGE_FEED_FAILED);
            titled.SendStatusText(LoadString(IDS_FEED_SKIPPED_GONE));
            ++failed;  // still dead: the last status keeps counting it
            Record(index, Result(id, feed.title, false, FeedUpdate::Gone));
            FeedStep();
            return !Stopped();
        }
        if (state.retryAfter > NowUnix()) {
            site.SetNodeImage(id, IMAGE_FEED);
            titled.SendStatusText(
                Place(LoadString(IDS_FEED_RETRY_LATER), u"%s", LocalTimeText(state.retryAfter)));
            Record(index, Result(id, feed.title, true, FeedUpdate::Deferred));
            FeedStep();
            return !Stopped();
        }
        state.gone = false;  // updated alone: the user asks to try again

        CFlight flight;
        flight.index = index;
        for (int slot = 1; slot <= kDownloadFiles && flight.slot == 0; ++slot) {
            if (!slotBusy[slot - 1]) {
                slotBusy[slot - 1] = true;
                flight.slot = slot;
            }
        }
        flight.server = ServerOf(feed.url);
        CFetchRequest request;
        // A new address the catalogue has not taken yet is asked directly.
        request.url = Utf16ToUtf8(state.movedTo.empty() ? feed.url : state.movedTo);
        // The validators only while the items they stand for are stored: a
        // store lost meanwhile must not be answered "not modified".
        if (FeedStoreExists(feed.fileName)) {
            request.ifNoneMatch = state.etag;
            request.ifModifiedSince = state.lastModified;
        }
        request.userAgent = kUserAgent;
        request.accept = kFeedAccept;
        request.targetFile = Utf16ToUtf8(SlotFile(scratchBase, flight.slot));
        request.durable = false;  // read at once, never kept
        // The feed shows as updating once its transfer starts, not while it
        // waits in the pool for its server's turn (ShowStarted).
        request.started = [this, index] {
            {
                std::lock_guard lock(mutex);
                started.push_back(index);
            }
            wake.notify_all();
        };
        request.done = [this, index](const CFetchResult& result) {
            {
                std::lock_guard lock(mutex);
                done.push_back({index, result});
            }
            wake.notify_all();
        };
        flight.feed = std::move(feed);
        flight.state = std::move(state);
        if (moved) {
            movedEarlier.insert(index);
        }
        ++perServer[flight.server];
        flying.emplace(index, std::move(flight));
        pool->Add(std::move(request));
        {
            std::lock_guard lock(mutex);  // the driver sees the request before it waits
        }
        wake.notify_all();
        return true;
    }

    // A finished download: read, stored and reported, its HTTP state kept
    // for the next update. False when stopped.
    bool Finish(CFlight& flight, const CFetchResult& result) {
        const uint64_t id = plan.feeds[flight.index];
        CFeedToUpdate& feed = flight.feed;
        CFeedHttpState& state = flight.state;
        CTitledWindow titled(window, feed.title);
        CFeedResult outcome = Result(id, feed.title, false, FeedUpdate::Failed);
        std::u16string failure;
        bool sound = true;
        CChannel channel;
        channel.SetNotifyWindow(&titled);
        channel.SetStopFlag(&stopFlag);
        channel.SetPaced(false);
        channel.retention = settings.retention;
        switch (result.outcome) {
            case FetchOutcome::Stopped:
                return false;
            case FetchOutcome::NotModified:
                outcome.how = FeedUpdate::NotModified;
                break;
            case FetchOutcome::Complete: {
                channel.storeName = feed.fileName;
                channel.downloaded = true;  // its pages may be saved
                channel.SetSource({Utf8ToUtf16(result.effectiveUrl.empty() ? Utf16ToUtf8(feed.url)
                                                                           : result.effectiveUrl),
                                   ContentTypeCharset(result.contentType)});
                if (!channel.LoadFeedFile(SlotFile(scratchBase, flight.slot))) {
                    sound = false;  // the channel said why: a document, not the network
                    break;
                }
                if (Stopped()) {
                    return false;
                }
                // The node may have gone during the download: its store
                // must not come back.
                std::optional<CFeedToUpdate> now = site.ReadFeed(id);
                if (Stopped()) {
                    return false;
                }
                if (!now) {
                    Record(flight.index, Result(id, feed.title, false, FeedUpdate::Failed));
                    FeedStep();
                    return !Stopped();
                }
                if (channel.StoreItems() != 1) {
                    break;  // the store said why
                }
                outcome.how = channel.damaged ? FeedUpdate::Damaged : FeedUpdate::Updated;
                outcome.newItems = channel.newItems;
                break;
            }
            case FetchOutcome::HttpError:
                if (result.status == 410) {
                    state.gone = true;
                    outcome.how = FeedUpdate::Gone;
                    failure = LoadString(IDS_FEED_GONE);
                } else if (result.retryAfter) {
                    state.retryAfter = std::chrono::duration_cast<std::chrono::seconds>(
                                           result.retryAfter->time_since_epoch())
                                           .count();
                    failure = Place(LoadString(IDS_FEED_RETRY_LATER), u"%s",
                                    LocalTimeText(state.retryAfter));
                } else {
                    failure = LoadString(IDS_UPDATE_FAILED);
                }
                break;
            case FetchOutcome::TimedOut:
                failure = LoadString(IDS_FEED_TIMED_OUT);
                break;
            case FetchOutcome::TooLarge:
                failure = Place(LoadString(IDS_FEED_TOO_LARGE), u"%d",
                                Ascii(std::to_string(options.maxFeedMb)));
                break;
            case FetchOutcome::WriteFailed:
                // Not the network's fault: the user is sent to the disk.
                failure = LoadString(IDS_SAVE_FAILED);
                break;
            case FetchOutcome::Failed:
                failure = LoadString(IDS_UPDATE_FAILED);
                break;
        }
        const bool arrived = outcome.how == FeedUpdate::Updated ||
                             outcome.how == FeedUpdate::Damaged ||
                             outcome.how == FeedUpdate::NotModified;
        if (arrived) {
            // The validators now stand for what is stored.
            if (outcome.how != FeedUpdate::NotModified || !result.etag.empty()) {
                state.etag = result.etag;
            }
            if (outcome.how != FeedUpdate::NotModified || !result.lastModified.empty()) {
                state.lastModified = result.lastModified;
            }
            state.retryAfter = 0;
            state.gone = false;
            if (!result.permanentUrl.empty()) {
                outcome.newUrl = Utf8ToUtf16(result.permanentUrl);
                if (site.MoveFeed(id, outcome.newUrl)) {
                    state.url = outcome.newUrl;
                    state.movedTo.clear();
                    outcome.moved = true;
                } else {
                    state.movedTo = outcome.newUrl;
                }
                if (Stopped()) {
                    return false;
                }
            }
        }
        outcome.moved = outcome.moved || movedEarlier.count(flight.index) > 0;
        if (outcome.moved && outcome.newUrl.empty()) {
            outcome.newUrl = feed.url;
        }
        states.Write(feed.fileName, state);

        outcome.ok = arrived;
        if (!failure.empty()) {
            titled.SendStatusText(failure);
        }
        site.SetNodeImage(id, arrived ? IMAGE_FEED : IMAGE_FEED_FAILED);
        if (outcome.how != FeedUpdate::Updated && outcome.how != FeedUpdate::NotModified) {
            ++failed;
        }
        if (!arrived && sound && !sounded) {
            sounded = true;
            Host().PlayFailureSound();
        }
        Record(flight.index, outcome);
        if (outcome.how == FeedUpdate::Updated && !Stopped()) {
            settings.storeOffline = site.ReadSettings().storeOffline;
            if (settings.storeOffline && !Stopped()) {
                channel.SaveOfflinePages(&window);
            }
        }
        if (Stopped()) {
            return false;
        }
        if (outcome.how == FeedUpdate::Updated || outcome.how == FeedUpdate::NotModified) {
            if (outcome.moved) {
                titled.SendStatusText(Place(LoadString(IDS_FEED_MOVED), u"%s", outcome.newUrl));
            } else {
                titled.SendStatusText(LoadString(
                    outcome.how == FeedUpdate::Updated ? IDS_UPDATE_DONE : IDS_FEED_NOT_MODIFIED));
            }
        }
        FeedStep();
        return !Stopped();
    }

    // One feed done: a step of the bar, unless the offline pages move it
    // (a list of feeds with offline pages on); a single chosen feed moves it
    // in any case.
    void FeedStep() {
        if (!settings.storeOffline || plan.singleFeed) {
            window.SendProgress(PROGRESS_FEED, 0);
        }
    }

    void Record(size_t index, CFeedResult result) { results[index] = std::move(result); }

    CUpdateSite& site;
    const std::atomic<bool>& stopFlag;
    const CUpdatePlan& plan;
    CStoppableWindow window;
    std::u16string scratchBase;
    const CUpdateWorker::SyncedTest& syncedTest;
    const CUpdateWorker::IdleWork& idleWork;
    bool idleLeft = true;  // idleWork may have something to do
    CUpdateSettings settings;
    CUpdateOptions options;
    CHttpStateStore states;
    std::vector<std::optional<CFeedResult>> results;
    int failed = 0;
    bool sounded = false;

    std::deque<size_t> waiting;            // not started, in the plan's order
    std::map<size_t, CFeedToUpdate> read;  // read, waiting for their server's turn
    std::map<size_t, CFlight> flying;      // transfers in the pool
    std::map<std::string, int> perServer;  // transfers in the pool per server
    std::vector<bool> slotBusy;            // download files in use
    std::deque<CLanded> landed;            // downloads ended, to be read in turn
    std::set<size_t> movedEarlier;         // moved to a waiting address at the start

    // Shared with the driver thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<CDone> done;
    std::deque<size_t> started;  // feeds whose transfer started, to be shown
    bool finished = false;
    std::unique_ptr<CHttpPool> pool;
    std::thread driver;  // last: runs while the rest exists
};

std::vector<CFeedResult> CUpdateWorker::Run(const CUpdatePlan& plan) {
    CPauseStopScope pauses(stopFlag);
    CRun run(*this, plan);
    return run.Go();
}

}  // namespace vantrel
