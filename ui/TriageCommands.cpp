// The main window's triage commands: unread counts in the tree, marking
// whole feeds read, the next unread item, removing a favourite, search with
// its background indexing, and the OPML export.
#include <QDir>
#include <QKeySequence>
#include <QShortcut>

#include "base/Strings.h"
#include "catalogue/OpmlExport.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "ui/CFeedTree.h"
#include "ui/CHtmlView.h"
#include "ui/CMainFrame.h"
#include "ui/CTextDialog.h"
#include "ui/Commands.h"
#include "update/CItemStore.h"
#include "update/ItemSearch.h"
#include "update/StoreTriage.h"

namespace vantrel {

namespace {

// Records the indexer writes in one transaction: short enough that an
// update waiting for the volume is not held up noticeably.
constexpr size_t kIndexBatch = 500;

// Where the search dialog's choices look.
enum SearchScope { kScopeAll = 0, kScopeCategory = 1, kScopeFeed = 2 };

void AddStoreOf(const CCatalogueNode& feed, std::vector<std::u16string>& names) {
    if (feed.entry && !feed.entry->fileName.empty()) {
        names.push_back(feed.entry->fileName);
    }
}

void AddStoresUnder(const CCatalogueNode& category, std::vector<std::u16string>& names) {
    for (const auto& feed : category.Children()) {
        AddStoreOf(*feed, names);
    }
}

std::vector<CCatalogueNode*> FeedsInTreeOrder(const CCatalogue& catalogue) {
    std::vector<CCatalogueNode*> feeds;
    for (const auto& category : catalogue.Categories()) {
        for (const auto& feed : category->Children()) {
            if (feed->entry) {
                feeds.push_back(feed.get());
            }
        }
    }
    return feeds;
}

// The text with its first "%s" replaced by value, as plain text.
std::u16string Filled(int textId, const std::u16string& value) {
    std::u16string text = LoadString(textId);
    const size_t at = text.find(u"%s");
    return at == std::u16string::npos ? text + value : text.replace(at, 2, value);
}

}  // namespace

void CMainFrame::ItemsChanged() {
    RefreshCounts();
}

void CMainFrame::RefreshCounts() {
    tree->RefreshCounts();
    int64_t sum = 0;
    for (const auto& category : catalogue.Categories()) {
        sum += tree->UnreadCount(category.get());
    }
    emit CountsShown(sum);
}

std::vector<std::u16string> CMainFrame::StoresToMark(int command) const {
    std::vector<std::u16string> names;
    const CCatalogueNode* node = catalogue.Selected();
    const bool onList = currentScreen != Screen::Tree;
    switch (command) {
        case CMD_MARK_FEED_READ:
            if (onList) {
                if (!itemList->StoreName().empty()) {
                    names.push_back(itemList->StoreName());
                }
            } else if (node && node->IsFeed()) {
                AddStoreOf(*node, names);
            }
            break;
        case CMD_MARK_CATEGORY_READ: {
            const CCatalogueNode* category = node && node->IsFeed() ? node->Parent() : node;
            if (category) {
                AddStoresUnder(*category, names);
            }
            break;
        }
        case CMD_MARK_ALL_READ:
            for (const auto& category : catalogue.Categories()) {
                AddStoresUnder(*category, names);
            }
            names.push_back(kFavouriteStore);
            break;
        default:
            break;
    }
    return names;
}

void CMainFrame::MarkAllRead(int command) {
    const std::vector<std::u16string> names = StoresToMark(command);
    if (names.empty()) {
        return;
    }
    if (ShowMessageBox(ActiveOwner(), QMessageBox::Question, LoadQString(IDS_WARNING),
                       LoadQString(IDS_CONFIRM_MARK_READ), QMessageBox::Ok | QMessageBox::Cancel,
                       QMessageBox::Ok) != QMessageBox::Ok) {
        return;
    }
    if (!MarkStoresRead(names)) {
        ShowStatus(LoadString(IDS_SAVE_FAILED));
    }
    // What the list shows follows the store, also for the stores marked
    // before one failed; favourites' copies are found by their store.
    std::vector<std::u16string> shown = names;
    shown.push_back(kFavouriteStore);
    if (command != CMD_MARK_ALL_READ) {
        shown.pop_back();  // only the copies of these feeds' items were marked
    }
    itemList->MarkRowsRead(shown);
    RefreshCounts();
}

void CMainFrame::OpenNextUnread() {
    if (currentScreen == Screen::Tree) {
        return;
    }
    int row = itemList->NextUnreadRow(itemList->SelectedRow());
    if (row < 0 && !favouritesView && !itemList->StoreName().empty()) {
        // On to the next feed with unread items, in tree order.
        const std::vector<CCatalogueNode*> feeds = FeedsInTreeOrder(catalogue);
        size_t at = 0;
        while (at < feeds.size() && feeds[at]->entry->fileName != itemList->StoreName()) {
            ++at;
        }
        for (size_t step = 1; step <= feeds.size(); ++step) {
            CCatalogueNode* feed = feeds[(at + step) % feeds.size()];
            if (tree->UnreadCount(feed) <= 0 || feed->entry->fileName == itemList->StoreName()) {
                continue;
            }
            catalogue.Select(feed);
            catalogue.NotifyChanged();
            itemList->FillFromStore(*feed->entry);
            row = itemList->NextUnreadRow(-1);
            if (row >= 0) {
                break;
            }
        }
    }
    if (row < 0) {
        ShowStatus(LoadString(IDS_NO_UNREAD));
        return;
    }
    itemList->SelectRow(row);
    itemList->OpenSelectedItem();
}

void CMainFrame::RemoveSelectedFavourite() {
    if (!favouritesView) {
        return;
    }
    if (currentScreen == Screen::ItemPage) {
        BackToList();
    }
    if (!itemList->RemoveSelectedFavourite()) {
        ShowStatus(LoadString(IDS_WRITE_RECORD_FAILED));
    }
}

void CMainFrame::RunSearch() {
    const CCatalogueNode* node = catalogue.Selected();
    const CCatalogueNode* category = node && node->IsFeed() ? node->Parent() : node;
    const bool feedChosen = node && node->IsFeed();
    CTextDialog dialog(IDS_SEARCH, u"",
                       {IDS_SEARCH_SCOPE_ALL, IDS_SEARCH_SCOPE_CATEGORY, IDS_SEARCH_SCOPE_FEED},
                       {true, category != nullptr, feedChosen}, ActiveOwner());
    if (dialog.exec() != 1) {
        return;
    }
    std::vector<std::u16string> stores;
    if (dialog.choice == kScopeFeed && feedChosen) {
        AddStoreOf(*node, stores);
    } else if (dialog.choice == kScopeCategory && category) {
        AddStoresUnder(*category, stores);
    } else {
        for (const auto& each : catalogue.Categories()) {
            AddStoresUnder(*each, stores);
        }
    }
    std::vector<CNewsItem> found;
    const SearchOutcome outcome = stores.empty()
                                      ? SearchOutcome::Done
                                      : SearchItems(dialog.text, stores, kSearchLimit, found);
    if (outcome == SearchOutcome::Failed) {
        ShowStatus(LoadString(IDS_OPEN_DATABASE_FAILED));
        return;
    }
    favouritesView = false;
    if (pageView) {
        pageView->hide();
    }
    // Retention may prune results while they are shown: the search is made
    // again then (SendPruned).
    itemList->FillFromItems(
        std::move(found), [text = dialog.text, stores](std::vector<CNewsItem>& items) {
            return SearchItems(text, stores, kSearchLimit, items) != SearchOutcome::Failed;
        });
    ShowListInsteadOfTree();
    ShowScreen(Screen::ItemList);
    if (SearchIndexing()) {
        ShowStatus(LoadString(IDS_SEARCH_INDEXING));
    } else if (itemList->RowCount() == 0) {
        ShowStatus(LoadString(IDS_SEARCH_NOTHING));
    } else {
        ShowStatus(LoadString(IDS_SEARCH) + u": " + dialog.text + u" (" +
                   QString::number(itemList->RowCount()).toStdU16String() + u")");
    }
}

void CMainFrame::ExportOpmlFile() {
    CTextDialog dialog(IDS_EXPORT_OPML,
                       (QDir::homePath() + QStringLiteral("/vantrel-feeds.opml")).toStdU16String(),
                       {}, {}, ActiveOwner());
    if (dialog.exec() != 1) {
        return;
    }
    std::string error;
    if (ExportOpml(catalogue, dialog.text, &error)) {
        ShowStatus(Filled(IDS_EXPORT_DONE, dialog.text));
    } else {
        ShowStatus(LoadString(IDS_SAVE_FAILED));
    }
}

void CMainFrame::ShowImportSkipped(size_t skipped) {
    if (skipped == 0) {
        return;
    }
    std::u16string text = LoadString(IDS_IMPORT_SKIPPED);
    const size_t at = text.find(u"%d");
    const std::u16string number = QString::number(skipped).toStdU16String();
    ShowStatus(at == std::u16string::npos ? text + number : text.replace(at, 2, number));
}

void CMainFrame::InstallTriageKeys() {
    auto* search = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(search, &QShortcut::activated, this, [this] {
        OnCommand(CMD_SEARCH);
        emit CommandDone(CMD_SEARCH);
    });
    auto* next = new QShortcut(QKeySequence(Qt::Key_N), this);
    connect(next, &QShortcut::activated, this, [this] {
        if (currentScreen != Screen::Tree) {
            OnCommand(CMD_NEXT_UNREAD);
            emit CommandDone(CMD_NEXT_UNREAD);
        }
    });
}

void CMainFrame::StartSearchIndexing() {
    if (indexing.load()) {
        // The running indexer may have looked at the backlog before this
        // update's items joined it.
        indexAgain = true;
        return;
    }
    if (indexer.joinable()) {
        indexer.join();  // it has finished its work, or is about to
    }
    indexAgain = false;
    indexing = true;
    stopIndexing = false;
    // The backlog is counted on the indexer's thread too: it is a query of
    // every store's volume, which the window's thread does not wait for.
    indexer = std::thread([this] {
        int64_t left = SearchBacklog();
        const bool found = left > 0;
        while (left > 0 && !stopIndexing.load()) {
            left = IndexSearchBacklog(kIndexBatch);
        }
        indexing = false;
        QMetaObject::invokeMethod(
            this,
            [this, found] {
                indexedSome = indexedSome || found;
                if (indexing.load() || stopIndexing.load()) {
                    return;  // a later indexer runs, and tells when it ends
                }
                if (indexAgain) {
                    StartSearchIndexing();
                    return;  // the new indexer tells when it ends
                }
                if (indexedSome) {
                    indexedSome = false;
                    emit SearchIndexed();
                }
            },
            Qt::QueuedConnection);
    });
}

void CMainFrame::StopSearchIndexing() {
    stopIndexing = true;
    if (indexer.joinable()) {
        indexer.join();
    }
}

}  // namespace vantrel
