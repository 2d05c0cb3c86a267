#include "ui/CatalogueCommands.h"

#include <QApplication>

#include "base/Strings.h"
#include "catalogue/FeedFileName.h"
#include "platform_qt/MessageBox.h"
#include "platform_qt/QtText.h"
#include "ui/CAboutDialog.h"
#include "ui/CCategoryDialog.h"
#include "ui/CFeedDialog.h"
#include "ui/CNetworkDialog.h"
#include "ui/Commands.h"
#include "ui/DialogLayout.h"

namespace vantrel {

// The commands hold no node across a dialog or a message box: they keep the
// node's id and look it up again afterwards, so whatever happened to the
// catalogue meanwhile, no command acts on a node that is gone.

CCatalogueCommands::CCatalogueCommands(QWidget* owner, CCatalogue& catalogue,
                                       CFeedListFile& feedList, CSettings& settings,
                                       std::u16string& reservedFileName,
                                       std::function<bool()> updateRunning,
                                       std::function<bool()> openDataConnection,
                                       std::function<void(const std::u16string&)> showStatus)
    : owner(owner),
      catalogue(catalogue),
      feedList(feedList),
      settings(settings),
      reservedFileName(reservedFileName),
      updateRunning(std::move(updateRunning)),
      openDataConnection(std::move(openDataConnection)),
      showStatus(std::move(showStatus)) {}

bool CCatalogueCommands::Confirm(int textId) const {
    return ShowMessageBox(owner, QMessageBox::Information, LoadQString(IDS_WARNING),
                          LoadQString(textId), QMessageBox::Ok | QMessageBox::Cancel,
                          QMessageBox::Ok) == QMessageBox::Ok;
}

void CCatalogueCommands::Save() const {
    if (feedList.SaveFeedList(catalogue)) {
        return;
    }
    if (showStatus) {
        showStatus(LoadString(IDS_SAVE_FAILED));
    } else {
        ShowMessage(owner, IDS_SAVE_FAILED, IDS_WARNING);
    }
}

void CCatalogueCommands::AddFeed() {
    // A feed is never added without its own store name.
    if (reservedFileName.empty()) {
        reservedFileName = ReserveFeedFileName(catalogue);
    }
    const CCatalogueNode* selected = catalogue.Selected();
    if (selected && !selected->IsFeed()) {
        const uint64_t categoryId = selected->id;
        CFeedDialog dialog(u"", u"", settings, openDataConnection, owner);
        if (dialog.exec() == CMD_OK) {
            if (CCatalogueNode* category = catalogue.FindById(categoryId)) {
                auto entry = std::make_shared<CFeedEntry>(CFeedEntry{dialog.url, reservedFileName});
                CCatalogueNode* feed = catalogue.AppendFeed(category, dialog.title, entry);
                category->expanded = true;
                catalogue.Select(feed);
            }
        }
    }
    // Every use of the command, cancelled or not, reserves the next name.
    Save();
    reservedFileName = ReserveFeedFileName(catalogue);
}

void CCatalogueCommands::AddCategory() {
    CCategoryDialog dialog(u"", owner);
    if (dialog.exec() == CMD_OK) {
        catalogue.Select(catalogue.AppendCategory(dialog.name));
    }
    Save();
}

void CCatalogueCommands::Edit() {
    const CCatalogueNode* selected = catalogue.Selected();
    if (!selected) {
        return;
    }
    const uint64_t id = selected->id;
    if (selected->entry) {
        CFeedDialog dialog(selected->entry->url, selected->text, settings, openDataConnection,
                           owner);
        if (dialog.exec() != CMD_OK) {
            return;
        }
        CCatalogueNode* feed = catalogue.FindById(id);
        if (!feed || !feed->entry) {
            return;
        }
        // A new record in place of the old one: an update that holds the old
        // record goes on reading it undisturbed. The store name stays, so
        // the items fetched from the old address stay with the feed.
        auto entry = std::make_shared<CFeedEntry>(*feed->entry);
        entry->url = dialog.url;
        feed->entry = std::move(entry);
        feed->text = dialog.title;
    } else {
        CCategoryDialog dialog(selected->text, owner);
        if (dialog.exec() != CMD_OK) {
            return;
        }
        CCatalogueNode* category = catalogue.FindById(id);
        if (!category) {
            return;
        }
        category->text = dialog.name;
        category->entry.reset();
    }
    catalogue.NotifyChanged();
    Save();
}

bool CCatalogueCommands::UpdateRunning() const {
    return updateRunning && updateRunning();
}

void CCatalogueCommands::Delete() {
    if (UpdateRunning()) {
        ShowMessage(owner, IDS_DELETE_AFTER_UPDATE, IDS_WARNING);
        return;
    }
    const CCatalogueNode* selected = catalogue.Selected();
    if (!selected) {
        return;
    }
    const uint64_t id = selected->id;
    if (selected->IsFeed()) {
        if (!Confirm(IDS_CONFIRM_DELETE)) {
            return;
        }
        CCatalogueNode* feed = catalogue.FindById(id);
        if (!feed || UpdateRunning()) {
            return;
        }
        // The cut is forgotten first, so the deletion rule deletes this
        // feed's store even when it is the cut feed; a cut feed keeps its
        // dimmed look but can no longer be pasted.
        catalogue.ForgetCutNode();
        catalogue.DeleteNode(feed);
        Save();
        return;
    }
    if (!selected->Children().empty()) {
        ShowMessage(owner, IDS_CATEGORY_NOT_EMPTY, IDS_WARNING);
        return;
    }
    if (!Confirm(IDS_CONFIRM_DELETE_CATEGORY)) {
        return;
    }
    CCatalogueNode* category = catalogue.FindById(id);
    if (!category || !category->Children().empty() || UpdateRunning()) {
        return;
    }
    catalogue.DeleteNode(category);
    Save();
}

void CCatalogueCommands::Cut() {
    CCatalogueNode* selected = catalogue.Selected();
    if (!selected || !selected->IsFeed()) {
        return;
    }
    catalogue.SetCutNode(selected);
}

// The model keeps the cut node valid: deleting it forgets the cut, and the
// moves keep node objects (a cut feed moved up or down, or travelling with
// its category, stays cut and pastable).
void CCatalogueCommands::Paste() {
    if (CanPaste()) {
        // Ends the cut as well; the selection stays on the category.
        catalogue.MoveFeedTo(catalogue.CutNode(), catalogue.Selected());
        catalogue.ExpandAllCategories();
    }
    Save();
}

void CCatalogueCommands::Move(CCatalogue::Direction direction) {
    if (CCatalogueNode* selected = catalogue.Selected()) {
        catalogue.MoveNode(selected, direction);
    }
    Save();
    catalogue.ExpandAllCategories();
}

void CCatalogueCommands::MoveUp() {
    Move(CCatalogue::Direction::Up);
}

void CCatalogueCommands::MoveDown() {
    Move(CCatalogue::Direction::Down);
}

bool CCatalogueCommands::CanCut() const {
    const CCatalogueNode* selected = catalogue.Selected();
    return selected && selected->IsFeed();
}

bool CCatalogueCommands::CanPaste() const {
    const CCatalogueNode* selected = catalogue.Selected();
    return catalogue.CutNode() && selected && !selected->IsFeed();
}

int RunNetworkDialog(QWidget* owner, CSettings& settings) {
    CNetworkDialog dialog(settings, owner);
    return dialog.exec();
}

int RunAboutDialog(QWidget* owner) {
    CAboutDialog dialog(owner);
    return dialog.exec();
}

}  // namespace vantrel
