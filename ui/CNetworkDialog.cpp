/*
 * Builds a dialog over a caller's settings record, filling its controls from that record and
 * writing them back only when the dialog is confirmed. The rows of the destination list follow the
 * connection's own numbering, so a row number is the value stored in the settings. The test reads
 * the controls as they stand, saved or not, and hands the download to the work object. While that
 * runs, command handling is reduced to stopping it.
 */
#include "ui/CNetworkDialog.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Strings.h"
#include "net/CDataConnection.h"
#include "net/DownloadToFile.h"
#include "platform/Paths.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"

namespace vantrel {

namespace {

// Texts of the template.
constexpr char16_t kCaption[] = u"网络设置";
constexpr char16_t kDirect[] = u"直接连接互联网";
constexpr char16_t kStoreOffline[] = u"存储脱机网页";
constexpr char16_t kUpdatePictures[] = u"更新图片";
constexpr char16_t kTestNetwork[] = u"测试网络";
constexpr int kListMargin = 8;

// A documentation domain: it answers plain HTTP, which is all the test needs.
constexpr char16_t kDefaultTestUrl[] = u"http://example.com/bbs/image/wind/old.gif";

// One string for the whole process, made on first use and returned by reference, so the setter
// changes what later tests download.
std::u16string& TestUrl() {
    static std::u16string url = kDefaultTestUrl;
    return url;
}

// The up-down control: two stacked arrow buttons; the upper one steps to the
// previous entry, the lower one to the next.
QWidget* MakeUpDown(QWidget* parent, CNetworkDialog* dialog) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int step : {-1, 1}) {
        auto* arrow = new QToolButton(box);
        arrow->setObjectName(step < 0 ? QStringLiteral("up") : QStringLiteral("down"));
        arrow->setArrowType(step < 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Without focus on the arrows, a click leaves the keyboard with the list, whose arrow keys
        // step through the same entries.
        arrow->setFocusPolicy(Qt::NoFocus);
        // Holding an arrow down repeats the click; the clamp in StepDestination makes the repeats
        // harmless at either end.
        arrow->setAutoRepeat(true);
        QObject::connect(arrow, &QToolButton::clicked, dialog,
                         [dialog, step] { dialog->StepDestination(step); });
        layout->addWidget(arrow);
    }
    return box;
}

QCheckBox* MakeCheckBox(const char16_t* text, QWidget* parent, int id, int y) {
    auto* box = new QCheckBox(ToQString(text), parent);
    PlaceControl(box, id, 7, y, 110, 12);
    return box;
}

}  // namespace

std::u16string ConnectionTestUrl() {
    return TestUrl();
}

void SetConnectionTestUrl(const std::u16string& url) {
    TestUrl() = url;
}

// The record is held by reference and must outlive the dialog.
CNetworkDialog::CNetworkDialog(CSettings& settings, QWidget* owner)
    : CShellDialog(BAR_OK_CANCEL, owner), settings(settings), work(this) {
    setWindowTitle(ToQString(kCaption));
    QWidget* content = Content();

    destinations = new QListWidget(content);
    destinations->setSelectionMode(QAbstractItemView::SingleSelection);
    destinations->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    destinations->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PlaceControl(destinations, IDC_DESTINATIONS, 7, 7, 90, 14);
    upDown = MakeUpDown(content, this);
    PlaceControl(upDown, IDC_DESTINATION_SPIN, 97, 7, 12, 14);

    direct = MakeCheckBox(kDirect, content, IDC_DIRECT, 28);
    storeOffline = MakeCheckBox(kStoreOffline, content, IDC_STORE_OFFLINE, 42);
    updatePictures = MakeCheckBox(kUpdatePictures, content, IDC_UPDATE_PICTURES, 56);
    // These two boxes cannot be changed by the user, but they are still filled below, because OK
    // writes their state back to the record.
    storeOffline->setEnabled(false);
    updatePictures->setEnabled(false);
    testButton = new QPushButton(ToQString(kTestNetwork), content);
    testButton->setAutoDefault(false);
    PlaceControl(testButton, IDC_TEST_NETWORK, 7, 74, 60, 16);
    connect(testButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_TEST_NETWORK); });

    // One row high, tall enough for a finger on the arrows: the list shows
    // the selected entry, the up-down control and the arrow keys step
    // through the others.
    const int row = destinations->fontMetrics().height() + 10;
    // The frame is added at top and bottom so that the inside is exactly one row: with a font
    // height of 16 and a frame of 1, row is 26 and the list 28 high.
    destinations->setFixedHeight(row + 2 * destinations->frameWidth());
    upDown->setFixedHeight(destinations->height());
    RegisterSpin(upDown, destinations, kListMargin);

    CDataConnection connection;
    // Indices run from 0 until the first one that cannot be described, which keeps row and
    // destination index equal.
    for (int32_t i = 0; connection.DescribeDestination(i); ++i) {
        auto* entry = new QListWidgetItem(ToQString(connection.description), destinations);
        entry->setSizeHint(QSize(0, row));
    }
    // This has to follow the filling loop: on an empty list every index is out of range and would
    // clear the selection.
    SelectDestination(settings.connection);
    updatePictures->setChecked(settings.updatePictures);
    storeOffline->setChecked(settings.storeOffline);
    direct->setChecked(!settings.useGateway);
    destinations->setFocus();
}

