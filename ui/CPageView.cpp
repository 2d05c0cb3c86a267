#include "ui/CPageView.h"

#include <QFile>

#include "ui/CWebPageView.h"
#include "update/OfflinePages.h"

namespace vantrel {

namespace {

// The path as the path of a file URL: characters that would end the URL or
// change its meaning are percent-encoded, everything else stays readable.
QString FileUrlPath(const QString& path) {
    QString encoded;
    encoded.reserve(path.size());
    for (QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u' ' || u == u'%' || u == u'#' || u == u'?' ||
            u == u'&' || u == u'"' || u == u'<' || u == u'>' || u == u'\\') {
            encoded += QStringLiteral("%%1").arg(u, 2, 16, QChar(u'0')).toUpper();
        } else {
            encoded += c;
        }
    }
    return encoded;
}

}  // namespace

// Titles are text (the feed's markup was taken out when it was read) and
// links are addresses: both are escaped, so that a "<" in a title shows as
// itself and a quote in a link cannot end its attribute. The description is
// the feed's HTML and goes in as it is.
QString ComposeItemPage(const CNewsItem& item) {
    QString page =
        QStringLiteral("<center><b>") + QString::fromStdU16String(item.title).toHtmlEscaped() +
        QStringLiteral("</b></center><br>") + QString::fromStdU16String(item.description);
    const QString offline = QString::fromStdU16String(OfflinePagePath(item.storeName, item.title));
    QFile copy(offline);
    if (copy.open(QIODevice::ReadOnly)) {
        page += QStringLiteral("<p><center><a href=\"file://") + FileUrlPath(offline) +
                QStringLiteral("\">查看离线内容</a></center>");
    } else {
        page += QStringLiteral("<p><center><a href=\"") +
                QString::fromStdU16String(item.link).toHtmlEscaped() +
                QStringLiteral("\">查看全文</a></center>");
    }
    return page;
}

CHtmlView* CreatePageView(QWidget* parent) {
    return new CWebPageView(parent);
}

void ShowItemPage(CHtmlView& view, const CNewsItem& item) {
    const QString page = ComposeItemPage(item);
    view.Clear();
    view.AddHtml(page);
    view.EndOfSource();
}

}  // namespace vantrel
