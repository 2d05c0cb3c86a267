#pragma once
// Runs updates in the background for the main window: the commands "全部更新"
// (137) and "更新"/"停止更新" (32773), the update state, the worker thread and
// stopping it. The worker changes catalogue nodes only on the interface
// thread and reports through the main window's CNotifyWindow.
//
// With a sync account set up (sync.conf), every update, the user's and the
// automatic ones, also syncs with the feed server after the feeds, in the
// same worker thread, so the window never waits for the server: the sync
// works on a copy of the catalogue the worker owns (RunSync adds the
// server's new subscriptions to it), and what it changed there is then put
// into the window's catalogue on the interface thread
// (ApplyCatalogueChanges), where the user's edits made meanwhile stay. The
// update stays running (progress, "停止更新") until the sync has ended; the
// status shows "正在同步", then the sync's result. A sync the server refused (401) only
// says so, unless the user started the update: then askSyncPassword is
// asked and, given a new password, the sync alone runs once more.
//
// Everything here runs on the interface thread. The worker (CUpdateWorker)
// runs on a thread of its own and reaches the catalogue, the settings and the
// window only through calls queued to this object's thread, waiting for each.
// Stopping raises the worker's stop flag, which drops any call still queued
// and releases a worker waiting for one, so the interface never waits for a
// worker that waits for it.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "base/CSettings.h"
#include "base/Messages.h"
#include "catalogue/CCatalogue.h"
#include "sync/FeedSync.h"

namespace vantrel {

// What the update commands are doing.
enum class UpdateState {
    Idle = 0,
    UpdatingAll = 1,        // command 137
    UpdatingSelection = 2,  // command 32773 on the selected feed or category
};

class CUpdateController : public QObject {
    Q_OBJECT
public:
    // openDataConnection: the main window's OpenDataConnection.
    CUpdateController(CCatalogue& catalogue, CSettings& settings, CNotifyWindow& window,
                      std::function<bool()> openDataConnection, QObject* parent = nullptr);
    // Stops an update still running and waits for its thread, which the stop
    // ends within about 0.1 s.
    ~CUpdateController() override;

    UpdateState State() const;
    // With node null: every feed of the catalogue; else the feeds under node.
    int CountFeeds(const CCatalogueNode* node) const;

    void OnUpdateAll();  // command 137
    void OnUpdate();     // command 32773: update the selection, or stop
    // Ends a running update at once: the bar is hidden (progress end), the
    // state is Idle and the welcome text shows; the worker sends nothing more.
    // In any case the feed shown as being updated gets its ordinary image.
    void StopUpdate();
    // The first feed node showing the updating image gets its ordinary image.
    void ResetUpdatingImage();

    // Automatic updates as update.conf asks (CUpdateOptions): every
    // autoUpdateMinutes (0: never) and, with updateAtStart, once now. Each
    // runs as "全部更新" when no update is running. One that ends while
    // windowActive() is false ends with notifyNewItems(the new items' count)
    // when items arrived.
    void StartAutomatic(std::function<bool()> windowActive,
                        std::function<void(int)> notifyNewItems);
    // Automatic updates every minutes from now on (0: none): the setting
    // changed.
    void SetAutomaticInterval(int minutes);
    // The timer of automatic updates; null before the first interval.
    const QTimer* AutomaticTimer() const { return automaticTimer; }

    // The sync alone, as an update with no feeds (the first sync after the
    // account was set up); nothing when an update runs or no account is set
    // up. A 401 is handled as in an update the user started.
    void OnSync();
    // The password of the sync account for this run only (no secret service
    // kept it); empty: the secret store's is used.
    void SetSyncPassword(std::string password) { syncPassword = std::move(password); }
    const std::string& SyncPassword() const { return syncPassword; }
    // Asked after a 401 in a sync the user started: true when the user gave
    // a new password (through SetSyncPassword or the secret store).
    std::function<bool()> askSyncPassword;
    // After each sync that reached the server, which may have stored items
    // and changed read states (interface thread): the item list and the
    // counts are read again.
    std::function<void()> syncedItems;
    // The result of the last sync (status Ok before the first), set before
    // its update ends.
    const CSyncResult& LastSync() const { return lastSync; }

signals:
    // The state changed (the main window lays out: progress bar, soft key).
    void StateChanged(vantrel::UpdateState state);

private:
    class CRun;  // one update: its thread and what it shares with this thread

    void SetState(UpdateState newState);
    // OpenDataConnection; on failure the status text 32775 and the sound.
    bool Connect();
    // StartUpdateAll (node null) and StartUpdateSelected: waits for the
    // previous worker to end (it has ended or been stopped), then starts one.
    // syncOnly: no feed is updated, only the sync runs (when an account is
    // set up).
    void Start(const CCatalogueNode* node, bool syncOnly = false);
    void RunAutomatic();
    // OnSync; retry: the sync again after a 401, which asks no more.
    void SyncAlone(bool retry);
    // A run's worker ended by itself, having stored added new items; synced
    // when the run synced, with the sync's result.
    void OnRunEnded(int added, bool synced, const CSyncResult& sync);

    CCatalogue& catalogue;
    CSettings& settings;
    CNotifyWindow& window;
    std::function<bool()> openDataConnection;
    std::unique_ptr<CRun> run;
    UpdateState state = UpdateState::Idle;
    bool automaticRun = false;  // the running update started by itself
    bool syncRetry = false;     // the running sync is the retry after a 401
    std::string syncPassword;
    CSyncResult lastSync;
    std::function<bool()> windowActive;
    std::function<void(int)> notifyNewItems;
    QTimer* automaticTimer = nullptr;
};

}  // namespace vantrel