// Asks for the selection rather than the current row, since clearing a selection in Qt can leave a
// current row behind.
int CNetworkDialog::SelectedDestination() const {
    const QList<QListWidgetItem*> selected = destinations->selectedItems();
    return selected.isEmpty() ? -1 : destinations->row(selected.front());
}

// An index outside the list, such as a stored -1, leaves nothing selected, and OK then stores -1.
void CNetworkDialog::SelectDestination(int index) {
    if (index < 0 || index >= destinations->count()) {
        destinations->clearSelection();
        return;
    }
    destinations->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    destinations->scrollToItem(destinations->item(index), QAbstractItemView::PositionAtTop);
}

void CNetworkDialog::StepDestination(int step) {
    const int count = destinations->count();
    if (count == 0) {
        return;
    }
    const int current = SelectedDestination();
    // With three entries and the last selected, a step of 1 gives clamp(3, 0, 2) = 2, so the
    // selection stays put.
    const int next = current < 0 ? 0 : std::clamp(current + step, 0, count - 1);
    SelectDestination(next);
}

void CNetworkDialog::OnCommand(int command) {
    // During a test, cancel ends the test and leaves the dialog open; OK and a second test request
    // are dropped.
    if (work.Running()) {
        if (command == CMD_CANCEL) {
            work.Stop();
        }
        return;
    }
    switch (command) {
        case IDC_TEST_NETWORK:
            TestNetwork();
            return;
        case CMD_OK:
            settings.connection = SelectedDestination();
            settings.storeOffline = storeOffline->isChecked();
            settings.updatePictures = updatePictures->isChecked();
            settings.useGateway = !direct->isChecked();
            // A failed save keeps the choice for this run and says so.
            if (!SaveSettings(settings)) {
                ShowMessage(this, IDS_SAVE_FAILED, IDS_WARNING);
            }
            break;
        default:
            break;
    }
    CShellDialog::OnCommand(command);
}

void CNetworkDialog::TestNetwork() {
    if (work.Running()) {
        return;
    }
    // The test's own connection, released when it goes out of scope; the
    // main window's connection is not touched.
    CDataConnection connection;
    connection.SetDestination(SelectedDestination());
    const bool useGateway = !direct->isChecked();
    if (connection.Connect() < 0) {
        ShowMessage(this, IDS_CONNECT_FAILED, IDS_WARNING);
        return;
    }
    // The inputs are gathered before the work starts, so the download reads neither the controls
    // nor the shared address.
    const std::u16string url = ConnectionTestUrl();
    const std::u16string target = AppFolder() + u"/Test.gif";
    const std::u16string gateway = GatewayAddress();
    int result = 0;
    QPointer<CNetworkDialog> alive(this);
    const bool finished = work.Run([&](const std::atomic<bool>& stop) {
        CDownloadOptions options;
        options.acceptAnyStatus = true;  // any answer proves the route
        options.stopFlag = &stop;
        result = DownloadToFile(useGateway, url, target, true, gateway, options);
    });
    // The dialog may be gone once Run returns, so only locals are looked at before this check.
    if (!alive || !finished) {
        return;
    }
    ShowMessageText(this, result == 1 ? kTextTestSucceeded : kTextTestFailed, IDS_WARNING);
}

}  // namespace vantrel
