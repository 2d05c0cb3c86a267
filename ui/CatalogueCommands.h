#pragma once
// The catalogue editing commands of the feed tree screen and the dialogs of
// the tree screen's menu: network settings and About.
#include <QWidget>
#include <functional>
#include <string>

#include "base/CSettings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"

namespace vantrel {

// Each command works on the catalogue's selected node and runs on the
// user-interface thread. The feed list file is rewritten after add feed, add
// category, paste, move up and move down in every case (also when nothing
// changed or a dialog was cancelled), after edit and delete only when they
// changed something, never after cut. A save that fails (a full disk) is
// reported and the catalogue keeps the change, so the next save writes it.
// Dialogs and message boxes run modally over owner.
class CCatalogueCommands {
public:
    // owner: the main window. reservedFileName: the store name the next added
    // feed receives (renewed after every add-feed command). updateRunning:
    // whether the main window's update runs. openDataConnection: its
    // OpenDataConnection, for the title fetch. showStatus: where a feed list
    // that cannot be written is reported (40300; the main window's status
    // line); without it a message box over owner says so.
    CCatalogueCommands(QWidget* owner, CCatalogue& catalogue, CFeedListFile& feedList,
                       CSettings& settings, std::u16string& reservedFileName,
                       std::function<bool()> updateRunning,
                       std::function<bool()> openDataConnection,
                       std::function<void(const std::u16string&)> showStatus = {});

    // 32783: with a category selected, the feed dialog; on OK a feed with
    // the reserved store name at the end of the category, selected.
    void AddFeed();
    // 40020: the category dialog; on OK a category at the end, selected.
    void AddCategory();
    // 40025: the feed dialog for a feed (address and title; the store name
    // stays), the category dialog for a category (its name).
    void Edit();
    // 32781: refused while an update runs (40121) and for a category that
    // holds feeds (40025); otherwise asks (40024 for a feed, 40026 for a
    // category) and deletes on OK, a feed with its item store.
    void Delete();
    // 40042: marks the selected feed as the cut one (dimmed).
    void Cut();
    // 40043: moves the cut feed to the end of the selected category, with
    // its record and item store.
    void Paste();
    // 40023, 40024: swap the selected node with its previous or next sibling.
    void MoveUp();
    void MoveDown();
    // Whether the menu offers cut (a feed is selected) and paste (a feed is
    // cut and a category is selected).
    bool CanCut() const;
    bool CanPaste() const;

private:
    bool Confirm(int textId) const;  // OK and Cancel, information icon
    void Save() const;
    bool UpdateRunning() const;
    void Move(CCatalogue::Direction direction);

    QWidget* owner;
    CCatalogue& catalogue;
    CFeedListFile& feedList;
    CSettings& settings;
    std::u16string& reservedFileName;
    std::function<bool()> updateRunning;
    std::function<bool()> openDataConnection;
    std::function<void(const std::u16string&)> showStatus;
};

// Dialog 107 over owner; OK saves the settings. Returns 1 (OK) or 2.
int RunNetworkDialog(QWidget* owner, CSettings& settings);
// Dialog 100 over owner. Returns 1 (OK or done) or 2.
int RunAboutDialog(QWidget* owner);

}  // namespace vantrel
