/*
 * Paints the item list's background and its two item marks into pixmaps. MakeListBackground builds
 * a new picture on each call, taking its colours from the theme through FromTheme and laying them
 * down with FillBand. ItemIcon draws a mark the first time it is wanted and afterwards returns the
 * kept one.
 */
#include "ui/ItemListArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/qt/ThemeColor.h"

namespace vantrel {

namespace {

// The theme value holds red in its lowest byte, then green, then blue: 0xC08040 gives red 64,
// green 128, blue 192.
QColor FromTheme(int index) {
    const uint32_t value = ThemeColor(index);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void FillBand(QPainter& painter, int top, int width, const QColor& left, const QColor& right) {
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, left);
    gradient.setColorAt(1, right);
    painter.fillRect(QRect(0, top, width, 2), gradient);
}

}  // namespace

QPixmap MakeListBackground(QSize size, qreal devicePixelRatio) {
    // An empty size is raised to 1 x 1 so that there is a pixmap to paint on. A size of 100 x 50
    // at ratio 1.5 makes 150 x 75 device pixels; once the ratio is set below, painting goes on in
    // logical pixels.
    const QSize pixels = (QSizeF(size.expandedTo(QSize(1, 1))) * devicePixelRatio).toSize();
    QPixmap picture(pixels);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const QColor a = FromTheme(36), b = FromTheme(37), c = FromTheme(15), d = FromTheme(16);
    // Whole bands only: a height of 50 gives 12 bands on rows 0 to 47, and rows 48 and 49 keep the
    // white fill.
    const int bands = size.height() / 4;
    for (int band = 0; band < bands; ++band) {
        FillBand(painter, band * 4, size.width(), a, b);
        FillBand(painter, band * 4 + 2, size.width(), c, d);
    }
    return picture;
}

// An unread item is a closed envelope with a bright dot; a read one an open,
// paler envelope.
QPixmap ItemIcon(ItemIconKind kind) {
    // Kept for the rest of the run, one slot per mark; a null pixmap means not drawn yet. There is
    // no locking, so calls belong on the GUI thread, as QPixmap itself does.
    static QPixmap icons[2];
    QPixmap& icon = icons[kind == kIconRead ? 1 : 0];
    if (!icon.isNull()) {
        return icon;
    }
    icon = QPixmap(16, 16);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    if (kind == kIconRead) {
        painter.setPen(QPen(QColor(120, 120, 120), 1));
        painter.setBrush(QColor(235, 235, 235));
        QPainterPath flap;
        flap.moveTo(1.5, 7.5);
        flap.lineTo(8, 2.5);
        flap.lineTo(14.5, 7.5);
        painter.drawPath(flap);
        painter.drawRect(QRectF(1.5, 7.5, 13, 7));
        painter.drawLine(QPointF(1.5, 7.5), QPointF(8, 11.5));
        painter.drawLine(QPointF(14.5, 7.5), QPointF(8, 11.5));
    } else {
        painter.setPen(QPen(QColor(40, 70, 140), 1));
        painter.setBrush(QColor(250, 226, 140));
        painter.drawRect(QRectF(1.5, 4.5, 13, 9));
        painter.drawLine(QPointF(1.5, 4.5), QPointF(8, 9.5));
        painter.drawLine(QPointF(14.5, 4.5), QPointF(8, 9.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 50, 40));
        // Drawn last so that the dot lies over the envelope's top right corner.
        painter.drawEllipse(QRectF(10, 0.5, 5.5, 5.5));
    }
    return icon;
}

}  // namespace vantrel
