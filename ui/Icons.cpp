/*
 * Paints a small set of pictures with vector calls and offers them as icons. The shape functions
 * work in units of a 16 x 16 grid; DrawImage maps that grid onto the caller's rectangle, picks a
 * shape function by index and puts the painter's state back. ImageIcon and DoneIcon pass a drawing
 * function to CDrawnEngine, which runs it again for whatever size Qt asks for, so no finished
 * pixels are kept here.
 */
#include "ui/Icons.h"

#include <QIconEngine>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <utility>

#include "catalogue/CCatalogue.h"

namespace vantrel {

namespace {

// The feed mark: a rounded square with a dot and two quarter rings.
void DrawFeed(QPainter& p, const QColor& fill) {
    // Without a pen the square gets no outline; the pen is set again below for the rings.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(4.6, 11.4), 1.5, 1.5);
    QPen ring(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so 0
    // to 90 * 16 is the upper right quarter. Both rectangles are centred on (3.4, 12.6), with
    // radii 5 and 9; the inner ring runs from (8.4, 12.6) up to (3.4, 7.6).
    p.drawArc(QRectF(3.4 - 5, 12.6 - 5, 10, 10), 0, 90 * 16);
    p.drawArc(QRectF(3.4 - 9, 12.6 - 9, 18, 18), 0, 90 * 16);
}

// A folder in two layers: the darker back with its tab comes first, then the lighter front covers
// it from y 6.5 down, leaving a strip of the back in view.
void DrawCategory(QPainter& p) {
    p.setPen(QPen(QColor(176, 122, 20), 0.8));
    p.setBrush(QColor(238, 180, 60));
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(15, 5);
    back.lineTo(15, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(QColor(250, 206, 100));
    p.drawRect(QRectF(1, 6.5, 14, 7));
}

// A small round badge in the lower right corner.
void DrawBadge(QPainter& p, const QColor& fill) {
    // The white outline sets the badge off from the mark below it. Centre 11.5 plus radius 4 plus
    // half the pen is 16, exactly the edge of the grid.
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(fill);
    p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
}

// The order matters, since each layer paints over the one before: feed mark, badge, then arrow.
void DrawUpdating(QPainter& p) {
    DrawFeed(p, QColor(46, 139, 87));
    DrawBadge(p, QColor(30, 110, 220));
    QPen arrow(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arrow);
    p.setBrush(Qt::NoBrush);
    // Starts at 30 degrees and sweeps 270, ending at 300, which leaves a quarter open on the
    // right. The short line below starts next to the arc's beginning and forms the arrow's tip.
    p.drawArc(QRectF(9.3, 9.3, 4.4, 4.4), 30 * 16, 270 * 16);
    p.drawLine(QPointF(13.4, 10.2), QPointF(13.6, 8.6));
}

void DrawFailed(QPainter& p) {
    DrawFeed(p, QColor(150, 150, 150));
    DrawBadge(p, QColor(210, 40, 40));
    QPen cross(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cross);
    // The cross spans 10 to 13 both ways, so its middle is the badge's centre, 11.5.
    p.drawLine(QPointF(10, 10), QPointF(13, 13));
    p.drawLine(QPointF(13, 10), QPointF(10, 13));
}

// An envelope: closed and blue for an unread item, open and grey for a read one.
void DrawItem(QPainter& p, bool unread) {
    const QColor edge = unread ? QColor(25, 90, 180) : QColor(130, 130, 130);
    const QColor fill = unread ? QColor(90, 160, 240) : QColor(235, 235, 235);
    p.setPen(QPen(edge, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    if (unread) {
        p.drawRect(QRectF(1.5, 4, 13, 9));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(2.5, 5), QPointF(8, 9.5), QPointF(13.5, 5)}));
        return;
    }
    // One outline holds body and raised flap, so a single fill covers both; the polyline
    // afterwards adds the fold across the front with the same edge pen.
    QPainterPath open;
    open.moveTo(1.5, 7);
    open.lineTo(8, 2.5);
    open.lineTo(14.5, 7);
    open.lineTo(14.5, 14);
    open.lineTo(1.5, 14);
    open.closeSubpath();
    p.drawPath(open);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(1.5, 7), QPointF(8, 11), QPointF(14.5, 7)}));
}

// An icon drawn by a function at whatever size is asked for; dimmed when
// disabled.
class CDrawnEngine : public QIconEngine {
public:
    using Draw = std::function<void(QPainter&, const QRectF&)>;
    explicit CDrawnEngine(Draw draw) : draw(std::move(draw)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        if (mode == QIcon::Disabled) {
            painter->setOpacity(painter->opacity() * 0.45);
        }
        draw(*painter, rect);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap has undefined contents, so it must be cleared before painting or stray
        // pixels would show around the shape.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    // QIcon needs this when a shared icon has to be detached; the copy gets its own copy of the
    // drawing function, and the caller owns it.
    QIconEngine* clone() const override { return new CDrawnEngine(draw); }

private:
    Draw draw;
};

}  // namespace

void DrawImage(QPainter& painter, int index, const QRectF& rect) {
    if (index < 0 || index >= kImageCount) {
        return;
    }
    // The transform, render hint, pens and brushes set from here on would otherwise stay with the
    // caller's painter. The range check comes before this, so an early return leaves no save
    // without its restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Width and height scale separately, so a rectangle that isn't square stretches the picture.
    // For a 32 x 32 rectangle at (10, 20) the factor is 2, and grid point (8, 8) lands on (26,
    // 36).
    painter.scale(rect.width() / 16.0, rect.height() / 16.0);
    switch (index) {
        case IMAGE_CATEGORY:
            DrawCategory(painter);
            break;
        case IMAGE_FEED:
            DrawFeed(painter, QColor(240, 130, 20));
            break;
        case IMAGE_FEED_UPDATING:
            DrawUpdating(painter);
            break;
        case IMAGE_FEED_FAILED:
            DrawFailed(painter);
            break;
        case IMAGE_ITEM_UNREAD:
            DrawItem(painter, true);
            break;
        case IMAGE_ITEM_READ:
            DrawItem(painter, false);
            break;
        default:
            break;
    }
    painter.restore();
}

QIcon ImageIcon(int index) {
    // Checked here as well as in DrawImage, so that a bad index gives a null icon, which callers
    // can test for, and not a valid icon that paints nothing.
    if (index < 0 || index >= kImageCount) {
        return {};
    }
    // QIcon takes ownership of the engine. The index is captured by value because the function
    // runs long after this call has returned.
    return QIcon(new CDrawnEngine(
        [index](QPainter& painter, const QRectF& rect) { DrawImage(painter, index, rect); }));
}

// A tick on a 24 x 24 grid, in the theme's teal, with round ends.
QIcon DoneIcon() {
    // Does its own save, scaling and restore, since DrawImage's are tied to the 16-unit grid. At
    // 48 x 48 the factor is 2, so the 3-unit pen becomes 6 wide.
    return QIcon(new CDrawnEngine([](QPainter& painter, const QRectF& rect) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(rect.topLeft());
        painter.scale(rect.width() / 24.0, rect.height() / 24.0);
        painter.setPen(
            QPen(QColor(0x2a, 0x8c, 0x9e), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9, 17.5), QPointF(20, 6.5)}));
        painter.restore();
    }));
}

}  // namespace vantrel
