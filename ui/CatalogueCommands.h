#pragma once
// The catalogue editing commands of the feed tree screen and the dialogs of
// the tree screen's menu: network settings and About.
#include <QWidget>
#include <functional>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "shell/CSettings.h"

namespace vantrel {

class CCatalogueCommands {
public:
    // owner: the main window. reservedFileName: the store name the next added
    // feed receives (renewed after every add-feed command). updateState: the
    // main window's update state (0 idle). openDataConnection: its
    // OpenDataConnection, for the title fetch.
    CCatalogueCommands(QWidget* owner, CCatalogue& catalogue, CFeedListFile& feedList,
                       CSettings& settings, std::u16string& reservedFileName,
                       std::function<int()> updateState, std::function<bool()> openDataConnection);

    void AddFeed();      // 32783
    void AddCategory();  // 40020
    void Edit();         // 40025
    void Delete();       // 32781
    void Cut();          // 40042
    void Paste();        // 40043
    void MoveUp();       // 40023
    void MoveDown();     // 40024
    bool CanCut() const;
    bool CanPaste() const;

private:
    QWidget* owner;
    CCatalogue& catalogue;
    CFeedListFile& feedList;
    CSettings& settings;
    std::u16string& reservedFileName;
    std::function<int()> updateState;
    std::function<bool()> openDataConnection;
};

// Dialog 107; OK saves the settings. Returns 1 (OK) or 2.
int RunNetworkDialog(QWidget* owner, CSettings& settings);
// Dialog 100.
int RunAboutDialog(QWidget* owner);

}  // namespace vantrel
