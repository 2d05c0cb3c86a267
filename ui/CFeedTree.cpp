/*
 * Shows the feed catalogue as one column of equally high rows and turns keys, mouse presses and
 * finger taps into selections and opened nodes. The rows are not stored: painting, hit testing,
 * key movement and the scroll range each flatten the catalogue anew with VisibleRows and put row i
 * at i * RowHeight() minus the scroll bar's value, so they must keep to the same arithmetic. Input
 * changes the catalogue rather than the view, and OnCatalogueChanged has to run afterwards to
 * re-measure, scroll and repaint. The unread counts are the exception: they are a cache that only
 * RefreshCounts renews.
 */
#include "ui/CFeedTree.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "base/Strings.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "ui/BackgroundPicture.h"
#include "ui/CItemList.h"
#include "ui/Icons.h"
#include "ui/Touch.h"
#include "update/CItemStore.h"

namespace vantrel {

namespace {

// The colour of a category's child count.
const QColor kCountColour(0, 128, 255);

// Compares addresses, not contents. The result is -1 both for a null node and for a feed whose
// category is closed.
int IndexOf(const std::vector<CCatalogueNode*>& rows, const CCatalogueNode* node) {
    auto it = std::find(rows.begin(), rows.end(), node);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

}  // namespace

CFeedTree::CFeedTree(CCatalogue& catalogue, QWidget* parent)
    : QAbstractScrollArea(parent), catalogue(catalogue) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // PaintRow shortens names to the viewport's width, so there is nothing to scroll to sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every paint covers the whole area it repaints; nothing is erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    EnableTouchScrolling(*this);
}

void CFeedTree::SetItemList(CItemList* list, CItemListHost* windowHost) {
    // Both stay plain pointers that the tree does not delete, so they must remain valid for as
    // long as feeds can be opened here.
    itemList = list;
    host = windowHost;
}

int CFeedTree::Scale(int n) const {
    // Adding 48, half of 96, rounds to the nearest pixel instead of down: at 120 dots per inch
    // Scale(3) is (360 + 48) / 96 = 4, where 3.75 would have been cut to 3.
    return (logicalDpiX() * n + 48) / 96;
}

int CFeedTree::RowHeight() const {
    // At 96 dots per inch with a font 14 pixels high this is max(16, 14) + 6 = 22, unless touch
    // asks for more. The icon and padding keep it above zero, which matters because other methods
    // divide by it.
    return std::max(std::max(Scale(16), fontMetrics().height()) + Scale(6), TouchRowHeight(*this));
}

// The pointers belong to the catalogue. Use the list at once and do not keep it across a change
// that may remove nodes.
std::vector<CCatalogueNode*> CFeedTree::VisibleRows() const {
    std::vector<CCatalogueNode*> rows;
    for (const auto& category : catalogue.Categories()) {
        rows.push_back(category.get());
        if (category->expanded) {
            for (const auto& child : category->Children()) {
                rows.push_back(child.get());
            }
        }
    }
    return rows;
}

QRect CFeedTree::RowRect(const CCatalogueNode* node) const {
    const int index = IndexOf(VisibleRows(), node);
    if (index < 0) {
        return {};
    }
    const int height = RowHeight();
    // With rows of 22 pixels scrolled by 50, row 3 starts at 66 - 50 = 16. A row scrolled out of
    // view still gets a rectangle, above or below the viewport.
    return QRect(0, index * height - verticalScrollBar()->value(), viewport()->width(), height);
}

CCatalogueNode* CFeedTree::NodeAt(int y) const {
    const int position = y + verticalScrollBar()->value();
    // Tested before dividing, because integer division rounds towards zero: -5 / 22 is 0 and would
    // wrongly hit the first row.
    if (position < 0) {
        return nullptr;
    }
    const auto rows = VisibleRows();
    // The inverse of RowRect: y = 16 scrolled by 50 gives 66 / 22 = row 3. Points below the last
    // row give an index past the end, hence null.
    const size_t index = static_cast<size_t>(position / RowHeight());
    return index < rows.size() ? rows[index] : nullptr;
}

void CFeedTree::ScrollToTop() {
    verticalScrollBar()->setValue(0);
}

void CFeedTree::OnCatalogueChanged() {
    // Must come before EnsureVisible: the scroll bar clamps values to its range, so a new row at
    // the bottom could not be reached with the old one.
    UpdateScrollRange();
    const CCatalogueNode* selected = catalogue.Selected();
    const uint64_t id = selected ? selected->id : 0;
    // Scrolls only when another node is selected. Opening a category or a change elsewhere then
    // does not pull the view back to a selection the user has scrolled away from.
    if (id != shownSelection) {
        shownSelection = id;
        EnsureVisible(selected);
    }
    viewport()->update();
    emit Changed();
}

void CFeedTree::UpdateScrollRange() {
    const int height = RowHeight();
    const int total = static_cast<int>(VisibleRows().size()) * height;
    QScrollBar* bar = verticalScrollBar();
    // Twenty rows of 22 pixels in a viewport of 300 give 0 to 140; rows that all fit give 0 to 0.
    // Setting the range also pulls back a scroll position that lies past the end once a category
    // has closed.
    bar->setRange(0, std::max(0, total - viewport()->height()));
    bar->setPageStep(std::max(height, viewport()->height()));
    bar->setSingleStep(height);
}

void CFeedTree::EnsureVisible(const CCatalogueNode* node) {
    const int index = IndexOf(VisibleRows(), node);
    if (index < 0) {
        return;
    }
    const int height = RowHeight();
    const int top = index * height;
    QScrollBar* bar = verticalScrollBar();
    // Scrolls no further than needed: a row above the view goes to its top edge, one below to its
    // bottom edge. With a viewport of 300 and no scrolling, row 15 covers 330 to 352, so the value
    // becomes 52.
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (top + height > bar->value() + viewport()->height()) {
        bar->setValue(top + height - viewport()->height());
    }
}

// The background picture follows the viewport's size; it is made when a
// paint finds it of another size, so that the sizes a window passes through
// while it is laid out cost nothing.
void CFeedTree::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void CFeedTree::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // An empty image differs in size from the viewport, which is what makes the next
        // paintEvent build the picture again.
        background = QImage();  // the theme's colours changed
        viewport()->update();
    }
}

