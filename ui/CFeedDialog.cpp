#include "ui/CFeedDialog.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>

#include "base/Strings.h"
#include "platform_qt/QtText.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"
#include "update/TitleFetch.h"

namespace vantrel {

namespace {
// Texts of the template.
constexpr char16_t kCaption[] = u"RSS属性";
constexpr char16_t kUrlLabel[] = u"源地址";
constexpr char16_t kTitleLabel[] = u"节点标题";
constexpr char16_t kFetchButton[] = u"获取新闻标题";
constexpr int kEditMargin = 4;
}  // namespace

CFeedDialog::CFeedDialog(const std::u16string& url, const std::u16string& title,
                         const CSettings& settings, std::function<bool()> openDataConnection,
                         QWidget* owner)
    : CShellDialog(BAR_OK_CANCEL, owner),
      url(url),
      title(title),
      settings(settings),
      openDataConnection(std::move(openDataConnection)),
      work(this) {
    setWindowTitle(ToQString(kCaption));
    QWidget* content = Content();
    PlaceControl(new QLabel(ToQString(kUrlLabel), content), 0, 7, 6, 100, 10);
    urlEdit = new QLineEdit(ToQString(url), content);
    PlaceControl(urlEdit, IDC_FEED_URL, 7, 18, 100, 14);
    PlaceControl(new QLabel(ToQString(kTitleLabel), content), 0, 7, 38, 100, 10);
    titleEdit = new QLineEdit(ToQString(title), content);
    PlaceControl(titleEdit, IDC_FEED_TITLE, 7, 50, 100, 14);
    fetchButton = new QPushButton(ToQString(kFetchButton), content);
    fetchButton->setAutoDefault(false);
    PlaceControl(fetchButton, IDC_FETCH_TITLE, 7, 70, 100, 16);
    connect(fetchButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_FETCH_TITLE); });
    for (QWidget* control : {static_cast<QWidget*>(urlEdit), static_cast<QWidget*>(titleEdit),
                             static_cast<QWidget*>(fetchButton)}) {
        RegisterRightEdge(control, kEditMargin);
    }
    urlEdit->setFocus();
}

void CFeedDialog::OnCommand(int command) {
    if (Fetching()) {
        if (command == CMD_CANCEL) {
            work.Stop();
        }
        return;
    }
    switch (command) {
        case IDC_FETCH_TITLE:
            FetchTitle();
            return;
        case CMD_OK:
            if (urlEdit->text().isEmpty() || titleEdit->text().isEmpty()) {
                return;
            }
            url = LimitedText(urlEdit->text());
            title = LimitedText(titleEdit->text());
            break;
        default:
            break;
    }
    CShellDialog::OnCommand(command);
}

// The values are written back on every size change, the first of which
// comes when the dialog opens full screen. Not while a fetch runs: the title
// box then shows that the title is being fetched, and the fetch fills it.
void CFeedDialog::resizeEvent(QResizeEvent* event) {
    CShellDialog::resizeEvent(event);
    if (Fetching() || event->size().isEmpty()) {
        return;
    }
    urlEdit->setText(ToQString(url));
    titleEdit->setText(ToQString(title));
}

void CFeedDialog::FetchTitle() {
    if (Fetching()) {
        return;
    }
    url = LimitedText(urlEdit->text());
    const QString kept = ToQString(LimitedText(titleEdit->text()));
    titleEdit->setText(LoadQString(IDS_FETCHING_TITLE));
    if (!openDataConnection || !openDataConnection()) {
        titleEdit->setText(kept);
        return;
    }

    // The download runs off the interface thread into the title fetch's own
    // scratch file, never the update's, so a running update is not
    // disturbed; the download's time-outs end a fetch from a dead server.
    // The address of a web page that announces a feed gives that feed's
    // address and title.
    const std::u16string address = url;
    const bool useGateway = settings.useGateway;
    CTitleFetch fetched;
    QPointer<CFeedDialog> alive(this);
    const bool finished = work.Run([&](const std::atomic<bool>& stop) {
        fetched = FetchFeedTitle(address, useGateway, &stop);
    });
    if (!alive) {
        return;
    }
    if (!finished) {
        titleEdit->setText(kept);  // stopped: nothing was fetched
        return;
    }
    if (fetched.discovered) {
        url = LimitedText(ToQString(fetched.url));
        urlEdit->setText(ToQString(url));
    }
    // Feeds often wrap their title in line breaks and indentation; the node
    // shows it on one line.
    title = ToQString(fetched.title).simplified().toStdU16String();
    titleEdit->setText(ToQString(title));
}

}  // namespace vantrel
