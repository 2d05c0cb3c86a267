#pragma once
// The main window: three screens sharing one content area (the feed tree,
// the item list, the item page), the logo strip above them, the status line
// and, while an update runs, the progress bar below, and the soft-key bar
// of the current screen at the bottom. It owns the settings record, the
// catalogue, the data connection and the update state (through the update
// controller), dispatches every menu command, and receives the program
// messages of the other parts.
//
// Program messages: every one is a call on the user-interface thread. From
// another thread (the update worker), SendStatusText and SendProgress block
// the caller until the window has handled them, so a text passed lives long
// enough without copying on the sender's side.
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/CSettings.h"
#include "base/Messages.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "net/CDataConnection.h"
#include "ui/CItemList.h"
#include "ui/CShellKeys.h"
#include "ui/CSoftKeyBar.h"
#include "ui/CUpdateController.h"

namespace vantrel {

class CCatalogueCommands;
class CDataFolderStart;
class CFeedTree;
class CHtmlView;
class CLightHtmlView;
class CWindowPlacement;

class CMainFrame : public QWidget, public CNotifyWindow, public CItemListHost {
    Q_OBJECT
public:
    // Loads the settings, prepares the data folder and mounts the item store;
    // when the store cannot be mounted it says so (message 40250) and the
    // window is not Usable(). Otherwise it loads the catalogue, applies the
    // display settings and shows the welcome text. The caller shows the
    // window. The item page's viewer is made when it is first needed.
    // started: the data folder's preparation and the store's mount, when the
    // program started them already (shell/DataFolder.h); else the window
    // starts them itself. Either way they run while the widgets are built.
    explicit CMainFrame(QWidget* parent = nullptr, CDataFolderStart* started = nullptr);
    // Detaches the catalogue's deletion hook first, so that closing the
    // window deletes no feed's item store, and stops an update.
    ~CMainFrame() override;

    // False when start-up failed and the program is to end without showing
    // the window.
    bool Usable() const { return usable; }

    // Runs a menu or soft-key command (ui/Commands.h), whatever the screen.
    void OnCommand(int command);

    // Message 1025: shows the window again, restored and in front, in the
    // state it left with (maximised stays maximised), in full screen when
    // that is on.
    void RestoreFromBackground();
    // Takes the window out of the way (minimised); nothing stops. The state
    // it leaves with is saved (ui/CWindowPlacement.h).
    void HideToBackground();
    // Back key released, or the done button (command 1): screen 1 back to the
    // tree, screen 2 back to the list; on the tree, full screen is left, or
    // else the window goes to the background.
    void OnBackKey();
    void BackToTree();  // command 40001
    void BackToList();  // command 40002
    // The window in or out of full screen as the setting says, laid out again.
    void ApplyFullScreen();
    // Places every child for the current size and update state; nothing
    // before the children exist.
    void LayoutChildren();

    // Sets the destination of the data connection from the settings and
    // connects; false when the connection cannot be made.
    bool OpenDataConnection();

    // The logo strip's height for a client width, and the logo page for a
    // strip height (a width exactly on a boundary of the table takes the
    // height of the range above it).
    static int LogoHeight(int width);
    static QString LogoPage(int logoHeight);  // "logo.html" or "logo2.html"

    const CSettings& Settings() const { return settings; }
    CCatalogue& Catalogue() { return catalogue; }
    Screen CurrentScreen() const { return currentScreen; }
    UpdateState CurrentUpdate() const { return updateState; }
    bool FavouritesView() const { return favouritesView; }
    bool AutoScrollRunning() const { return autoScrollTimer.isActive(); }
    CFeedTree* Tree() const { return tree; }
    CItemList* ItemList() const { return itemList; }
    CLightHtmlView* LogoView() const { return logoView; }
    CHtmlView* PageView() const { return pageView; }  // null until first needed
    CSoftKeyBar* SoftKeys() const { return softKeys; }
    CUpdateController* Updates() const { return updates; }
    // The window's size, state and position over restarts and the background.
    CWindowPlacement* Placement() const { return placement; }

    // CNotifyWindow (messages 1129 and 1128); from any thread.
    void SendStatusText(const std::u16string& text) override;
    void SendProgress(int code, int64_t amount) override;
    // The item list reads the pruned feed again when it shows it.
    void SendPruned(const std::u16string& storeName) override;

    // CItemListHost: messages 1127, 1124, 1129 and the list's requests.
    // User-interface thread.
    void ShowItem(std::unique_ptr<CNewsItem> item) override;
    void ShowScreen(Screen screen) override;
    void ShowStatus(const std::u16string& text) override;
    void SetFavouritesView(bool on) override { favouritesView = on; }
    void ShowListInsteadOfTree() override;
    void ItemsChanged() override;