// Scrolling moves the rows over a background that stays put, so the whole
// viewport is painted again rather than shifted.
void CFeedTree::scrollContentsBy(int, int) {
    viewport()->update();
}

// The background's rows of the repainted band, then the rows of nodes over
// it. The window's backing store holds the frame until it is complete, so
// nothing flickers.
void CFeedTree::paintEvent(QPaintEvent* event) {
    if (background.size() != viewport()->size()) {
        background = MakeBackgroundPicture(viewport()->size());
    }
    const QRect area = event->rect();
    const int width = viewport()->width();
    const int top = area.top();
    // QRect::bottom() is the last row of pixels inside the rectangle; one more makes the limit
    // exclusive.
    const int bottom = area.bottom() + 1;
    if (width <= 0 || bottom <= top) {
        return;
    }
    QPainter painter(viewport());
    painter.drawImage(QRect(0, top, width, bottom - top), background,
                      QRect(0, top, width, bottom - top));
    const int height = RowHeight();
    const int offset = verticalScrollBar()->value();
    const auto rows = VisibleRows();
    // Starts at the row that contains the band's top edge, even if only part of it shows: top 40,
    // scrolled by 50, is 90 / 22 = row 4, drawn from 88 - 50 = 38.
    for (size_t index = std::max(0, (top + offset) / height); index < rows.size(); ++index) {
        const int rowTop = static_cast<int>(index) * height - offset;
        if (rowTop >= bottom) {
            break;
        }
        PaintRow(painter, rows[index], rowTop, height, width);
    }
}

