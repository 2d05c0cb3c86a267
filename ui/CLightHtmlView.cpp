#include "ui/CLightHtmlView.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace vantrel {

namespace {

// Text size of each zoom level relative to the view's font.
constexpr qreal kZoomFactor[] = {0.75, 0.875, 1.0, 1.25, 1.5};

// A document that finds its images as local files beside its page.
class CLocalDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::ImageResource) {
            const QUrl resolved = baseUrl().resolved(name);
            if (resolved.isLocalFile()) {
                QImage image(resolved.toLocalFile());
                if (!image.isNull()) {
                    return image;
                }
            }
            return {};
        }
        return QTextDocument::loadResource(type, name);
    }
};

}  // namespace

CLightHtmlView::CLightHtmlView(QWidget* parent)
    : CHtmlView(parent), document(new CLocalDocument(this)) {
    document->setDocumentMargin(0);
    // A picture on its own line sets the line's height, with no room below
    // it for the letters' descent, so a logo fills its strip exactly.
    document->setDefaultStyleSheet(QStringLiteral("img { vertical-align: middle }"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void CLightHtmlView::ShowSource(const QString& html) {
    source = html;
    document->clear();
    document->setBaseUrl(url);
    QFont base = font();
    if (base.pointSizeF() > 0) {
        base.setPointSizeF(base.pointSizeF() * kZoomFactor[zoomLevel]);
    } else {
        base.setPixelSize(qRound(base.pixelSize() * kZoomFactor[zoomLevel]));
    }
    document->setDefaultFont(base);
    document->setHtml(html);
    update();
}

void CLightHtmlView::Clear() {
    pending.clear();
    url.clear();
    ShowSource({});
}

void CLightHtmlView::AddHtml(const QString& html) {
    pending += html;
}

void CLightHtmlView::EndOfSource() {
    url.clear();
    ShowSource(pending);
    pending.clear();
}

void CLightHtmlView::SetShrinkToFit(bool on) {
    shrinkToFit = on;
    update();
}

void CLightHtmlView::SetClearType(bool on) {
    clearType = on;
    update();
}

void CLightHtmlView::SetZoomLevel(int level) {
    zoomLevel = std::clamp(level, 0, 4);
    ShowSource(source);
}

void CLightHtmlView::Navigate(const QString& address) {
    url = QUrl(address);
    QString html;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            html = QString::fromUtf8(file.readAll());
        }
    }
    ShowSource(html);
}

qreal CLightHtmlView::Scale() const {
    if (!shrinkToFit) {
        return 1.0;
    }
    document->setTextWidth(-1);
    const QSizeF natural(document->idealWidth(), document->size().height());
    if (natural.isEmpty()) {
        return 1.0;
    }
    return std::min(height() / natural.height(), width() / natural.width());
}

void CLightHtmlView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const qreal scale = Scale();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing, clearType);
    painter.scale(scale, scale);
    document->setTextWidth(width() / scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    document->documentLayout()->draw(&painter, context);
}

}  // namespace vantrel
