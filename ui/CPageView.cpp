#include "ui/CPageView.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <cstdio>

#include "ui/CLightHtmlView.h"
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

// The status text when the page viewer module cannot be loaded.
constexpr char16_t kTextPageViewerMissing[] = u"无法加载网页浏览组件，页面以简易方式显示";

// The light view as the item page's fallback: the page at its natural size
// (the light view's shrink to fit fills the height, which suits the logo
// strip but not a page of text).
class CFallbackPageView : public CLightHtmlView {
public:
    using CLightHtmlView::CLightHtmlView;
    void SetShrinkToFit(bool) override {}
};

using CreateWebPageView = CHtmlView* (*)(QWidget* parent);

// Where the module may be: named by the environment, installed, built.
QStringList PageViewerPaths() {
    const QString chosen = qEnvironmentVariable("VANTREL_PAGE_VIEWER");
    if (!chosen.isEmpty()) {
        return {chosen};
    }
    const QString folder = QCoreApplication::applicationDirPath() + u'/';
    return {folder + QStringLiteral(VANTREL_PAGE_VIEWER_INSTALLED),
            folder + QStringLiteral(VANTREL_PAGE_VIEWER_BUILT)};
}

// Loads the module; null when it cannot be loaded (the reasons go to
// standard error). A loaded module stays loaded: its views may outlive any
// one caller, and loading it again only counts a reference.
CreateWebPageView LoadPageViewer() {
    bool found = false;
    for (const QString& path : PageViewerPaths()) {
        if (!QFile::exists(path)) {
            continue;
        }
        found = true;
        QLibrary module(path);
        auto create =
            reinterpret_cast<CreateWebPageView>(module.resolve("VantrelCreateWebPageView"));
        if (create) {
            return create;
        }
        std::fprintf(stderr, "vantrel: cannot load the page viewer: %s\n",
                     qPrintable(module.errorString()));
    }
    if (!found) {
        std::fprintf(stderr, "vantrel: no page viewer module in %s\n",
                     qPrintable(PageViewerPaths().join(QStringLiteral(", "))));
    }
    return nullptr;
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

CHtmlView* CreatePageView(QWidget* parent, QString& problem) {
    problem.clear();
    if (CreateWebPageView create = LoadPageViewer()) {
        return create(parent);
    }
    problem = QString::fromUtf16(kTextPageViewerMissing);
    return new CFallbackPageView(parent);
}

void PreparePageViewer() {
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
}

void ShowItemPage(CHtmlView& view, const CNewsItem& item) {
    const QString page = ReadingPage(ComposeItemPage(item), ReadingColours(view.palette()));
    view.Clear();
    view.AddHtml(page);
    view.EndOfSource();
}

}  // namespace vantrel
