#include "ui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QMetaObject>
#include <QThread>
#include <QVBoxLayout>

#include "catalogue/FeedFileName.h"
#include "platform/qt/MessageBox.h"
#include "resources/Strings.h"
#include "shell/DataFolder.h"
#include "ui/Commands.h"
#include "ui/Controls.h"

namespace vantrel {

namespace {

QString Text(int id) {
    return QString::fromStdU16String(LoadString(id));
}

QString ControlName(int id) {
    return QString::number(id);
}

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

CMainFrame::CMainFrame(QWidget* parent) : QWidget(parent) {
    BuildWidgets();
    LoadSettings(settings);
    PrepareDataFolder();
    if (!MountItemStore()) {
        ShowMessage(nullptr, IDS_VOLUME_MOUNT_ERROR, IDS_WARNING);
        usable = false;
        return;
    }
    InitWindow();
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::BuildWidgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* separator = new QFrame(this);
    separator->setObjectName(ControlName(IDC_SEPARATOR));
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);

    tree = new QTreeWidget(this);
    tree->setObjectName(ControlName(IDC_FEED_TREE));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setFrameShape(QFrame::NoFrame);

    status = new QLabel(this);
    status->setObjectName(ControlName(IDC_STATUS));
    status->setAlignment(Qt::AlignCenter);

    progress = new QProgressBar(this);
    progress->setObjectName(ControlName(IDC_PROGRESS));
    progress->setTextVisible(false);
    progress->hide();

    softKeys = new CSoftKeyBar(this);
    softKeys->Load(BAR_TREE);
    connect(softKeys, &CSoftKeyBar::Command, this, &CMainFrame::OnCommand);
    connect(softKeys, &CSoftKeyBar::MenuAboutToShow, this, &CMainFrame::UpdateMenuItems);

    layout->addWidget(separator);
    layout->addWidget(tree, 1);
    layout->addWidget(status);
    layout->addWidget(progress);
    layout->addWidget(softKeys);

    keys = new CShellKeys(this, [this] { OnBackKey(); });
    keys->SetSoftKeyBar(softKeys);
}

void CMainFrame::InitWindow() {
    feedList.LoadFeedList(catalogue);
    reservedFileName = ReserveFeedFileName();
    setWindowTitle(Text(IDS_APP_TITLE));
    FillTree();
    tree->setFocus();
    tree->scrollToTop();
    ShowStatusText(Text(IDS_WELCOME));
}

void CMainFrame::FillTree() {
    tree->clear();
    QTreeWidgetItem* selected = nullptr;
    for (const auto& category : catalogue.Categories()) {
        auto* categoryItem = new QTreeWidgetItem(tree, {QString::fromStdU16String(category->text)});
        categoryItem->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(category->id));
        if (category.get() == catalogue.Selected()) {
            selected = categoryItem;
        }
        for (const auto& feed : category->Children()) {
            auto* feedItem =
                new QTreeWidgetItem(categoryItem, {QString::fromStdU16String(feed->text)});
            feedItem->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(feed->id));
            if (feed.get() == catalogue.Selected()) {
                selected = feedItem;
            }
        }
        categoryItem->setExpanded(category->expanded);
    }
    if (selected) {
        tree->setCurrentItem(selected);
    }
}

void CMainFrame::OnCommand(int command) {
    switch (command) {
        case CMD_OK:  // the done button acts as the back key
            OnBackKey();
            break;
        case CMD_MINIMISE:
            HideToBackground();
            break;
        case CMD_FULL_SCREEN:
            settings.fullScreen = !settings.fullScreen;
            ApplyFullScreen();
            SaveSettings(settings);
            break;
        case CMD_EXIT:
            close();
            break;
        default:
            // Commands of parts still to come do nothing yet.
            break;
    }
}

void CMainFrame::OnBackKey() {
    if (currentScreen != 0) {
        return;
    }
    if (settings.fullScreen) {
        settings.fullScreen = false;
        ApplyFullScreen();
        SaveSettings(settings);
        return;
    }
    HideToBackground();
}

void CMainFrame::ApplyFullScreen() {
    if (settings.fullScreen) {
        showFullScreen();
    } else if (isFullScreen()) {
        showNormal();
    }
}

void CMainFrame::HideToBackground() {
    // Minimised rather than hidden, so that a desktop's task bar still
    // offers the window; a second start restores it as well.
    showMinimized();
}

void CMainFrame::RestoreFromBackground() {
    softKeys->show();
    if (settings.fullScreen) {
        showFullScreen();
    } else {
        showNormal();
    }
    raise();
    activateWindow();
}

void CMainFrame::UpdateMenuItems(QMenu* menu) {
    for (QAction* action : menu->findChildren<QAction*>()) {
        if (action->data().toInt() == CMD_FULL_SCREEN) {
            action->setChecked(settings.fullScreen);
        }
    }
}

void CMainFrame::SendStatusText(const std::u16string& text) {
    RunOn(this, [this, &text] { ShowStatusText(QString::fromStdU16String(text)); });
}

void CMainFrame::SendProgress(int code, int64_t amount) {
    RunOn(this, [this, code, amount] { ShowProgress(code, amount); });
}

void CMainFrame::ShowStatusText(const QString& text) {
    status->setText(text);
}

void CMainFrame::ShowProgress(int code, int64_t amount) {
    switch (code) {
        case PROGRESS_END:
            progress->hide();
            softKeys->SetLeftText(Text(IDS_UPDATE));
            break;
        case PROGRESS_FEED:
            progress->setValue(progress->value() + 100);
            break;
        case PROGRESS_STEP:
            progress->setValue(progress->value() + static_cast<int>(amount));
            break;
        case PROGRESS_RANGE:
            // The range's bounds are 16-bit values.
            progress->setRange(0, static_cast<int>((amount * 100) % 65536));
            progress->setValue(0);
            break;
        default:
            break;
    }
}

}  // namespace vantrel
