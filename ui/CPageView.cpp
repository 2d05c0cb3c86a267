#include "ui/CPageView.h"

#include <QFile>

#include "ui/CWebPageView.h"
#include "ui/ReadingPage.h"
#include "update/OfflinePages.h"
#include "update/ShownDate.h"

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

// Titles and dates are text (the feed's markup was taken out when it was
// read) and links are addresses: all are escaped, so that a "<" in a title
// shows as itself and a quote in a link cannot end its attribute. The
// description is the feed's HTML and goes in as it is.
QString ComposeItemPage(const CNewsItem& item) {
    QString page = QStringLiteral("<h1>") + QString::fromStdU16String(item.title).toHtmlEscaped() +
                   QStringLiteral("</h1>");
    const std::u16string date = item.pubTime > 0 ? FullDate(item.pubTime) : item.pubDate;
    if (!date.empty()) {
        page += QStringLiteral("<p class=\"date\">") +
                QString::fromStdU16String(date).toHtmlEscaped() + QStringLiteral("</p>");
    }
    page += QStringLiteral("<div class=\"content\">") +
            QString::fromStdU16String(item.description) + QStringLiteral("</div>");
    const QString offline = QString::fromStdU16String(OfflinePagePath(item.storeName, item.title));
    QFile copy(offline);
    if (copy.open(QIODevice::ReadOnly)) {
        page += QStringLiteral("<p class=\"more\"><a href=\"file://") + FileUrlPath(offline) +
                QStringLiteral("\">查看离线内容</a></p>");
    } else {
        page += QStringLiteral("<p class=\"more\"><a href=\"") +
                QString::fromStdU16String(item.link).toHtmlEscaped() +
                QStringLiteral("\">查看全文</a></p>");
    }
    return page;
}

CHtmlView* CreatePageView(QWidget* parent) {
    return new CWebPageView(parent);
}

void ShowItemPage(CHtmlView& view, const CNewsItem& item) {
    const QString page = ReadingPage(ComposeItemPage(item), ReadingColours(view.palette()));
    view.Clear();
    view.AddHtml(page);
    view.EndOfSource();
}

}  // namespace vantrel
