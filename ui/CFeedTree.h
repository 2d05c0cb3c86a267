#pragma once
// The feed tree: the catalogue painted row by row over the striped
// background picture, categories at the top level and their feeds indented
// below them. The view keeps no copy of the catalogue: it paints the model
// (catalogue/CCatalogue.h) as it is, and repaints when the model says it
// changed.
//
// Keys: Up and Down move the selection through the visible rows, Home, End,
// Page Up and Page Down as usual; Left collapses an open category (on a feed:
// selects its category), Right opens a closed one (on an open category:
// moves to its first feed). Enter opens the selected node: a feed's items in
// the item list, or a category opened or closed. A tap selects a row; a tap
// on the row already selected opens it as Enter does (so that a touch screen
// without keys can read); a double tap does nothing more. A finger taps
// when it is lifted without having dragged; a drag scrolls (ui/Touch.h).
#include <QAbstractScrollArea>
#include <QImage>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/CCatalogue.h"

namespace vantrel {

class CItemList;
class CItemListHost;

class CFeedTree : public QAbstractScrollArea {
    Q_OBJECT
public:
    CFeedTree(CCatalogue& catalogue, QWidget* parent = nullptr);

    // Where Enter on a feed shows its items, and the window that switches
    // screens. Until set, Enter on a feed with items does nothing.
    void SetItemList(CItemList* list, CItemListHost* host);

    // What Enter does on node. A feed without a record: nothing. A feed whose
    // item store exists: the list is filled from it and shown in place of the
    // tree, on screen 1. Any other feed: the warning "文件未更新，请先更新!"
    // (owned by the tree). A category: opened or closed.
    void OpenNode(CCatalogueNode* node);

    // The catalogue changed: re-measure and repaint; a new selection is
    // scrolled into view.
    void OnCatalogueChanged();

    // The nodes shown, top to bottom: every category, and the feeds of the
    // open ones.
    std::vector<CCatalogueNode*> VisibleRows() const;
    // The icon or the font's height and padding; on a touch screen at least
    // TouchRowHeight (ui/Touch.h).
    int RowHeight() const;
    // The row of node in viewport coordinates (empty when it is not shown).
    QRect RowRect(const CCatalogueNode* node) const;
    // The node at viewport point y, or null.
    CCatalogueNode* NodeAt(int y) const;
    // n pixels at 96 dots per inch, on this screen: (Dx * n + 48) / 96.
    int Scale(int n) const;
    // The background picture; made for the viewport's size by the first
    // paint after the size or the theme changes, never on other paints.
    const QImage& BackgroundPicture() const { return background; }
    void ScrollToTop();

    // The unread and total counts of every feed, read from the item store in
    // one query and kept, then the rows repainted: painting never asks the
    // store. Call it whenever counts may have changed (an update stored a
    // feed's items, items were marked or removed).
    void RefreshCounts();
    // The kept unread count of a feed (0 for one without a store), or of a
    // category: the sum over its feeds.
    int64_t UnreadCount(const CCatalogueNode* node) const;

signals:
    // OnCatalogueChanged has run: the selection or the rows may differ.
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    void PaintRow(QPainter& painter, const CCatalogueNode* node, int top, int height,
                  int right) const;
    void MoveSelection(int rowDelta);
    void SelectRow(const std::vector<CCatalogueNode*>& rows, int index);
    void EnsureVisible(const CCatalogueNode* node);
    void UpdateScrollRange();
    // A tap at viewport height y: selects the row, or opens it when selected.
    void Tap(int y);

    CCatalogue& catalogue;
    CItemList* itemList = nullptr;
    CItemListHost* host = nullptr;
    QImage background;
    std::unordered_map<std::u16string, int64_t> unread;  // by store name
    uint64_t shownSelection = 0;  // id of the selection last scrolled into view
    QPoint tapStart{-1, -1};      // where a finger went down, until it lifts
};

}  // namespace vantrel
