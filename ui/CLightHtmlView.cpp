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
    const qreal scale = Scale();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    if (!shrinkToFit) {
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setRenderHint(QPainter::TextAntialiasing, clearType);
        document->setTextWidth(width());
        document->documentLayout()->draw(&painter, context);
        return;
    }
    // The page at its natural width, scaled, in the middle of the view; the
    // bands beside and below it repeat its edge pixels, so that a logo fills
    // the strip at every width without being stretched out of shape.
    document->setTextWidth(document->idealWidth());
    const QSize content = (document->size() * scale).toSize().boundedTo(size());
    const qreal ratio = devicePixelRatioF();
    if (content.isEmpty()) {
        painter.fillRect(rect(), palette().color(QPalette::Base));
        return;
    }
    QImage page(content * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(palette().color(QPalette::Base));
    {
        QPainter pagePainter(&page);
        pagePainter.setRenderHint(QPainter::SmoothPixmapTransform);
        pagePainter.setRenderHint(QPainter::TextAntialiasing, clearType);
        pagePainter.scale(scale, scale);
        document->documentLayout()->draw(&pagePainter, context);
    }
    // The picture within the page: the margins the layout adds around it
    // are of the page's colour and are left out, so the bands repeat the
    // picture's own edges.
    const QRgb base = palette().color(QPalette::Base).rgb();
    const int middleRow = page.height() / 2;
    int firstColumn = 0;
    int lastColumn = page.width() - 1;
    while (firstColumn < lastColumn && page.pixel(firstColumn, middleRow) == base) {
        ++firstColumn;
    }
    while (lastColumn > firstColumn && page.pixel(lastColumn, middleRow) == base) {
        --lastColumn;
    }
    int firstRow = 0;
    int lastRow = page.height() - 1;
    while (firstRow < lastRow && page.pixel(firstColumn, firstRow) == base) {
        ++firstRow;
    }
    while (lastRow > firstRow && page.pixel(firstColumn, lastRow) == base) {
        --lastRow;
    }
    const QRect inner(QPoint(firstColumn, firstRow), QPoint(lastColumn, lastRow));
    const qreal left = (width() - content.width()) / 2.0;
    const QRectF target(left + firstColumn / ratio, firstRow / ratio, inner.width() / ratio,
                        inner.height() / ratio);
    const qreal right = width();
    const qreal bottom = height();
    painter.drawImage(target, page, inner);
    // Beside: the edge columns stretched; above and below: the edge rows;
    // the corners take the corner pixels.
    painter.drawImage(QRectF(0, target.top(), target.left(), target.height()), page,
                      QRect(inner.left(), inner.top(), 1, inner.height()));
    painter.drawImage(QRectF(target.right(), target.top(), right - target.right(), target.height()),
                      page, QRect(inner.right(), inner.top(), 1, inner.height()));
    painter.drawImage(QRectF(target.left(), 0, target.width(), target.top()), page,
                      QRect(inner.left(), inner.top(), inner.width(), 1));
    painter.drawImage(
        QRectF(target.left(), target.bottom(), target.width(), bottom - target.bottom()), page,
        QRect(inner.left(), inner.bottom(), inner.width(), 1));
    painter.fillRect(QRectF(0, 0, target.left(), target.top()), page.pixelColor(inner.topLeft()));
    painter.fillRect(QRectF(target.right(), 0, right - target.right(), target.top()),
                     page.pixelColor(inner.topRight()));
    painter.fillRect(QRectF(0, target.bottom(), target.left(), bottom - target.bottom()),
                     page.pixelColor(inner.bottomLeft()));
    painter.fillRect(
        QRectF(target.right(), target.bottom(), right - target.right(), bottom - target.bottom()),
        page.pixelColor(inner.bottomRight()));
}

}  // namespace vantrel
