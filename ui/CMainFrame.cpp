#include "ui/CMainFrame.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <climits>
#include <optional>

#include "base/StartupMarks.h"
#include "base/Strings.h"
#include "catalogue/FeedFileName.h"
#include "platform_qt/DesktopNotify.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "shell/DataFolder.h"
#include "ui/CFeedTree.h"
#include "ui/CLightHtmlView.h"
#include "ui/CPageView.h"
#include "ui/CUpdateController.h"
#include "ui/CWindowPlacement.h"
#include "ui/CatalogueCommands.h"
#include "ui/Commands.h"
#include "ui/Controls.h"
#include "update/CItemStore.h"

namespace vantrel {

namespace {

QString ControlName(int id) {
    return QString::number(id);
}

// The control number both viewers carry.
constexpr int kViewerControl = 12321;

// Runs call on the thread of object, blocking the caller until it is done.
template <typename Call>
void RunOn(QObject* object, Call call) {
    if (QThread::currentThread() == object->thread()) {
        call();
    } else {
        QMetaObject::invokeMethod(object, call, Qt::BlockingQueuedConnection);
    }
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent, CDataFolderStart* started) : QWidget(parent) {
    // The data folder's default files are written and the item store opened
    // on threads of their own while the settings are read and the widgets
    // are built. Neither needs the other, and nothing LoadSettings and
    // BuildWidgets do reads those files or the store.
    std::optional<CDataFolderStart> own;
    if (!started) {
        started = &own.emplace();
    }
    LoadSettings(settings);
    StartupMark("settings loaded");
    BuildWidgets();
    StartupMark("widgets built");
    const bool mounted = started->Finish();
    if (!mounted) {
        ShowMessage(nullptr, IDS_VOLUME_MOUNT_ERROR, IDS_WARNING);
        usable = false;
        return;
    }
    InitWindow();
}

CMainFrame::~CMainFrame() {
    StopSearchIndexing();
    // The catalogue goes before the child widgets: nothing may reach it, and
    // no feed's store is deleted by the teardown.
    catalogue.onFeedDeleted = nullptr;
    catalogue.onChanged = nullptr;
    autoScrollTimer.stop();
    // The end of the update must not start the search indexer again.
    disconnect(updates, nullptr, this, nullptr);
    delete updates;  // stops a running update while the catalogue still lives
    updates = nullptr;
    catalogueCommands.reset();
    delete itemList;
    itemList = nullptr;
    delete tree;
    tree = nullptr;
}

void CMainFrame::BuildWidgets() {
    setAutoFillBackground(true);
    CreateLogoView();

    separator = new QWidget(this);
    separator->setObjectName(ControlName(IDC_SEPARATOR));
    separator->setAutoFillBackground(true);
    separator->setBackgroundRole(QPalette::Mid);

    tree = new CFeedTree(catalogue, this);
    tree->setObjectName(ControlName(IDC_FEED_TREE));

    itemList = new CItemList(*this, this);
    itemList->setObjectName(ControlName(IDC_ITEM_LIST));
    itemList->hide();
    tree->SetItemList(itemList, this);

    status = new QLabel(this);
    status->setObjectName(ControlName(IDC_STATUS));
    status->setAlignment(Qt::AlignCenter);
    status->setTextFormat(Qt::PlainText);

    progress = new QProgressBar(this);
    progress->setObjectName(ControlName(IDC_PROGRESS));
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->hide();

    softKeys = new CSoftKeyBar(this);
    softKeys->Load(BAR_TREE);
    // Queued, as a menu posts its command: the command may change the bar,
    // which must not go while its own button or menu is still delivering.
    connect(
        softKeys, &CSoftKeyBar::Command, this,
        [this](int command) {
            OnCommand(command);
            emit CommandDone(command);
        },
        Qt::QueuedConnection);
    connect(softKeys, &CSoftKeyBar::MenuAboutToShow, this, &CMainFrame::UpdateMenuItems);

    placement = new CWindowPlacement(*this);
    keys = new CShellKeys(this, [this] { OnBackKey(); });
    keys->SetSoftKeyBar(softKeys);

    updates = new CUpdateController(
        catalogue, settings, *this, [this] { return OpenDataConnection(); }, this);
    connect(updates, &CUpdateController::StateChanged, this, &CMainFrame::OnUpdateStateChanged);
    // A sync changed items or read states: the list and the counts follow.
    updates->syncedItems = [this] {
        itemList->Refill();
        RefreshCounts();
    };
    // A sync the user started and the server refused asks for the password.
    updates->askSyncPassword = [this] { return RunSyncAccount(LoadString(IDS_SYNC_ASK_PASSWORD)); };
    // An automatic update the user did not watch says what it brought.
    updates->StartAutomatic([this] { return isActiveWindow(); },
                            [](int added) {
                                QString body = LoadQString(IDS_NOTIFY_NEW_ITEMS);
                                body.replace(QStringLiteral("%d"), QString::number(added));
                                NotifyDesktop(LoadQString(IDS_APP_TITLE), body);
                            });
    catalogueCommands = std::make_unique<CCatalogueCommands>(
        this, catalogue, feedList, settings, reservedFileName,
        [this] { return updateState != UpdateState::Idle; },
        [this] { return OpenDataConnection(); },
        [this](const std::u16string& text) { ShowStatus(text); });

    autoScrollTimer.setInterval(1000);
    connect(&autoScrollTimer, &QTimer::timeout, this, &CMainFrame::AutoScrollStep);
    InstallTriageKeys();
}

// The logo strip: a light view, so that start-up costs no web engine.
void CMainFrame::CreateLogoView() {
    logoView = new CLightHtmlView(this);
    logoView->setObjectName(ControlName(kViewerControl));
    logoView->Clear();
    logoView->SetZoomLevel(0);
    logoView->SetShrinkToFit(true);
    logoView->SetScripting(true);
}

void CMainFrame::InitWindow() {
    ConnectFeedStores(catalogue);
    catalogue.onChanged = [this] { tree->OnCatalogueChanged(); };
    scriptsAtStart = settings.allowScripts;
    feedList.LoadFeedList(catalogue);
    StartupMark("feed list loaded");
    setWindowTitle(LoadQString(IDS_APP_TITLE));
    tree->OnCatalogueChanged();
    tree->setFocus();
    tree->ScrollToTop();
    StartupMark("tree filled");
    RefreshCounts();
    StartupMark("counts read");
    ShowStatusText(LoadQString(IDS_WELCOME));
    StartSearchIndexing();
    StartupMark("search indexing started");
}

// The page viewer is a web engine view: made at the first item page, so
// that start-up stays quick and small; it gets the display settings then.
// Without its module the light view shows the page and the status says so.
void CMainFrame::EnsurePageView() {
    if (pageView) {
        return;
    }
    QString problem;
    pageView = CreatePageView(this, problem);
    if (!problem.isEmpty()) {
        ShowStatusText(problem);
    }
    pageView->setObjectName(ControlName(kViewerControl));
    pageView->setGeometry(contentRect);
    pageView->hide();
    pageView->Clear();
    pageView->SetShrinkToFit(true);
    pageView->SetScripting(scriptsAtStart);
    pageView->SetClearType(settings.clearType);
    pageView->SetZoomLevel(settings.fontSize);
    connect(pageView, &CHtmlView::PageShown, this, &CMainFrame::PageShown);
}

bool CMainFrame::OpenDataConnection() {
    connection.SetDestination(settings.connection);
    return connection.Connect() >= 0;
}

// Screens ------------------------------------------------------------------

void CMainFrame::ShowScreen(Screen newScreen) {
    int bar = 0;
    switch (newScreen) {
        case Screen::ItemPage:
            EnsurePageView();
            pageView->show();
            pageView->setFocus();
            bar = BAR_PAGE;
            break;
        case Screen::Tree:
        case Screen::ItemList:
            if (pageView) {
                pageView->hide();
            }
            if (newScreen == Screen::Tree) {
                tree->setFocus();
                bar = BAR_TREE;
            } else {
                itemList->setFocus();
                bar = BAR_LIST;
            }
            break;
        default:
            return;  // no such screen
    }
    // A bar that cannot be made leaves the window without one until the
    // next change of screen; the screen changes all the same.
    softKeys->Load(bar);
    currentScreen = newScreen;
    if (currentScreen == Screen::Tree && updateState != UpdateState::Idle) {
        softKeys->SetLeftText(LoadQString(IDS_STOP_UPDATE));
    }
    if (currentScreen == Screen::ItemPage && settings.autoScroll) {
        autoScrollTimer.start();
    }
    emit ScreenShown(currentScreen);
}

void CMainFrame::ShowListInsteadOfTree() {
    tree->hide();
    itemList->show();
}

void CMainFrame::ShowItem(std::unique_ptr<CNewsItem> item) {
    if (!item) {
        return;
    }
    EnsurePageView();
    ShowItemPage(*pageView, *item);
}

void CMainFrame::OnBackKey() {
    switch (currentScreen) {
        case Screen::ItemList:
            BackToTree();
            return;
        case Screen::ItemPage:
            BackToList();
            return;
        default:
            break;
    }
    if (settings.fullScreen) {
        settings.fullScreen = false;
        ApplyFullScreen();
        SaveSettingsShown();
        return;
    }
    HideToBackground();
}

void CMainFrame::BackToTree() {
    autoScrollTimer.stop();
    favouritesView = false;
    if (itemList->RowCount() > 0) {
        itemList->Clear();
    }
    itemList->hide();
    tree->show();
    if (pageView) {
        pageView->hide();
    }
    ShowScreen(Screen::Tree);
    ShowStatusText(LoadQString(IDS_WELCOME));
    LayoutChildren();
}

void CMainFrame::BackToList() {
    autoScrollTimer.stop();
    tree->hide();
    itemList->RestartMarquee();
    itemList->show();
    if (pageView) {
        pageView->Stop();
        pageView->hide();
    }
    ShowScreen(Screen::ItemList);
    itemList->update();
}

// Full screen, background, activation ---------------------------------------

void CMainFrame::ApplyFullScreen() {
    // Leaving full screen returns to the state before it (maximised on a
    // phone, a normal window on a desktop).
    const Qt::WindowStates state = windowState();
    setWindowState(settings.fullScreen ? state | Qt::WindowFullScreen
                                       : state & ~Qt::WindowFullScreen);
    softKeys->show();
    LayoutChildren();
}

void CMainFrame::HideToBackground() {
    // Minimised rather than hidden, so that a desktop's task bar still
    // offers the window; a second start restores it as well.
    placement->ToBackground();
}

void CMainFrame::RestoreFromBackground() {
    softKeys->show();
    placement->FromBackground();
    raise();
    activateWindow();
    ApplyFullScreen();
    LayoutChildren();
}

void CMainFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    if (!isActiveWindow()) {
        autoScrollTimer.stop();
        return;
    }
    switch (currentScreen) {
        case Screen::Tree:
            tree->setFocus();
            break;
        case Screen::ItemList:
            itemList->setFocus();
            break;
        case Screen::ItemPage:
            if (pageView) {
                pageView->setFocus();
            }
            RestartAutoScroll();
            break;
        default:
            break;
    }
}

// Program messages ------------------------------------------------------------

void CMainFrame::SendStatusText(const std::u16string& text) {
    RunOn(this, [this, &text] { ShowStatusText(QString::fromStdU16String(text)); });
}

void CMainFrame::SendProgress(int code, int64_t amount) {
    RunOn(this, [this, code, amount] { ShowProgress(code, amount); });
}

void CMainFrame::SendPruned(const std::u16string& storeName) {
    RunOn(this, [this, &storeName] {
        if (!storeName.empty() && itemList->Shows(storeName)) {
            itemList->Refill();
        }
    });
}

void CMainFrame::ShowStatus(const std::u16string& text) {
    ShowStatusText(QString::fromStdU16String(text));
}

void CMainFrame::ShowStatusText(const QString& text) {
    status->setText(text);
    emit StatusShown(text);
}

// The range is kept whole (700 feeds: 0 to 70,000); positions stay inside it.
void CMainFrame::ShowProgress(int code, int64_t amount) {
    auto advance = [this](int64_t by) {
        const int64_t next = std::clamp<int64_t>(int64_t(progress->value()) + by,
                                                 progress->minimum(), progress->maximum());
        progress->setValue(static_cast<int>(next));
    };
    switch (code) {
        case PROGRESS_END:
            progress->hide();
            updateState = UpdateState::Idle;
            LayoutChildren();
            RefreshCounts();
            break;
        case PROGRESS_FEED:
            advance(100);
            RefreshCounts();  // a feed's items are stored
            break;
        case PROGRESS_STEP:
            advance(amount);
            break;
        case PROGRESS_RANGE:
            progress->setRange(
                0, static_cast<int>(std::clamp<int64_t>(amount, 0, INT_MAX / 100) * 100));
            progress->setValue(0);
            break;
        default:
            break;
    }
}

void CMainFrame::OnUpdateStateChanged(UpdateState state) {
    updateState = state;
    LayoutChildren();
    if (state == UpdateState::Idle) {
        RefreshCounts();        // also after a stop, which sends no end
        StartSearchIndexing();  // the items the update stored
    }
}

}  // namespace vantrel
