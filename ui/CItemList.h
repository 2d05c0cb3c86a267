#pragma once
// The item list: the items of one feed, or the favourites, as two-line
// owner-drawn rows (read mark, title, date), newest first. It reaches the
// main window only through CItemListHost.
//
// Each row keeps its item record (with the store's record id); opening and
// marking go by that id, so they reach the item the user chose even when an
// update has stored newer items (and so shifted positions) since the list
// was filled. Only the visible rows are drawn, each straight from its record.
#include <QFontMetrics>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/CCatalogue.h"
#include "update/CNewsItem.h"

class QTimer;

namespace vantrel {

// The screens of the main window's content area, numbered as program
// message 1124 numbers them.
enum class Screen {
    Tree = 0,
    ItemList = 1,
    ItemPage = 2,
};

class CItemListHost {
public:
    virtual ~CItemListHost() = default;
    // The item page is composed from item and shown (program message 1127).
    virtual void ShowItem(std::unique_ptr<CNewsItem> item) = 0;
    // Switches the soft-key bar and focus to screen (message 1124).
    virtual void ShowScreen(Screen screen) = 0;
    // The text on the status line (message 1129).
    virtual void ShowStatus(const std::u16string& text) = 0;
    // The favourites view flag of the main window.
    virtual void SetFavouritesView(bool on) = 0;
    // Shows the list in place of the feed tree (the tree is hidden).
    virtual void ShowListInsteadOfTree() = 0;
    // Items were marked, added to or removed from the favourites: the
    // counts shown elsewhere may have changed.
    virtual void ItemsChanged() {}
};

class CItemListView;
class CItemModel;

class CItemList : public QWidget {
    Q_OBJECT
public:
    CItemList(CItemListHost& host, QWidget* parent = nullptr);
    ~CItemList() override;

    // Fills the rows from the store named by entry.fileName, newest first,
    // selects row 0 and shows the favourites hint on the status line. A store
    // that cannot be read, or holds nothing, leaves the list empty and the
    // status line as it was (the store reports the failure).
    void FillFromStore(const CFeedEntry& entry);
    // Reads the items of a list again (a search again); false when they
    // cannot be read.
    using ItemSource = std::function<bool(std::vector<CNewsItem>& items)>;
    // Reads the rows again (retention removed some), from the list's store
    // or, for items shown as they are, from their source, so that no row
    // names a removed record: the selection stays on the same record, or
    // when that went, on the row now at its place; the scroll position and
    // the status line stay. Nothing for items shown without a source.
    void Refill();
    // Shows items as they are (search results: each keeps its own store and
    // record id), selecting row 0; no store name (StoreName() is empty).
    // again, when given, reads them again for Refill.
    void FillFromItems(std::vector<CNewsItem> items, ItemSource again = {});
    // The store the list was filled from; empty for search results.
    const std::u16string& StoreName() const { return listStore; }
    // Whether a row may name a record of store: the list's store, or a row
    // shown as it is that comes from it.
    bool Shows(const std::u16string& store) const;
    // The rows of those stores show as read (after they were marked whole).
    void MarkRowsRead(const std::vector<std::u16string>& stores);
    // The first row after row (-1: from the top) whose item is unread; -1
    // when there is none.
    int NextUnreadRow(int row) const;
    // Removes the selected row's item from the favourites and the list (the
    // favourites view only); false when nothing was removed.
    bool RemoveSelectedFavourite();
    // Deletes every row (BackToTree).
    void Clear();
    int RowCount() const;
    int SelectedRow() const;  // -1 when none
    // The record of row (null when there is no such row).
    const CNewsItem* Row(int row) const;
    // Selects row (and makes it current) without scrolling.
    void SelectRow(int row);
    // The first visible row and the number of whole rows a page shows.
    int TopRow() const;
    int RowsPerPage() const;
    // Two lines of the list's font and 3 pixels; on a touch screen at least
    // TouchRowHeight. Measured at its first use: the list is hidden at
    // start, and its font's metrics need not hold up the first frame.
    int RowHeight() const;

    void OpenSelectedItem();             // Enter, double click, 40009
    void MarkSelected(ReadState state);  // 40271 / 40270
    void AddSelectedToFavourites();      // 40264
    void ShowFavourites();               // 40262
    // The selected title starts again 20 pixels in (BackToList).
    void RestartMarquee();
    // How far the selected title has scrolled to the left, in pixels.
    int MarqueeOffset() const { return marqueeOffset; }
    // One step of the marquee (the 300 ms timer calls it).
    void MarqueeStep();

    // Row drawing, used by the list's delegate.
    void DrawRow(QPainter& painter, const QRect& rect, int row, bool selected);

signals:
    // FillFromStore has filled the list with rows items (0 when the store
    // could not be read or holds nothing).
    void Filled(int rows);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class CItemListView;
    // Keys of the list; false hands the key to the view's own handling.
    bool HandleKey(int key);
    void OnCurrentChanged(int row);
    int MeasuredRowHeight() const;
    void MeasureRow();
    void SelectAndScrollTo(int row);
    void ScrollBy(int rows);
    void UpdateRow(int row);
    void DrawSelectedRow(QPainter& painter, const QRect& rect, const CNewsItem& item);
    const QPixmap& Background();

    CItemListHost& host;
    std::u16string listStore;
    ItemSource listSource;  // of items shown as they are
    CItemModel* model = nullptr;
    CItemListView* view = nullptr;
    QTimer* marqueeTimer = nullptr;
    mutable int rowHeight = 0;  // 0 until measured
    QFont normalFont;
    QFont heavyFont;
    int marqueeOffset = 0;
    QPixmap selectedRowBitmap;  // made at the first drawing of a selected row, kept
    QPixmap background;         // the striped picture, as large as the view
};

// The text shortened to width pixels with "..": at least its first 10
// characters, ".." added when cut; a NUL, TAB, LF or CR ends it at once
// without dots; at most 259 characters (a longer text is cut there and gets
// the dots too).
QString FitTextToWidth(const QString& text, const QFontMetrics& metrics, int width);

// The date a row shows for item at nowFileTime: the store's time in the short
// local form (update/ShownDate.h), or the feed's own text for a record that
// has no time.
QString RowDate(const CNewsItem& item, int64_t nowFileTime);

}  // namespace vantrel
