#include "update/CUpdateWorker.h"

#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "platform/Host.h"
#include "update/CChannel.h"

namespace vantrel {

namespace {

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

// Lets the stop flag cut the worker thread's pauses short while it runs.
class CPauseStopScope {
public:
    explicit CPauseStopScope(const std::atomic<bool>& flag) { SetPauseStopFlag(&flag); }
    ~CPauseStopScope() { SetPauseStopFlag(nullptr); }
    CPauseStopScope(const CPauseStopScope&) = delete;
    CPauseStopScope& operator=(const CPauseStopScope&) = delete;
};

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
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->image == IMAGE_FEED_UPDATING) {
                feed->image = IMAGE_FEED;
                catalogue.NotifyChanged();
                return feed.get();
            }
        }
    }
    return nullptr;
}

std::optional<CFeedToUpdate> ReadFeedToUpdate(const CCatalogue& catalogue, uint64_t nodeId) {
    const CCatalogueNode* node = catalogue.FindById(nodeId);
    if (!node || !node->entry) {
        return std::nullopt;
    }
    return CFeedToUpdate{node->entry, node->text, node->entry->url, node->entry->fileName};
}

std::u16string UpdatingText(const std::u16string& title) {
    // The title is put in place of "%s" as plain text: a '%' in a title is
    // never read as a format.
    std::u16string text = LoadString(IDS_UPDATING);
    size_t at = text.find(u"%s");
    if (at == std::u16string::npos) {
        return text + title;
    }
    return text.replace(at, 2, title);
}

CUpdateWorker::CUpdateWorker(CUpdateSite& site, const std::atomic<bool>& stopFlag)
    : site(site), stopFlag(stopFlag) {}

std::vector<CFeedResult> CUpdateWorker::Run(const CUpdatePlan& plan) {
    CPauseStopScope pauses(stopFlag);
    CStoppableWindow window(site.Window(), stopFlag);
    std::vector<CFeedResult> results;
    window.SendProgress(PROGRESS_RANGE, static_cast<int64_t>(plan.feeds.size()));
    for (uint64_t id : plan.feeds) {
        if (!UpdateFeed(id, plan.singleFeed, window, results)) {
            return results;  // stopped: the end is not ours to send
        }
    }
    window.SendProgress(PROGRESS_END, 0);
    return results;
}

bool CUpdateWorker::UpdateFeed(uint64_t nodeId, bool singleFeed, CNotifyWindow& window,
                               std::vector<CFeedResult>& results) {
    if (Stopped()) {
        return false;
    }
    site.SetNodeImage(nodeId, IMAGE_FEED_UPDATING);
    std::optional<CFeedToUpdate> feed;
    CUpdateSettings settings;
    if (!Stopped()) {
        feed = site.ReadFeed(nodeId);
    }
    if (!Stopped()) {
        settings = site.ReadSettings();
    }
    if (Stopped()) {
        return false;
    }
    // Every feed moves the bar the same way: by 100 unless the offline pages
    // move it (list form); a single chosen feed by 100 in any case.
    const bool feedStep = !settings.storeOffline || singleFeed;
    if (!feed) {
        results.push_back({nodeId, u"", false});  // the node went meanwhile
        if (feedStep) {
            window.SendProgress(PROGRESS_FEED, 0);
        }
        return !Stopped();
    }

    window.SendStatusText(UpdatingText(feed->title));
    CChannel channel;
    channel.SetNotifyWindow(&window);
    channel.SetStopFlag(&stopFlag);
    channel.SetScratchFile(scratchFile);
    channel.retention = settings.retention;
    bool refreshed = channel.Refresh(feed->url, feed->fileName, settings.useGateway);
    if (Stopped()) {
        return false;  // nothing stored; the stop resets the node's image
    }
    bool stored = false;
    if (refreshed) {
        stored = channel.StoreItems() == 1;
        site.SetNodeImage(nodeId, IMAGE_FEED);
    } else {
        site.SetNodeImage(nodeId, IMAGE_FEED_FAILED);
    }
    results.push_back({nodeId, feed->title, refreshed && stored});
    if (refreshed && settings.storeOffline && !Stopped()) {
        channel.SaveOfflinePages(&window);
    }
    if (Stopped()) {
        return false;
    }
    window.SendStatusText(LoadString(IDS_UPDATE_DONE));
    if (feedStep) {
        window.SendProgress(PROGRESS_FEED, 0);
    }
    return !Stopped();
}

}  // namespace vantrel
