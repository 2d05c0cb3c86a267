#pragma once
// The update worker: downloads feeds several at once, politely (conditional
// requests, redirects and Retry-After remembered per feed in the HTTP state
// store), stores their new items one feed at a time, saves the pages behind
// them when the settings ask for it, and reports status texts and progress. The program runs it on
// a thread of its own, the command-line tool on its only thread; both run this same code.
//
// The worker never touches the catalogue itself. It reaches the catalogue,
// the settings and the window through a CUpdateSite, addressing nodes by
// their stable id, so a node moved meanwhile is still found and one that is
// gone is skipped (also when it goes during its download: its items are then
// not stored). It keeps the CFeedEntry it is updating, so the entry stays
// valid whatever happens to its node.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update/Retention.h"

namespace vantrel {

class CCatalogue;
class CCatalogueNode;
class CNotifyWindow;
struct CFeedEntry;

// What one update works on, fixed when it starts: the feed nodes in order,
// and whether the user chose a single feed (which advances the progress bar
// whatever the offline setting).
struct CUpdatePlan {
    std::vector<uint64_t> feeds;  // node ids
    bool singleFeed = false;
};

// Catalogue side; call these where the catalogue lives (the interface
// thread in the program).
//
// With no node, the number of feeds of every category; with a node, the
// number of its children that are feeds, or 1 when it has none and is
// itself a feed.
int CountFeeds(const CCatalogue& catalogue, const CCatalogueNode* node);
// The feeds under node (null: every feed, categories and their feeds in
// order); a feed node alone gives the single-feed form. Holds exactly
// CountFeeds(catalogue, node) feeds.
CUpdatePlan PlanUpdate(const CCatalogue& catalogue, const CCatalogueNode* node);
// Gives every feed node that shows the updating image (several transfers
// run at once) its ordinary feed image again. Returns the first such node
// (categories in order, their feeds in order), or null when none was showing
// it.
CCatalogueNode* ResetUpdatingImage(CCatalogue& catalogue);

// A feed as the worker reads it when its turn comes: the entry itself (kept
// alive for the whole refresh) and copies of what the refresh uses, so the
// worker never reads fields that the interface may change meanwhile.
struct CFeedToUpdate {
    std::shared_ptr<CFeedEntry> entry;
    std::u16string title;  // the node's label
    std::u16string url;
    std::u16string fileName;
};

// The feed node of that id as the worker reads it, for a site's ReadFeed;
// nothing when the node no longer exists or carries no entry. Call it where
// the catalogue lives.
std::optional<CFeedToUpdate> ReadFeedToUpdate(const CCatalogue& catalogue, uint64_t nodeId);

// The settings the worker reads. useGateway is read once when the
// update starts (all its transfers share one route); storeOffline afresh for
// every feed that arrives, and so is retention.
struct CUpdateSettings {
    bool useGateway = false;
    bool storeOffline = false;
    CRetention retention;  // applied after the feed's items are stored
};

// How the worker reaches the catalogue, the settings and the window. Every
// call comes from the worker's thread and returns when it has been carried
// out where the catalogue lives. Once the worker's stop flag is up the
// worker makes no further call; an implementation that carries calls over to
// another thread must also drop a call that arrives there after the stop.
class CUpdateSite {
public:
    virtual ~CUpdateSite() = default;
    // The feed node's entry and label; nothing when the node no longer
    // exists or carries no entry.
    virtual std::optional<CFeedToUpdate> ReadFeed(uint64_t nodeId) = 0;
    // Sets the node's image (normal and selected together); nothing happens
    // when the node no longer exists.
    virtual void SetNodeImage(uint64_t nodeId, int image) = 0;
    virtual CUpdateSettings ReadSettings() = 0;
    // Receives the status texts and the progress messages.
    virtual CNotifyWindow& Window() = 0;
    // A feed has moved for good (301, 308): gives its node the new address
    // in the catalogue and its file. False when the catalogue cannot take it
    // now (the command-line tool while the window runs, a node gone): the
    // address then waits in the feed's HTTP state and the next update of
    // the window applies it. The default takes nothing.
    virtual bool MoveFeed(uint64_t nodeId, const std::u16string& newUrl) {
        (void)nodeId;
        (void)newUrl;
        return false;
    }
};

// How one feed's update went.
enum class FeedUpdate {
    Updated,      // downloaded, read and its new items stored
    NotModified,  // the server said nothing changed (304): nothing read
    Damaged,      // read in part and stored what could be read; counts as failed
    Failed,       // not downloaded, not readable, not stored, or its node gone
    Gone,         // 410 now or before: skipped until its address changes or it is
                  // updated alone
    Deferred,     // skipped: the server asked not to be tried before a time
    Synced,       // skipped: a synced feed, whose items the sync takes from the sync server
};

// The outcome of one feed.
struct CFeedResult {
    uint64_t nodeId = 0;
    std::u16string title;
    // Nothing went wrong: updated, not modified, damaged but stored, or
    // deferred as the server asked.
    bool ok = false;
    FeedUpdate how = FeedUpdate::Failed;
    // A permanent new address the answer gave (moved: whether the catalogue
    // took it).
    std::u16string newUrl;
    bool moved = false;
    int newItems = 0;  // items stored that were not there before
};

class CUpdateWorker {
public:
    // stopFlag may be raised from any thread. The worker then starts no
    // further feed, download, store or report; transfers in progress end
    // within about 0.1 s, and what was stored stays stored.
    CUpdateWorker(CUpdateSite& site, const std::atomic<bool>& stopFlag);

