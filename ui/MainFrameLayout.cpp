// The main window's layout: the logo strip on top, a one-pixel separator,
// the content area shared by the screens, the status line and, while an
// update runs, the progress bar, and the soft-key bar at the bottom.
#include <QUrl>

#include "base/Strings.h"
#include "platform/Paths.h"
#include "platform_qt/QtText.h"
#include "ui/CFeedTree.h"
#include "ui/CLightHtmlView.h"
#include "ui/CMainFrame.h"
#include "ui/Commands.h"

namespace vantrel {

// Logo strip heights by client width: below 230 → 20, up to 300 → 33, up to
// 400 → 20, up to 600 → 66, from 600 → 40 (a width on a boundary takes the
// range above it, so 240 → 33, 320 → 20, 480 → 66, 640 → 40).
int CMainFrame::LogoHeight(int width) {
    if (width < 230) {
        return 20;
    }
    if (width < 300) {
        return 33;
    }
    if (width < 400) {
        return 20;
    }
    if (width < 600) {
        return 66;
    }
    return 40;
}

// The wide, low picture for the low strips; the tall one for the others.
QString CMainFrame::LogoPage(int logoHeight) {
    return logoHeight == 20 || logoHeight == 40 ? QStringLiteral("logo2.html")
                                                : QStringLiteral("logo.html");
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CMainFrame::LayoutChildren() {
    if (!tree || !itemList || !progress || !softKeys) {
        return;
    }
    const int width = this->width();
    const int barHeight = softKeys->isHidden() ? 0 : softKeys->sizeHint().height();
    softKeys->setGeometry(0, height() - barHeight, width, barHeight);
    const int bottom = height() - barHeight;
    const int logoHeight = LogoHeight(width);

    const int statusHeight = status->sizeHint().height();
    int strip = statusHeight;
    const bool leftKeyIsUpdate = softKeys->Id() == BAR_TREE;
    if (updateState == UpdateState::Idle) {
        progress->hide();
        status->setGeometry(0, bottom - statusHeight, width, statusHeight);
        if (leftKeyIsUpdate) {
            softKeys->SetLeftText(LoadQString(IDS_UPDATE));
        }
    } else {
        const int progressHeight = progress->sizeHint().height();
        progress->setGeometry(0, bottom - progressHeight, width, progressHeight);
        progress->show();
        status->setGeometry(0, bottom - statusHeight - progressHeight, width, statusHeight);
        strip += progressHeight;
        if (leftKeyIsUpdate) {
            softKeys->SetLeftText(LoadQString(IDS_STOP_UPDATE));
        }
    }

    contentRect = QRect(0, logoHeight + 2, width, std::max(0, bottom - strip - logoHeight - 2));
    tree->setGeometry(contentRect);
    itemList->setGeometry(contentRect);
    if (pageView) {
        pageView->setGeometry(contentRect);
    }
    separator->setGeometry(0, logoHeight + 1, width, 1);
    logoView->setGeometry(0, 0, width, logoHeight);

    // The logo page follows the strip's height; it is loaded again only when
    // it changes, since it is the same local page otherwise.
    const QString page = QUrl::fromLocalFile(QString::fromStdU16String(AppFolder()) +
                                             QStringLiteral("/Frame/") + LogoPage(logoHeight))
                             .toString();
    if (page != logoUrl) {
        logoUrl = page;
        logoView->Navigate(page);
    }
}

}  // namespace vantrel
