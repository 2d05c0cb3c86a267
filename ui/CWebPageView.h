#pragma once
// The page viewer of the item page: the CHtmlView operations over a Qt
// WebEngine view, which is made when first needed so that start-up stays
// fast. Settings given before that are kept and applied when it is made.
// It is built as a module of its own (libvantrel_pageview), which the window
// program loads at the first item page (ui/CPageView.h): until then the web
// engine library is neither mapped nor bound. The module takes CHtmlView and
// the data folder from the program that loads it.
//
// Item pages are untrusted feed content. The composed page is served from
// memory under its own scheme (no size limit, no file:// origin), in an
// off-the-record profile without plugins or persistent storage; requests for
// local files other than the top-level page are refused; navigation may go
// to web pages, to the saved offline copies, and nowhere else; a page's new
// windows open in the same view. WebEngine's own sandbox stays as it is set
// for the process.
#include <QString>
#include <QUrl>

#include "ui/CHtmlView.h"

class QWebEngineProfile;
class QWebEngineView;

namespace vantrel {

class CItemPageSource;

class CWebPageView : public CHtmlView {
    Q_OBJECT
public:
    explicit CWebPageView(QWidget* parent = nullptr);
    ~CWebPageView() override;

    // Starts the page text anew and stops any loading; what the view shows
    // is replaced at EndOfSource.
    void Clear() override;
    void AddHtml(const QString& html) override;
    void EndOfSource() override;
    void SetShrinkToFit(bool on) override;
    // Text smoothing: WebEngine takes it from the desktop's font
    // configuration and offers no switch of its own, so the setting is kept
    // (ClearType()) and changes nothing on screen.
    void SetClearType(bool on) override;
    // Scripts in pages; applied to the view when it is made, and at once to
    // a view already made.
    void SetScripting(bool on) override;
    void SetZoomLevel(int level) override;  // 0..4; outside that, the nearest
    void Navigate(const QString& url) override;
    void Stop() override;

    // What the view holds: null until the view is first needed.
    QWebEngineView* WebView() const { return view; }
    // The address of the page last handed over with EndOfSource.
    QUrl PageUrl() const { return pageUrl; }
    bool ShrinkToFit() const { return shrinkToFit; }
    bool ClearType() const { return clearType; }
    bool Scripting() const { return scripting; }
    int ZoomLevel() const { return zoomLevel; }

    // The zoom factor of a zoom level: 0.75, 0.9, 1.0, 1.2, 1.5.
    static qreal ZoomFactorForLevel(int level);

    // Whether the view may go to url. programmatic: asked for by the program
    // (Navigate, EndOfSource), not by the page; mainFrame: the whole view, not
    // a frame inside the page; pageUrl: the composed page being shown;
    // offlineFolder: the folder of the saved offline copies.
    static bool AcceptNavigation(const QUrl& url, bool programmatic, bool mainFrame,
                                 const QUrl& pageUrl, const QString& offlineFolder);
    // Whether the engine may fetch a local file: only as a whole page (a
    // frame or resource inside a page never), and only a saved offline copy.
    static bool AcceptFileRequest(const QUrl& url, bool mainFrame, const QString& offlineFolder);

private:
    void EnsureView();
    void Show(const QString& html);
    void ApplyShrinkToFit();
    void ReportPageShown(bool ok);

    QWebEngineProfile* profile = nullptr;
    QWebEngineView* view = nullptr;
    CItemPageSource* source = nullptr;
    QString pending;  // page text given since the last Clear
    QUrl pageUrl;
    int serial = 0;
    bool shrinkToFit = false;
    bool clearType = true;
    bool scripting = false;
    int zoomLevel = 2;
};

}  // namespace vantrel
