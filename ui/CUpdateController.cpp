#include "ui/CUpdateController.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/CUpdateOptions.h"
#include "base/Strings.h"
#include "catalogue/CFeedListFile.h"
#include "catalogue/CatalogueMerge.h"
#include "platform/CSecretStore.h"
#include "platform/Host.h"
#include "update/CItemStore.h"
#include "update/CUpdateWorker.h"

namespace vantrel {

namespace {

// What one update's worker shares with the interface thread. The calls the
// worker queues hold it, so it outlives both the worker and the controller.
struct CRunShared {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;  // a queued call was carried out, or stop

    // Only the interface thread stops a run: a queued call, carried out on
    // that thread too, sees either the whole stop or none of it.
    void Stop() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
    }
};

}  // namespace

// The site of one update: the worker's thread and the calls it makes, each
// carried out on the interface thread.
class CUpdateController::CRun final : public CUpdateSite, public CNotifyWindow {
public:
    // account: the sync account, synced with after the feeds when
    // Configured. syncOnly: the feeds of plan are not updated.
    CRun(CUpdateController& controller, CUpdatePlan plan, CSyncAccount account,
         std::string password, bool syncOnly)
        : controller(controller),
          shared(std::make_shared<CRunShared>()),
          syncing(account.Configured()) {
        thread = std::thread([this, plan = std::move(plan), account = std::move(account),
                              password = std::move(password), syncOnly] {
            int added = 0;
            if (!syncOnly) {
                CUpdateWorker worker(*this, shared->stop);
                if (syncing) {
                    // Synced feeds take their items from the sync below, not
                    // from their sites, and keep the server's addresses.
                    worker.SetSyncedFeeds(SyncedFeedTest(account));
                }
                for (const CFeedResult& result : worker.Run(plan)) {
                    added += result.newItems;
                }
            }
            CSyncResult sync;
            const bool synced = syncing && !shared->stop && Sync(account, password, sync);
            if (synced) {
                OnInterfaceThread([this, &sync] { this->controller.lastSync = sync; });
            }
            if (syncing || syncOnly) {
                // The end the worker sent (or, syncing alone, none) comes now.
                syncing = false;
                SendProgress(PROGRESS_END, 0);
            }
            OnInterfaceThread(
                [this, added, synced, &sync] { this->controller.OnRunEnded(added, synced, sync); });
        });
    }
    // Stops the worker if it still runs and waits for its thread.
    ~CRun() override {
        shared->Stop();
        thread.join();
    }
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    void Stop() { shared->Stop(); }

    std::optional<CFeedToUpdate> ReadFeed(uint64_t nodeId) override {
        std::optional<CFeedToUpdate> feed;
        OnInterfaceThread([&] { feed = ReadFeedToUpdate(controller.catalogue, nodeId); });
        return feed;
    }
    void SetNodeImage(uint64_t nodeId, int image) override {
        OnInterfaceThread([&] {
            if (CCatalogueNode* node = controller.catalogue.FindById(nodeId)) {
                node->image = image;
                controller.catalogue.NotifyChanged();
            }
        });
    }
    // The new address goes into the catalogue and its file at once; a save
    // that fails keeps it in memory until the next save.
    bool MoveFeed(uint64_t nodeId, const std::u16string& newUrl) override {
        bool moved = false;
        OnInterfaceThread([&] {
            CCatalogueNode* node = controller.catalogue.FindById(nodeId);
            if (node && node->entry) {
                node->entry->url = newUrl;
                controller.catalogue.NotifyChanged();
                CFeedListFile().SaveFeedList(controller.catalogue);
                moved = true;
            }
        });
        return moved;
    }
    CUpdateSettings ReadSettings() override {
        CUpdateSettings read;
        OnInterfaceThread([&] {
            read.useGateway = controller.settings.useGateway;
            read.storeOffline = controller.settings.storeOffline;
            read.retention = {controller.settings.keepDays, controller.settings.keepItems};
        });
        return read;
    }
    CNotifyWindow& Window() override { return *this; }

