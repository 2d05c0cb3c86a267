// The main window's command table, the state of its menus, the display
// preferences and auto-scroll.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>

#include "base/CUpdateOptions.h"
#include "base/Strings.h"
#include "ui/CFeedTree.h"
#include "ui/CHtmlView.h"
#include "ui/CLightHtmlView.h"
#include "ui/CMainFrame.h"
#include "ui/CSyncAccountDialog.h"
#include "ui/CUpdateController.h"
#include "ui/CatalogueCommands.h"
#include "ui/Commands.h"
#include "ui/ImportCommands.h"
#include "update/CItemStore.h"
#include "update/CNewsItem.h"

namespace vantrel {

namespace {

// Font-size commands by level, 0 smallest .. 4 largest.
constexpr int kFontCommands[] = {CMD_FONT_SMALLEST, CMD_FONT_SMALLER, CMD_FONT_MEDIUM,
                                 CMD_FONT_LARGER, CMD_FONT_LARGEST};

// The automatic update interval a command sets, in minutes; -1 for another
// command.
int AutoUpdateMinutes(int command) {
    for (size_t i = 0; i < std::size(kAutoUpdateCommands); ++i) {
        if (kAutoUpdateCommands[i] == command) {
            return kAutoUpdateChoices[i];
        }
    }
    return -1;
}

int FontLevel(int command) {
    for (int level = 0; level <= kMaxFontSize; ++level) {
        if (kFontCommands[level] == command) {
            return level;
        }
    }
    return -1;
}

}  // namespace

// Commands are dispatched whatever the screen; each is offered only by its
// own screen's menu or soft keys.
void CMainFrame::OnCommand(int command) {
    // Opening the menu stopped auto-scroll; any command starts it again.
    RestartAutoScroll();
    if (const int level = FontLevel(command); level >= 0) {
        SetFontSize(level);
        return;
    }
    switch (command) {
        case CMD_OK:  // the done button acts as a released back key
            OnBackKey();
            break;
        // Feed tree screen.
        case CMD_UPDATE:
            updates->OnUpdate();
            break;
        case CMD_UPDATE_ALL:
            updates->OnUpdateAll();
            break;
        case CMD_MINIMISE:
            HideToBackground();
            break;
        case CMD_ADD_FEED:
            catalogueCommands->AddFeed();
            break;
        case CMD_ADD_CATEGORY:
            catalogueCommands->AddCategory();
            break;
        case CMD_EDIT:
            catalogueCommands->Edit();
            break;
        case CMD_DELETE:
            catalogueCommands->Delete();
            break;
        case CMD_CUT:
            catalogueCommands->Cut();
            break;
        case CMD_PASTE:
            catalogueCommands->Paste();
            break;
        case CMD_MOVE_UP:
            catalogueCommands->MoveUp();
            break;
        case CMD_MOVE_DOWN:
            catalogueCommands->MoveDown();
            break;
        case CMD_IMPORT:
            ShowImportSkipped(ImportFromFile(ActiveOwner(), catalogue, feedList));
            break;
        case CMD_IMPORT_BUILTIN:
            ShowImportSkipped(ImportBuiltIn(ActiveOwner(), catalogue, feedList));
            break;
        case CMD_FAVOURITES:
            itemList->ShowFavourites();
            break;
        case CMD_FULL_SCREEN:
            settings.fullScreen = !settings.fullScreen;
            ApplyFullScreen();
            SaveSettingsShown();
            break;
        case CMD_NETWORK_SETTINGS:
            RunNetworkDialog(ActiveOwner(), settings);
            break;
        case CMD_SYNC_ACCOUNT:
            RunSyncAccount({});
            break;
        case CMD_ABOUT:
            RunAboutDialog(ActiveOwner());
            break;
        case CMD_EXIT:
            Exit();
            break;
        // Item list screen.
        case CMD_BACK_TO_TREE:
            BackToTree();
            break;
        case CMD_OPEN_ITEM:
            itemList->OpenSelectedItem();
            break;
        case CMD_ADD_TO_FAVOURITES:
            itemList->AddSelectedToFavourites();
            break;
        case CMD_MARK_UNREAD:
            itemList->MarkSelected(ReadState::Unread);
            break;
        case CMD_MARK_READ:
            itemList->MarkSelected(ReadState::Read);
            break;
        // Triage, on several screens.
        case CMD_MARK_FEED_READ:
        case CMD_MARK_CATEGORY_READ:
        case CMD_MARK_ALL_READ:
            MarkAllRead(command);
            break;
        case CMD_NEXT_UNREAD:
            OpenNextUnread();
            break;
        case CMD_REMOVE_FAVOURITE:
            RemoveSelectedFavourite();
            break;
        case CMD_SEARCH:
            RunSearch();
            break;
        case CMD_EXPORT_OPML:
            ExportOpmlFile();
            break;
        case CMD_RETENTION_ALL:
        case CMD_RETENTION_LIMIT: {
            // Applied from the next update of each feed on.
            const bool limit = command == CMD_RETENTION_LIMIT;
            settings.keepDays = limit ? kRetentionDays : 0;
            settings.keepItems = limit ? kRetentionItems : 0;
            SaveSettingsShown();
            break;
        }
        case CMD_AUTO_UPDATE_OFF:
        case CMD_AUTO_UPDATE_30MIN:
        case CMD_AUTO_UPDATE_1H:
        case CMD_AUTO_UPDATE_3H:
        case CMD_UPDATE_AT_START:
            ChangeAutomaticUpdates(command);
            break;
        // Item page screen.
        case CMD_BACK_TO_LIST:
            BackToList();
            break;
        case CMD_AUTO_SCROLL:
            ToggleAutoScroll();
            break;
        case CMD_ALLOW_SCRIPTS:
            // Stored only: the page viewer keeps its scripting until the
            // next start.
            settings.allowScripts = !settings.allowScripts;
            SaveSettingsShown();
            break;
        case CMD_CLEAR_TYPE:
            settings.clearType = !settings.clearType;
            if (pageView) {
                pageView->SetClearType(settings.clearType);
            }
            SaveSettingsShown();
            break;
        default:
            break;
    }
}

bool CMainFrame::RunSyncAccount(const std::u16string& note) {
    const CSyncAccount saved = LoadSyncAccount();
    CSyncAccountDialog dialog(saved, updates->SyncPassword(), note, ActiveOwner());
    if (dialog.exec() != 1) {
        return false;
    }
    updates->SetSyncPassword(dialog.passwordStored ? std::string() : dialog.password);
    // Set up from the menu, the account syncs at once; asked for by a
    // refused sync, the controller syncs again itself.
    if (note.empty() && dialog.account.Configured()) {
        updates->OnSync();
    }
    return dialog.account.Configured();
}

// A modal dialog belongs to the window that is active when it opens.
QWidget* CMainFrame::ActiveOwner() {
    QWidget* active = QApplication::activeWindow();
    return active ? active : this;
}

void CMainFrame::SetFontSize(int level) {
    settings.fontSize = level;
    if (pageView) {
        pageView->SetZoomLevel(level);
    }
    SaveSettingsShown();
}

void CMainFrame::SaveSettingsShown() {
    if (!SaveSettings(settings)) {
        ShowStatus(LoadString(IDS_SAVE_FAILED));
    }
}

void CMainFrame::Exit() {
    if (pageView) {
        pageView->Stop();
    }
    logoView->Stop();
    close();
}

// The right soft key's menu is about to open: its entries show what can be
// done now and the settings' values.
void CMainFrame::UpdateMenuItems(QMenu* menu) {
    autoScrollTimer.stop();
    if (!menu || menu != softKeys->Menu()) {
        return;
    }
    const CCatalogueNode* node = catalogue.Selected();
    const bool updating = updateState != UpdateState::Idle;
    const bool favouritesExist = FeedStoreExists(kFavouriteStore);
    const CUpdateOptions updateOptions = LoadUpdateOptions();
    for (QAction* action : menu->findChildren<QAction*>()) {
        const int command = action->data().toInt();
        if (const int level = FontLevel(command); level >= 0) {
            action->setChecked(level == settings.fontSize);
            continue;
        }
        if (const int minutes = AutoUpdateMinutes(command); minutes >= 0) {
            action->setChecked(minutes == updateOptions.autoUpdateMinutes);
            continue;
        }
        switch (command) {
            case CMD_UPDATE:
            case CMD_DELETE:
            case CMD_EDIT:
                action->setEnabled(node != nullptr);
                break;
            case CMD_ADD_CATEGORY:
                action->setEnabled(true);
                break;
            case CMD_ADD_FEED:
                action->setEnabled(node && !node->IsFeed());
                break;
            case CMD_MOVE_UP:
                action->setEnabled(node && node->PrevSibling());
                break;
            case CMD_MOVE_DOWN:
                action->setEnabled(node && node->NextSibling());
                break;
            case CMD_CUT:
                action->setEnabled(catalogueCommands->CanCut());
                break;
            case CMD_PASTE:
                action->setEnabled(catalogueCommands->CanPaste());
                break;
            case CMD_FULL_SCREEN:
                action->setChecked(settings.fullScreen);
                break;
            case CMD_UPDATE_ALL:
                action->setEnabled(!updating);
                break;
            case CMD_ALLOW_SCRIPTS:
                action->setChecked(settings.allowScripts);
                break;
            case CMD_CLEAR_TYPE:
                action->setChecked(settings.clearType);
                break;
            case CMD_AUTO_SCROLL:
                action->setChecked(settings.autoScroll);
                break;
            case CMD_FAVOURITES:
                action->setEnabled(favouritesExist);
                break;
            case CMD_ADD_TO_FAVOURITES:
                action->setEnabled(!favouritesView);
                break;
            case CMD_REMOVE_FAVOURITE:
                action->setEnabled(favouritesView);
                break;
            case CMD_UPDATE_AT_START:
                action->setChecked(updateOptions.updateAtStart);
                break;
            case CMD_RETENTION_ALL:
                action->setChecked(settings.keepDays == 0 && settings.keepItems == 0);
                break;
            case CMD_RETENTION_LIMIT:
                action->setChecked(settings.keepDays != 0 || settings.keepItems != 0);
                break;
            case CMD_MARK_FEED_READ:
            case CMD_MARK_CATEGORY_READ:
            case CMD_MARK_ALL_READ:
                action->setEnabled(!StoresToMark(command).empty());
                break;
            default:
                break;
        }
    }
}

// The file is read again first, so that what else it holds (the limits,
// maybe edited by hand) stays; the interval takes effect at once.
void CMainFrame::ChangeAutomaticUpdates(int command) {
    CUpdateOptions options = LoadUpdateOptions();
    if (command == CMD_UPDATE_AT_START) {
        options.updateAtStart = !options.updateAtStart;
    } else {
        options.autoUpdateMinutes = AutoUpdateMinutes(command);
    }
    if (!SaveUpdateOptions(options)) {
        ShowStatus(LoadString(IDS_SAVE_FAILED));
        return;
    }
    updates->SetAutomaticInterval(options.autoUpdateMinutes);
}

// Auto-scroll: while on, the page viewer is sent a Down-arrow press and
// release once a second. The flag is never saved.
void CMainFrame::ToggleAutoScroll() {
    autoScrollTimer.stop();
    settings.autoScroll = !settings.autoScroll;
    if (settings.autoScroll) {
        autoScrollTimer.start();
    }
}

void CMainFrame::RestartAutoScroll() {
    if (currentScreen == Screen::ItemPage && settings.autoScroll) {
        autoScrollTimer.start();
    }
}

void CMainFrame::AutoScrollStep() {
    if (!pageView) {
        return;
    }
    // The key goes to the focused part of the viewer (a web view receives
    // keys in an inner widget).
    QWidget* target = QApplication::focusWidget();
    if (!target || (target != pageView && !pageView->isAncestorOf(target))) {
        target = pageView;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

}  // namespace vantrel
