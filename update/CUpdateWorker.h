#pragma once
// The update worker: refreshes feeds one after the other, stores their new
// items, saves the pages behind them when the settings ask for it, and
// reports status texts and progress. The program runs it on a thread of its
// own, the command-line tool on its only thread; both run this same code.
//
// The worker never touches the catalogue itself. It reaches the catalogue,
// the settings and the window through a CUpdateSite, addressing nodes by
// their stable id, so a node moved meanwhile is still found and one that is
// gone is skipped. It keeps the CFeedEntry it is updating, so the entry
// stays valid whatever happens to its node.
#include <atomic>
#include <cstdint>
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
// Gives the first feed node (categories in order, their feeds in order)
// that shows the updating image its ordinary feed image again. Returns that
// node, or null when none was showing it.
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

// The settings the worker reads afresh for every feed.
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
};

// The outcome of one feed: refreshed and its items stored.
struct CFeedResult {
    uint64_t nodeId = 0;
    std::u16string title;
    bool ok = false;
};

class CUpdateWorker {
public:
    // stopFlag may be raised from any thread. The worker then starts no
    // further feed, download, store or report; a transfer in progress and a
    // pause end within about 0.1 s, and what was stored stays stored.
    CUpdateWorker(CUpdateSite& site, const std::atomic<bool>& stopFlag);

    // Where feeds are downloaded; empty (the default): the update's scratch
    // file. The command-line tool uses one of its own, so that it can run
    // while the program updates.
    void SetScratchFile(const std::u16string& path) { scratchFile = path; }

    // The whole update: the progress range (9, number of feeds), each feed of
    // plan in order, then the end (0, 0). After a stop nothing more is sent,
    // not even the end: whoever stopped the worker ends the update on the
    // window. Returns the outcome of each feed reached (a feed whose node was
    // gone counts as failed; feeds not reached because of a stop are left
    // out).
    std::vector<CFeedResult> Run(const CUpdatePlan& plan);

private:
    // One feed, list form or single-feed form, reporting to window (the
    // site's window behind the stop flag); false when stopped.
    bool UpdateFeed(uint64_t nodeId, bool singleFeed, CNotifyWindow& window,
                    std::vector<CFeedResult>& results);
    bool Stopped() const { return stopFlag.load(); }

    CUpdateSite& site;
    const std::atomic<bool>& stopFlag;
    std::u16string scratchFile;
};

// The status text shown while a feed is updated: "正在更新:" and its title.
std::u16string UpdatingText(const std::u16string& title);

}  // namespace vantrel
