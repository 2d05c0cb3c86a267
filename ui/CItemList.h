#pragma once
// The item list: the items of one feed, or the favourites, as two-line
// owner-drawn rows (read mark, title, date), newest first. It reaches the
// main window only through CItemListHost.
#include <QWidget>
#include <memory>
#include <string>

#include "catalogue/CCatalogue.h"
#include "update/CNewsItem.h"

namespace vantrel {

class CItemListHost {
public:
    virtual ~CItemListHost() = default;
    // The item page is composed from item and shown (program message 1127).
    virtual void ShowItem(std::unique_ptr<CNewsItem> item) = 0;
    // Switches the soft-key bar and focus to screen 0, 1 or 2 (message 1124).
    virtual void ShowScreen(int screen) = 0;
    // The text on the status line (message 1129).
    virtual void ShowStatus(const std::u16string& text) = 0;
    // The favourites view flag of the main window.
    virtual void SetFavouritesView(bool on) = 0;
    // Shows the list in place of the feed tree (the tree is hidden).
    virtual void ShowListInsteadOfTree() = 0;
};

class CItemList : public QWidget {
    Q_OBJECT
public:
    CItemList(CItemListHost& host, QWidget* parent = nullptr);
    ~CItemList() override;

    // Fills the rows from the store named by entry.fileName.
    void FillFromStore(const CFeedEntry& entry);
    // Deletes every row (BackToTree).
    void Clear();
    int RowCount() const;
    int SelectedRow() const;  // -1 when none

    void OpenSelectedItem();                         // Enter, double click, 40009
    void MarkSelected(const std::u16string& state);  // 40271 / 40270
    void AddSelectedToFavourites();                  // 40264
    void ShowFavourites();                           // 40262
    // The selected title starts again 20 pixels in (BackToList).
    void RestartMarquee();
};

}  // namespace vantrel