// One row: the icon (a feed's indented further than a category's), the
// name, highlighted when selected, and after a category with children the
// count of its children in blue, and at the right end the unread count. A
// cut feed is dimmed.
void CFeedTree::PaintRow(QPainter& painter, const CCatalogueNode* node, int top, int height,
                         int right) const {
    const QPalette& colours = palette();
    const int iconSize = Scale(16);
    const int iconX = node->IsFeed() ? Scale(20) : Scale(5);
    painter.save();
    // The opacity lasts until restore() and so affects the icon alone; the text of a cut node is
    // dimmed through its pen colour.
    if (node->cut) {
        painter.setOpacity(0.45);
    }
    DrawImage(painter, node->image,
              QRectF(iconX, top + (height - iconSize) / 2, iconSize, iconSize));
    painter.restore();

    const QFontMetrics metrics = fontMetrics();
    const int textX = iconX + Scale(20);
    const size_t children = node->IsFeed() ? 0 : node->Children().size();
    const QString count = children ? QStringLiteral("(%1)").arg(children) : QString();
    const int countGap = Scale(3);
    const int countWidth = children ? countGap + metrics.horizontalAdvance(count) : 0;
    // The unread count at the right end, in the theme's link colour and bold
    // when there is something to read, else in its placeholder colour.
    const int64_t unreadCount = UnreadCount(node);
    QFont unreadFont = font();
    unreadFont.setBold(unreadCount > 0);
    const QString unreadText = QString::number(unreadCount);
    // Measured in the font it is drawn with, since bold digits can be wider than those of the
    // normal font.
    const int unreadWidth = QFontMetrics(unreadFont).horizontalAdvance(unreadText);
    const int unreadRight = right - Scale(4);
    // What the name may take once both counts have their space. For a feed at 96 dots per inch,
    // 240 pixels wide with an unread count of 14: 236 - 14 - 6 - 40 - 0 - 4 = 172. Longer names
    // end in an ellipsis, so they never run into the counts.
    const int room =
        std::max(0, unreadRight - unreadWidth - Scale(6) - textX - countWidth - Scale(4));
    const QString name = metrics.elidedText(ToQString(node->text), Qt::ElideRight, room);
    const int nameWidth = metrics.horizontalAdvance(name);
    const QRect nameRect(textX, top, nameWidth, height);

    // Selection comes before cut: a node that is both gets the highlight colours, and only its
    // icon looks dimmed.
    if (node == catalogue.Selected()) {
        const int pad = Scale(2);
        painter.fillRect(nameRect.adjusted(-pad, 1, pad, -1), colours.color(QPalette::Highlight));
        painter.setPen(colours.color(QPalette::HighlightedText));
    } else if (node->cut) {
        painter.setPen(colours.color(QPalette::Disabled, QPalette::Text));
    } else {
        painter.setPen(colours.color(QPalette::Text));
    }
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (children) {
        painter.setPen(kCountColour);
        const QRect countRect(textX + nameWidth + countGap, top, right, height);
        painter.drawText(countRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count);
    }
    // The same painter draws the following rows, so the bold font must not outlive this block.
    painter.save();
    painter.setFont(unreadFont);
    painter.setPen(colours.color(unreadCount > 0 ? QPalette::Link : QPalette::PlaceholderText));
    painter.drawText(QRect(unreadRight - unreadWidth, top, unreadWidth, height),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, unreadText);
    painter.restore();
}

void CFeedTree::RefreshCounts() {
    std::vector<CStoreCounts> counts;
    // Cleared before reading, so that a failed read shows zeros instead of outdated counts.
    unread.clear();
    if (ReadStoreCounts(counts)) {
        for (const CStoreCounts& c : counts) {
            unread[c.name] = c.unread;
        }
    }
    viewport()->update();
}

int64_t CFeedTree::UnreadCount(const CCatalogueNode* node) const {
    if (!node) {
        return 0;
    }
    if (node->entry) {
        // The entry's fileName must equal the name the store reports, as that is the key
        // RefreshCounts files the count under.
        auto it = unread.find(node->entry->fileName);
        return it == unread.end() ? 0 : it->second;
    }
    // A node without an entry is the sum of its children: feeds with 5 and 7 unread give 12, and
    // no children give 0.
    int64_t sum = 0;
    for (const auto& child : node->Children()) {
        sum += UnreadCount(child.get());
    }
    return sum;
}

void CFeedTree::SelectRow(const std::vector<CCatalogueNode*>& rows, int index) {
    if (rows.empty()) {
        return;
    }
    // Clamping lets callers overshoot: with 10 rows, index 12 selects row 9 and -3 selects row 0.
    // The empty list has to be turned away first, as its upper limit would be -1.
    catalogue.Select(rows[static_cast<size_t>(std::clamp(index, 0, int(rows.size()) - 1))]);
}

void CFeedTree::MoveSelection(int rowDelta) {
    const auto rows = VisibleRows();
    const int current = IndexOf(rows, catalogue.Selected());
    // Without a visible selection any movement starts at the first row, whatever its direction.
    SelectRow(rows, current < 0 ? 0 : current + rowDelta);
}

