#pragma once
// Touch screens: lists that scroll under a dragged finger with kinetic
// flicking (QScroller's touch gesture; the mouse is left alone, so a mouse
// drag still selects), and rows a finger can hit.
#include <QStyledItemDelegate>

class QAbstractScrollArea;
class QEvent;
class QMouseEvent;
class QWidget;

namespace vantrel {

// The smallest row a finger hits reliably.
inline constexpr double kTouchRowMillimetres = 7.0;

// True while a touch screen is attached (Qt knows its input devices).
bool HasTouchScreen();

// The height of kTouchRowMillimetres on widget's screen in its pixels, or 0
// without a touch screen: a row height is the larger of its own and this.
int TouchRowHeight(const QWidget& widget);

// Scrolls area's viewport by touch. On an item view a finger's press is
// held back until it lifts: a tap selects (and a double tap opens) as a
// click does, a drag only scrolls. A mouse is left alone.
void EnableTouchScrolling(QAbstractScrollArea& area);

// For a view whose vertical scroll bar counts rows of rowHeight pixels (an
// item view scrolling by items), where the scroller speaks pixels: call it
// after the view's own handling of a ScrollPrepare event of its viewport, and
// in place of its handling of a Scroll event. False for any other event.
bool ScrollByRows(QAbstractScrollArea& view, QEvent* event, int rowHeight);

// Whether a mouse event comes from a finger on a touch screen.
bool FromTouch(const QMouseEvent& event);
// Whether viewport's touch scroller is moving the content (a drag or a
// flick running on).
bool TouchScrolling(const QWidget& viewport);

// Rows of a list at least TouchRowHeight high.
class CTouchRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vantrel
