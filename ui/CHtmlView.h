#pragma once
// The one wrapper over an HTML viewer: exactly the operations the item page
// and the logo strip use. The item page's viewer is a web engine view made
// when first needed; the logo strip, a small local page, uses a light view,
// so that start-up stays fast.
#include <QString>
#include <QWidget>

namespace vantrel {

class CHtmlView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void Clear() = 0;                       // an empty page
    virtual void AddHtml(const QString& html) = 0;  // appends page text
    virtual void EndOfSource() = 0;                 // the page text is complete: show it
    virtual void SetShrinkToFit(bool on) = 0;       // wide content shrinks to the width
    virtual void SetClearType(bool on) = 0;         // smoothed text
    virtual void SetScripting(bool on) = 0;         // scripts in pages
    virtual void SetZoomLevel(int level) = 0;       // 0 smallest .. 4 largest
    virtual void Navigate(const QString& url) = 0;
    virtual void Stop() = 0;  // stops any loading

signals:
    // The page handed over with EndOfSource has been laid out; text is what
    // it shows, as plain text. Sent only while something listens.
    void PageShown(const QString& text);
};

}  // namespace vantrel