    // Where feeds are downloaded; empty (the default): the update's scratch
    // file. Each transfer at once has a file of its own beside it
    // ("temp-1.xml" for "temp.xml"), removed when the update ends. The
    // command-line tool uses names of its own, so that it can run while the
    // program updates.
    void SetScratchFile(const std::u16string& path) { scratchFile = path; }

    // Which feeds are synced with a feed server (the sync above this layer
    // knows; sync/FeedSync.h SyncedFeedTest builds the test). A feed the
    // test says yes to is not downloaded from its own site: the sync takes
    // its items from the server, so it is reported Synced (ok) and the
    // progress steps on. Its address belongs to the server, so a permanent
    // redirect found earlier (waiting in its HTTP state) never rewrites it
    // either. Called on the worker's thread, once per feed when its turn
    // comes; unset (the default), no feed is synced.
    using SyncedTest = std::function<bool(const CFeedToUpdate& feed)>;
    void SetSyncedFeeds(SyncedTest test) { syncedTest = std::move(test); }

    // Work done on the worker's thread while it waits for downloads, so
    // that it hides in the network's round trips (the tool indexes the
    // items stored so far). Each call does one short step and returns
    // false when nothing is left; after that it is called again only once
    // another feed has been read. Unset (the default), the worker just waits.
    using IdleWork = std::function<bool()>;
    void SetIdleWork(IdleWork work) { idleWork = std::move(work); }

    // The whole update: the progress range (9, number of feeds); the feeds
    // downloaded several at once (CHttpPool: at most 6 transfers, 2 to one
    // server), each read and stored on this thread as soon as its download
    // ends, one progress step each; then the last status (IDS_UPDATE_DONE,
    // or IDS_UPDATE_DONE_FAILURES with the number of failed and damaged
    // feeds) and the end (0, 0). Each status about a feed names it
    // (FeedStatusText); a failure's text stays until another status replaces
    // it, without a pause, and the failure sound plays at most once. After a
    // stop nothing more is sent, not even the end: whoever stopped the
    // worker ends the update on the window. Returns the outcome of each feed
    // reached, in the plan's order (a feed whose node was gone counts as
    // failed; feeds not reached because of a stop are left out).
    std::vector<CFeedResult> Run(const CUpdatePlan& plan);

private:
    class CRun;  // one Run: the pool, its thread and the feeds in flight

    CUpdateSite& site;
    const std::atomic<bool>& stopFlag;
    std::u16string scratchFile;
    SyncedTest syncedTest;
    IdleWork idleWork;
};

// The status text shown while a feed is updated: "正在更新:" and its title.
std::u16string UpdatingText(const std::u16string& title);
// A status about one feed: its title, then text (IDS_FEED_STATUS).
std::u16string FeedStatusText(const std::u16string& title, const std::u16string& text);
// The last status of an update in which `failed` feeds failed (0: "更新完毕").
std::u16string UpdateDoneText(int failed);

}  // namespace vantrel
