#include "ui/Touch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputDevice>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// On an item view's viewport: a finger's press waits until the finger is
// lifted. Lifted where it went down, with nothing scrolled, the press is
// delivered then, followed by the release: a tap. A drag delivers neither,
// so scrolling never selects; a double tap still arrives as one.
class CTapOnRelease : public QObject {
public:
    explicit CTapOnRelease(QWidget& viewport) : QObject(&viewport), viewport(viewport) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (replaying || (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
                          type != QEvent::MouseButtonRelease)) {
            return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!FromTouch(*mouse)) {
            return false;
        }
        if (type == QEvent::MouseButtonPress) {
            pressed = !TouchScrolling(viewport) && mouse->button() == Qt::LeftButton;
            press = mouse->position().toPoint();
            return true;
        }
        if (type == QEvent::MouseMove) {
            return true;
        }
        const bool tap = pressed && mouse->button() == Qt::LeftButton &&
                         (mouse->position().toPoint() - press).manhattanLength() <
                             QApplication::startDragDistance() &&
                         !TouchScrolling(viewport);
        pressed = false;
        if (!tap) {
            return true;
        }
        QMouseEvent down(QEvent::MouseButtonPress, mouse->position(), mouse->scenePosition(),
                         mouse->globalPosition(), Qt::LeftButton, Qt::LeftButton,
                         mouse->modifiers(), mouse->pointingDevice());
        replaying = true;
        QCoreApplication::sendEvent(&viewport, &down);
        replaying = false;
        return false;  // the release follows its press
    }

private:
    QWidget& viewport;
    QPoint press;
    bool pressed = false;
    bool replaying = false;
};

}  // namespace

bool HasTouchScreen() {
    const auto devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice* device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

int TouchRowHeight(const QWidget& widget) {
    if (!HasTouchScreen()) {
        return 0;
    }
    const QScreen* screen = widget.screen();
    const qreal dotsPerInch = screen ? screen->physicalDotsPerInchY() : 96.0;
    return static_cast<int>(std::ceil(dotsPerInch * kTouchRowMillimetres / 25.4));
}

void EnableTouchScrolling(QAbstractScrollArea& area) {
    QWidget* viewport = area.viewport();
    QScroller::grabGesture(viewport, QScroller::TouchGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    QScrollerProperties properties = scroller->scrollerProperties();
    // Lists end where they end: no rubber band past the first or last row.
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(properties);
    if (qobject_cast<QAbstractItemView*>(&area)) {
        viewport->installEventFilter(new CTapOnRelease(*viewport));
    }
}

bool ScrollByRows(QAbstractScrollArea& view, QEvent* event, int rowHeight) {
    const int row = std::max(1, rowHeight);
    QScrollBar* bar = view.verticalScrollBar();
    if (event->type() == QEvent::ScrollPrepare) {
        auto* prepare = static_cast<QScrollPrepareEvent*>(event);
        prepare->setViewportSize(view.viewport()->size());
        prepare->setContentPosRange(QRectF(0, 0, 0, qreal(bar->maximum()) * row));
        prepare->setContentPos(QPointF(0, qreal(bar->value()) * row));
        prepare->accept();
        return true;
    }
    if (event->type() == QEvent::Scroll) {
        const auto* scroll = static_cast<QScrollEvent*>(event);
        bar->setValue(qRound(scroll->contentPos().y() / row));
        return true;
    }
    return false;
}

bool FromTouch(const QMouseEvent& event) {
    const QPointingDevice* device = event.pointingDevice();
    return event.source() != Qt::MouseEventNotSynthesized ||
           (device && device->type() == QInputDevice::DeviceType::TouchScreen);
}

bool TouchScrolling(const QWidget& viewport) {
    if (!QScroller::hasScroller(const_cast<QWidget*>(&viewport))) {
        return false;
    }
    const QScroller::State state = QScroller::scroller(&viewport)->state();
    return state == QScroller::Dragging || state == QScroller::Scrolling;
}

QSize CTouchRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (option.widget) {
        size.setHeight(std::max(size.height(), TouchRowHeight(*option.widget)));
    }
    return size;
}

}  // namespace vantrel
