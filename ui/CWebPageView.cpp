#include "ui/CWebPageView.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>

#include "platform/Paths.h"

namespace vantrel {

namespace {

// The composed item page is served under this scheme, from memory.
constexpr char kPageScheme[] = "vantrel-page";

const qreal kZoomFactors[] = {0.75, 0.9, 1.0, 1.2, 1.5};

// Wide pictures, tables and preformatted text are shrunk to the view's width.
constexpr char kShrinkScriptName[] = "vantrel-shrink-to-fit";
constexpr char kShrinkScript[] = R"JS(
(function () {
  var style = document.createElement('style');
  style.textContent = 'img, video, embed, object, iframe, table, pre ' +
      '{ max-width: 100% !important; } img, video { height: auto !important; } ' +
      'body { overflow-wrap: break-word; }';
  (document.head || document.documentElement).appendChild(style);
})();
)JS";

QString OfflineFolder() {
    return QString::fromStdU16String(AppFolder() + u"/OfflinePages");
}

bool IsWebScheme(const QString& scheme) {
    return scheme == u"http" || scheme == u"https";
}

}  // namespace

// Serves the page last handed to the viewer; any other address of the
// scheme is not found.
class CItemPageSource : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void SetPage(const QUrl& url, const QString& html) {
        pageUrl = url;
        bytes = html.toUtf8();
    }
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        if (job->requestUrl() != pageUrl || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
    }

private:
    QUrl pageUrl;
    QByteArray bytes;
};

namespace {

// Refuses every request for a local file but a saved offline copy shown as a
// whole page, whoever asks for it (a script's fetch, a picture, a frame).
class CFileGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (!url.isLocalFile()) {
            return;
        }
        const bool mainFrame =
            info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        if (!CWebPageView::AcceptFileRequest(url, mainFrame, OfflineFolder())) {
            info.block(true);
        }
    }
};

// A window a page asks for: its first address is checked as a link and
// opened in the viewer itself; the window is never shown.
class CNewWindowCatcher : public QWebEnginePage {
public:
    CNewWindowCatcher(QWebEngineProfile* profile, QWebEnginePage* target, const QUrl& pageUrl)
        : QWebEnginePage(profile, target), target(target), pageUrl(pageUrl) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!done) {
            done = true;
            if (CWebPageView::AcceptNavigation(url, false, true, pageUrl, OfflineFolder())) {
                target->load(url);
            }
            deleteLater();
        }
        return false;
    }

private:
    QWebEnginePage* target;
    QUrl pageUrl;
    bool done = false;
};

class CItemWebPage : public QWebEnginePage {
public:
    CItemWebPage(QWebEngineProfile* profile, const CWebPageView& owner, QObject* parent)
        : QWebEnginePage(profile, parent), owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool mainFrame) override {
        return CWebPageView::AcceptNavigation(url, type == NavigationTypeTyped, mainFrame,
                                              owner.PageUrl(), OfflineFolder());
    }
    QWebEnginePage* createWindow(WebWindowType) override {
        return new CNewWindowCatcher(profile(), this, owner.PageUrl());
    }
    // The page's console messages are its own business.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    const CWebPageView& owner;
};

}  // namespace