    void SendStatusText(const std::u16string& text) override {
        OnInterfaceThread([&] { controller.window.SendStatusText(text); });
    }
    void SendPruned(const std::u16string& storeName) override {
        OnInterfaceThread([&] { controller.window.SendPruned(storeName); });
    }
    void SendProgress(int code, int64_t amount) override {
        if (code == PROGRESS_END && syncing) {
            return;  // the update runs on while it syncs
        }
        OnInterfaceThread([&] {
            controller.window.SendProgress(code, amount);
            if (code == PROGRESS_END) {
                controller.SetState(UpdateState::Idle);
            }
        });
    }

private:
    // The sync, on this thread: false when it did not get to the server
    // (no password, stopped); else the server's answer is in result.
    bool Sync(const CSyncAccount& account, std::string password, CSyncResult& result) {
        SendStatusText(LoadString(IDS_SYNCING));
        if (password.empty()) {
            // May wait for the desktop to unlock a keyring: this thread may.
            CSecretReply secret = CSecretStore().Lookup(account.server, account.user);
            if (secret.status != SecretStatus::Ok) {
                // Asked for like a refused one in an update the user started.
                result.status = SyncStatus::Unauthorized;
                SendStatusText(LoadString(secret.status == SecretStatus::NoService
                                              ? IDS_SYNC_NO_SECRET_STORE
                                              : IDS_SYNC_NO_ACCOUNT));
                return true;
            }
            password = std::move(secret.secret);
        }
        // The worker's own copy of the catalogue, taken now, with the feeds
        // the user added while the feeds were updated.
        std::string feedList;
        OnInterfaceThread([&] { feedList = WriteFeedList(controller.catalogue); });
        if (shared->stop) {
            return false;
        }
        CCatalogue copy;
        ReadFeedList(feedList, copy);
        CCatalogue before;  // the copy as taken, to tell what the sync changed
        ReadFeedList(feedList, before);
        ConnectFeedStores(copy);
        copy.onFeedDeleted = nullptr;
        CReaderClient::COptions options;
        options.stop = &shared->stop;
        CReaderClient client(account.server, options);
        result = RunSync(copy, client, account, password);
        if (result.status == SyncStatus::Stopped) {
            return false;
        }
        OnInterfaceThread([&] {
            // A failed save keeps the change in memory until the next save.
            if (result.catalogueChanged &&
                ApplyCatalogueChanges(before, copy, controller.catalogue)) {
                CFeedListFile().SaveFeedList(controller.catalogue);
            }
            if (controller.syncedItems) {
                controller.syncedItems();
            }
            controller.window.SendStatusText(LoadString(SyncStatusStringId(result.status)));
        });
        return true;
    }

    // Carries call out on the interface thread and waits for it. After the
    // stop the call is dropped: it is checked there, where the stop is made,
    // so nothing lands after it; and the wait ends at the stop, so a worker
    // never holds up the thread that stopped it. The call may refer to the
    // worker's locals: it runs only while the worker waits for it.
    template <typename Call>
    void OnInterfaceThread(Call call) {
        std::shared_ptr<CRunShared> run = shared;
        if (run->stop) {
            return;
        }
        auto done = std::make_shared<bool>(false);  // guarded by run->mutex
        QMetaObject::invokeMethod(
            &controller,
            [run, done, call] {
                if (!run->stop) {
                    call();
                }
                {
                    std::lock_guard lock(run->mutex);
                    *done = true;
                }
                run->changed.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return *done || run->stop; });
    }

    CUpdateController& controller;
    std::shared_ptr<CRunShared> shared;
    // A sync follows the feeds: the worker's end of the update waits for it.
    // Only the run's thread reads and writes it once the thread runs.
    bool syncing;
    std::thread thread;  // last: starts once the rest is in place
};

CUpdateController::CUpdateController(CCatalogue& catalogue, CSettings& settings,
                                     CNotifyWindow& window,
                                     std::function<bool()> openDataConnection, QObject* parent)
    : QObject(parent),
      catalogue(catalogue),
      settings(settings),
      window(window),
      openDataConnection(std::move(openDataConnection)) {}

CUpdateController::~CUpdateController() = default;

UpdateState CUpdateController::State() const {
    return state;
}

int CUpdateController::CountFeeds(const CCatalogueNode* node) const {
    return vantrel::CountFeeds(catalogue, node);
}

void CUpdateController::SetState(UpdateState newState) {
    if (state == newState) {
        return;
    }
    state = newState;
    emit StateChanged(state);
}

