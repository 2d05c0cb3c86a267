#pragma once
// A light HTML view for small local pages (the logo strip): Qt's rich-text
// document, no web engine, so that it costs next to nothing at start-up.
// It shows simple HTML with images, loads only local files, and runs no
// scripts. With shrink to fit on, the page is scaled so that it fills the
// view's height without overflowing its width (the logo strip grows with the
// screen, and so does its picture), drawn in the middle, and the bands left
// beside and below it repeat its edge pixels: the strip is filled at every
// width, the picture never stretched.
#include <QTextDocument>
#include <QUrl>

#include "ui/CHtmlView.h"

namespace vantrel {

class CLightHtmlView : public CHtmlView {
    Q_OBJECT
public:
    explicit CLightHtmlView(QWidget* parent = nullptr);

    void Clear() override;
    void AddHtml(const QString& html) override;
    void EndOfSource() override;
    void SetShrinkToFit(bool on) override;
    void SetClearType(bool on) override;
    void SetScripting(bool) override {}  // a light view runs no scripts
    void SetZoomLevel(int level) override;
    // Shows the local file a file: URL names (relative images beside it);
    // any other URL, or a file that cannot be read, leaves an empty page.
    void Navigate(const QString& url) override;
    void Stop() override {}  // loading is synchronous; nothing runs later

    // The URL of the page shown; empty after Clear or AddHtml.
    QUrl Url() const { return url; }
    // The scale at which the page is drawn (1 is natural size).
    qreal Scale() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowSource(const QString& html);

    QTextDocument* document;  // owned; finds images as local files
    QString pending;          // page text collected by AddHtml
    QString source;           // the page text shown
    QUrl url;
    bool shrinkToFit = false;
    bool clearType = true;
    int zoomLevel = 2;
};

}  // namespace vantrel