void CFeedTree::keyPressEvent(QKeyEvent* event) {
    CCatalogueNode* selected = catalogue.Selected();
    // One row less than fits, so that a row of the old page stays in sight: 300 / 22 - 1 = 12. At
    // least 1, or the page keys would stand still in a low window.
    const int pageRows = std::max(1, viewport()->height() / RowHeight() - 1);
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!selected) {
                break;
            }
            if (isVisible()) {
                OpenNode(selected);
            }
            return;
        case Qt::Key_Up:
            MoveSelection(-1);
            return;
        case Qt::Key_Down:
            MoveSelection(1);
            return;
        case Qt::Key_PageUp:
            MoveSelection(-pageRows);
            return;
        case Qt::Key_PageDown:
            MoveSelection(pageRows);
            return;
        case Qt::Key_Home:
            SelectRow(VisibleRows(), 0);
            return;
        case Qt::Key_End:
            // Goes to SelectRow directly, which clamps; adding INT_MAX to a row number in
            // MoveSelection would overflow.
            SelectRow(VisibleRows(), INT_MAX);
            return;
        case Qt::Key_Left:
            // A category closes only while it is itself selected, so Left never hides the selected
            // row.
            if (selected && selected->IsFeed()) {
                catalogue.Select(selected->Parent());
            } else if (selected && selected->expanded) {
                selected->expanded = false;
                // Setting expanded is a plain assignment that tells nobody, so the notification
                // has to follow it.
                catalogue.NotifyChanged();
            }
            return;
        case Qt::Key_Right:
            if (selected && !selected->IsFeed()) {
                if (!selected->expanded) {
                    selected->expanded = true;
                    catalogue.NotifyChanged();
                } else if (!selected->Children().empty()) {
                    catalogue.Select(selected->Children().front().get());
                }
            }
            return;
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// A mouse acts when pressed; a finger when lifted without having dragged
// (it may be starting to scroll), and not when it only stopped a flick.
void CFeedTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (FromTouch(*event)) {
        // A negative x means that no tap is pending, and mouseReleaseEvent then ignores the lift.
        tapStart = TouchScrolling(*viewport()) ? QPoint(-1, -1) : event->position().toPoint();
        return;
    }
    Tap(event->position().toPoint().y());
}

void CFeedTree::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !FromTouch(*event) || tapStart.x() < 0) {
        return;
    }
    const QPoint start = tapStart;
    // Forgotten before Tap runs, so one press leads to one tap at most.
    tapStart = QPoint(-1, -1);
    // The distance is the horizontal plus the vertical movement: with a limit of 10, a finger that
    // strayed by 6 and 3 still taps, one that strayed by 6 and 4 does not. The tap counts where
    // the finger went down, not where it was lifted.
    if ((event->position().toPoint() - start).manhattanLength() <
            QApplication::startDragDistance() &&
        !TouchScrolling(*viewport())) {
        Tap(start.y());
    }
}

void CFeedTree::Tap(int y) {
    CCatalogueNode* node = NodeAt(y);
    if (!node) {
        return;
    }
    if (node == catalogue.Selected()) {
        OpenNode(node);
    } else {
        catalogue.Select(node);
    }
}

// A double tap neither opens nor closes anything (its first tap selected).
void CFeedTree::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press arrives here instead of in mousePressEvent, so tapStart stays unset and the
    // release after it does not tap either.
    event->accept();
}

// Tap and hold: no pop-up menu.
void CFeedTree::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

void CFeedTree::OpenNode(CCatalogueNode* node) {
    if (!node) {
        return;
    }
    if (!node->IsFeed()) {
        node->expanded = !node->expanded;
        catalogue.NotifyChanged();
        return;
    }
    // A shared copy keeps the record alive while the message or the list uses it, even if the node
    // goes away meanwhile.
    const std::shared_ptr<CFeedEntry> entry = node->entry;
    if (!entry) {
        return;
    }
    if (!FeedStoreExists(entry->fileName)) {
        ShowMessageText(this, LoadString(IDS_NOT_UPDATED), IDS_WARNING);
        return;
    }
    if (itemList && host) {
        // Filled before the screens switch, so that the list appears with this feed's items
        // already in it.
        itemList->FillFromStore(*entry);
        host->ShowListInsteadOfTree();
        host->ShowScreen(Screen::ItemList);
    }
}

}  // namespace vantrel