bool CUpdateController::Connect() {
    if (openDataConnection && openDataConnection()) {
        return true;
    }
    window.SendStatusText(LoadString(IDS_CONNECT_FAILED));
    Host().PlayFailureSound();
    return false;
}

void CUpdateController::OnUpdateAll() {
    // With a sync account an empty catalogue is updated too: the sync
    // brings the server's feeds.
    const bool sync = LoadSyncAccount().Configured();
    if (state != UpdateState::Idle || (CountFeeds(nullptr) == 0 && !sync) || !Connect()) {
        return;
    }
    SetState(UpdateState::UpdatingAll);
    automaticRun = false;  // the user's, unless RunAutomatic says otherwise
    Start(nullptr);
}

void CUpdateController::OnUpdate() {
    if (CountFeeds(nullptr) == 0) {
        return;
    }
    if (state != UpdateState::Idle) {
        StopUpdate();
        return;
    }
    // Without a selection there is nothing chosen to update.
    const CCatalogueNode* selected = catalogue.Selected();
    if (!selected || CountFeeds(selected) == 0 || !Connect()) {
        return;
    }
    SetState(UpdateState::UpdatingSelection);
    automaticRun = false;
    window.SendStatusText(LoadString(IDS_START_UPDATE));
    Start(selected);
}

void CUpdateController::Start(const CCatalogueNode* node, bool syncOnly) {
    run.reset();  // the previous worker has ended or been stopped: a short wait
    if (!syncOnly) {
        syncRetry = false;
    }
    run = std::make_unique<CRun>(*this, PlanUpdate(catalogue, node), LoadSyncAccount(),
                                 syncPassword, syncOnly);
}

void CUpdateController::OnSync() {
    SyncAlone(false);
}

void CUpdateController::SyncAlone(bool retry) {
    if (state != UpdateState::Idle || !LoadSyncAccount().Configured() || !Connect()) {
        return;
    }
    SetState(UpdateState::UpdatingAll);
    automaticRun = false;
    syncRetry = retry;
    Start(nullptr, true);
}

void CUpdateController::StopUpdate() {
    if (state != UpdateState::Idle) {
        if (run) {
            run->Stop();
        }
        window.SendProgress(PROGRESS_END, 0);
        SetState(UpdateState::Idle);
        window.SendStatusText(LoadString(IDS_WELCOME));
    }
    ResetUpdatingImage();
}

void CUpdateController::StartAutomatic(std::function<bool()> isWindowActive,
                                       std::function<void(int)> notify) {
    windowActive = std::move(isWindowActive);
    notifyNewItems = std::move(notify);
    const CUpdateOptions options = LoadUpdateOptions();
    SetAutomaticInterval(options.autoUpdateMinutes);
    if (options.updateAtStart) {
        QTimer::singleShot(0, this, &CUpdateController::RunAutomatic);
    }
}

void CUpdateController::SetAutomaticInterval(int minutes) {
    if (minutes <= 0) {
        if (automaticTimer) {
            automaticTimer->stop();
        }
        return;
    }
    if (!automaticTimer) {
        automaticTimer = new QTimer(this);
        connect(automaticTimer, &QTimer::timeout, this, &CUpdateController::RunAutomatic);
    }
    automaticTimer->start(minutes * 60 * 1000);  // restarts a running timer
}

void CUpdateController::RunAutomatic() {
    if (state != UpdateState::Idle) {
        return;  // the user's update, or the last automatic one, still runs
    }
    OnUpdateAll();
    automaticRun = state == UpdateState::UpdatingAll;
}

void CUpdateController::OnRunEnded(int added, bool synced, const CSyncResult& sync) {
    const bool notify =
        automaticRun && added > 0 && notifyNewItems && !(windowActive && windowActive());
    const bool askPassword = synced && sync.status == SyncStatus::Unauthorized && !automaticRun &&
                             !syncRetry && askSyncPassword;
    automaticRun = false;
    if (notify) {
        notifyNewItems(added);
    }
    if (askPassword) {
        // Once the run's thread has handed over: the dialog waits for the user.
        QTimer::singleShot(0, this, [this] {
            if (state == UpdateState::Idle && askSyncPassword()) {
                SyncAlone(true);
            }
        });
    }
}

void CUpdateController::ResetUpdatingImage() {
    vantrel::ResetUpdatingImage(catalogue);
}

}  // namespace vantrel