    // Triage (TriageCommands.cpp). Each works on the real store and shows
    // its outcome on the status line.
    //
    // The stores a mark-all command covers: the selected feed (on the item
    // list, the list's feed), the selected category (or the selected feed's),
    // or every feed and the favourites. Empty when there is nothing to mark.
    std::vector<std::u16string> StoresToMark(int command) const;
    // Asks, then marks the stores of command read; the counts and the list
    // follow.
    void MarkAllRead(int command);
    // Opens the next unread item: further down the list, else the first
    // unread item of the next feed (tree order, round to the start) that has
    // one; the favourites and search results end at their last row.
    void OpenNextUnread();
    void RemoveSelectedFavourite();
    // Asks for the text and where to search, then lists the results.
    void RunSearch();
    // Asks for the file, then writes the catalogue to it as OPML.
    void ExportOpmlFile();
    // Saves the automatic update setting a command chose (an interval, or
    // the update at start switched) to update.conf and applies it.
    void ChangeAutomaticUpdates(int command);
    // True while items stored before the search index existed are indexed.
    bool SearchIndexing() const { return indexing.load(); }

signals:
    // Each text the status line shows, as it is shown (user-interface
    // thread); the process's test hook reports it.
    void StatusShown(const QString& text);
    // The text of each item page as the page viewer shows it.
    void PageShown(const QString& text);
    // screen is now the current one.
    void ScreenShown(vantrel::Screen screen);
    // A command from the soft keys or the menu has been run (OnCommand has
    // returned); the process's test hook reports it.
    void CommandDone(int command);
    // The tree's unread counts were read again; unread is their sum.
    void CountsShown(qint64 unread);
    // The background indexing of older items has ended.
    void SearchIndexed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildWidgets();
    void InitWindow();
    void CreateLogoView();
    void EnsurePageView();
    void UpdateMenuItems(QMenu* menu);
    void SetFontSize(int level);
    // Writes the settings; a save that fails (a full disk) shows 40300 on the
    // status line, and the record keeps the change for the next save.
    void SaveSettingsShown();
    void ToggleAutoScroll();
    void AutoScrollStep();
    void RestartAutoScroll();
    void Exit();
    QWidget* ActiveOwner();
    void ShowStatusText(const QString& text);
    void ShowProgress(int code, int64_t amount);
    void OnUpdateStateChanged(UpdateState state);
    void RefreshCounts();
    // Indexes the search backlog (items stored but not yet indexed: those
    // stored before the index existed, and each update's) on a thread of its
    // own, when there is any. Called at start and after each update; while
    // the thread runs, it runs again once it has finished.
    void StartSearchIndexing();
    void StopSearchIndexing();
    // Ctrl+F searches; N on the item list and page opens the next unread item.
    void InstallTriageKeys();
    // The sync account dialog (command 40370), with note above its boxes
    // when not empty. On OK the account's password for this run goes to the
    // update controller, and a new account syncs at once. True on OK.
    bool RunSyncAccount(const std::u16string& note);
    // "已跳过N个已有的新闻源" on the status line, when skipped is not 0.
    void ShowImportSkipped(size_t skipped);

    CSettings settings;
    CCatalogue catalogue;
    CFeedListFile feedList;
    CDataConnection connection;
    std::u16string reservedFileName;  // the next new feed's store; reserved by the first add
    std::unique_ptr<CCatalogueCommands> catalogueCommands;
    bool usable = true;
    bool favouritesView = false;
    bool scriptsAtStart = true;  // scripting takes the value read at start-up
    Screen currentScreen = Screen::Tree;
    UpdateState updateState = UpdateState::Idle;
    QRect contentRect;  // where the screens go
    QString logoUrl;    // the logo page shown
    QTimer autoScrollTimer;

    CFeedTree* tree = nullptr;
    CItemList* itemList = nullptr;
    CHtmlView* pageView = nullptr;
    CLightHtmlView* logoView = nullptr;
    QWidget* separator = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    CSoftKeyBar* softKeys = nullptr;
    CShellKeys* keys = nullptr;
    CUpdateController* updates = nullptr;
    CWindowPlacement* placement = nullptr;
    std::thread indexer;
    std::atomic<bool> indexing{false};
    std::atomic<bool> stopIndexing{false};
    bool indexAgain = false;   // an update ended while the indexer ran
    bool indexedSome = false;  // an indexer of this run of indexers found work
};

}  // namespace vantrel