// The page scheme is registered before the first profile exists, which is
// all the web engine asks: registering it here rather than in main keeps the
// web engine out of the process until the first item page.
namespace {

void RegisterPageScheme() {
    if (!QWebEngineUrlScheme::schemeByName(kPageScheme).name().isEmpty()) {
        return;
    }
    QWebEngineUrlScheme scheme(kPageScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Lets the page's link to its saved offline copy be followed; every other
    // use of local files is refused by CFileGuard.
    scheme.setFlags(QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace

CWebPageView::CWebPageView(QWidget* parent) : CHtmlView(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

CWebPageView::~CWebPageView() {
    // The page goes before its profile.
    delete view;
}

qreal CWebPageView::ZoomFactorForLevel(int level) {
    return kZoomFactors[std::clamp(level, 0, 4)];
}

bool CWebPageView::AcceptFileRequest(const QUrl& url, bool mainFrame,
                                     const QString& offlineFolder) {
    if (!mainFrame || !url.isLocalFile()) {
        return false;
    }
    const QString folder = QDir(offlineFolder).canonicalPath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + u'/');
}

bool CWebPageView::AcceptNavigation(const QUrl& url, bool programmatic, bool mainFrame,
                                    const QUrl& pageUrl, const QString& offlineFolder) {
    const QString scheme = url.scheme();
    if (IsWebScheme(scheme)) {
        return true;
    }
    if (programmatic) {
        return scheme == u"file" || scheme == QLatin1String(kPageScheme) || scheme == u"about";
    }
    if (scheme == u"file") {
        return AcceptFileRequest(url, mainFrame, offlineFolder);
    }
    if (scheme == QLatin1String(kPageScheme)) {
        return mainFrame && url == pageUrl;  // a reload of the page shown
    }
    // Empty frames inside a page.
    if (scheme == u"about") {
        return !mainFrame && (url.path() == u"blank" || url.path() == u"srcdoc");
    }
    return false;
}

void CWebPageView::EnsureView() {
    if (view) {
        return;
    }
    RegisterPageScheme();
    // Off the record: cookies, cache and storage live in memory only, and
    // end with the view.
    profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    source = new CItemPageSource(profile);
    profile->installUrlSchemeHandler(kPageScheme, source);
    profile->setUrlRequestInterceptor(new CFileGuard(profile));

    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, scripting);

    view = new QWebEngineView(this);
    view->setPage(new CItemWebPage(profile, *this, view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // The theme's page colour until the page paints, so that a dark theme
    // never flashes a white page.
    view->page()->setBackgroundColor(palette().color(QPalette::Base));
    layout()->addWidget(view);
    setFocusProxy(view);
    view->setZoomFactor(ZoomFactorForLevel(zoomLevel));
    ApplyShrinkToFit();
    connect(view, &QWebEngineView::loadFinished, this, &CWebPageView::ReportPageShown);
}

void CWebPageView::ReportPageShown(bool ok) {
    if (!ok || view->url() != pageUrl ||
        !isSignalConnected(QMetaMethod::fromSignal(&CHtmlView::PageShown))) {
        return;
    }
    QPointer<CWebPageView> self(this);
    view->page()->toPlainText([self](const QString& text) {
        if (self) {
            emit self->PageShown(text);
        }
    });
}

// The view goes on showing its page until EndOfSource replaces it, so that
// clearing and filling it in one go loads one page, without a blank between.
void CWebPageView::Clear() {
    pending.clear();
    Stop();
}

void CWebPageView::AddHtml(const QString& html) {
    pending += html;
}

void CWebPageView::EndOfSource() {
    EnsureView();
    Show(pending);
}

// Each page gets a new address, so the engine never shows an older page
// from its cache and a stale address finds nothing.
void CWebPageView::Show(const QString& html) {
    pageUrl = QUrl(QStringLiteral("%1:item/%2").arg(QLatin1String(kPageScheme)).arg(++serial));
    source->SetPage(pageUrl, html);
    view->load(pageUrl);
    // Zoom belongs to the page's origin; each new page gets the level again.
    view->setZoomFactor(ZoomFactorForLevel(zoomLevel));
}

void CWebPageView::SetShrinkToFit(bool on) {
    shrinkToFit = on;
    ApplyShrinkToFit();
}

void CWebPageView::ApplyShrinkToFit() {
    if (!view) {
        return;
    }
    QWebEngineScriptCollection& scripts = view->page()->scripts();
    for (const QWebEngineScript& script : scripts.find(kShrinkScriptName)) {
        scripts.remove(script);
    }
    if (!shrinkToFit) {
        return;
    }
    // Runs apart from the page's own scripts, so it works with scripting off.
    QWebEngineScript script;
    script.setName(kShrinkScriptName);
    script.setSourceCode(kShrinkScript);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts.insert(script);
}

void CWebPageView::SetClearType(bool on) {
    clearType = on;
}

void CWebPageView::SetScripting(bool on) {
    scripting = on;
    if (profile) {
        profile->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
    }
}

void CWebPageView::SetZoomLevel(int level) {
    zoomLevel = std::clamp(level, 0, 4);
    if (view) {
        view->setZoomFactor(ZoomFactorForLevel(zoomLevel));
    }
}

void CWebPageView::Navigate(const QString& url) {
    EnsureView();
    view->load(QUrl(url));
}

void CWebPageView::Stop() {
    if (view) {
        view->page()->triggerAction(QWebEnginePage::Stop);
    }
}

}  // namespace vantrel

// The entry point of the page viewer module (ui/CPageView.cpp loads it).
extern "C" Q_DECL_EXPORT vantrel::CHtmlView* VantrelCreateWebPageView(QWidget* parent) {
    return new vantrel::CWebPageView(parent);
}
