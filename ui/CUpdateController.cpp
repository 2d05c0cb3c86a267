#include "ui/CUpdateController.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/CUpdateOptions.h"
#include "base/Strings.h"
#include "catalogue/CFeedListFile.h"
#include "platform/Host.h"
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
    CRun(CUpdateController& controller, CUpdatePlan plan)
        : controller(controller), shared(std::make_shared<CRunShared>()) {
        thread = std::thread([this, plan = std::move(plan)] {
            CUpdateWorker worker(*this, shared->stop);
            int added = 0;
            for (const CFeedResult& result : worker.Run(plan)) {
                added += result.newItems;
            }
            OnInterfaceThread([this, added] { this->controller.OnRunEnded(added); });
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
        OnInterfaceThread([&] {
            controller.window.SendProgress(code, amount);
            if (code == PROGRESS_END) {
                controller.SetState(UpdateState::Idle);
            }
        });
    }

private:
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
    if (state != UpdateState::Idle || CountFeeds(nullptr) == 0 || !Connect()) {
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

void CUpdateController::Start(const CCatalogueNode* node) {
    run.reset();  // the previous worker has ended or been stopped: a short wait
    run = std::make_unique<CRun>(*this, PlanUpdate(catalogue, node));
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

void CUpdateController::OnRunEnded(int added) {
    const bool notify =
        automaticRun && added > 0 && notifyNewItems && !(windowActive && windowActive());
    automaticRun = false;
    if (notify) {
        notifyNewItems(added);
    }
}

void CUpdateController::ResetUpdatingImage() {
    vantrel::ResetUpdatingImage(catalogue);
}

}  // namespace vantrel
