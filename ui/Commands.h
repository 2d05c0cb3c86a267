#pragma once
// Command numbers of the menus, soft keys and the done button. A command
// reaches a window as OnCommand(number); menu actions and soft-key buttons
// carry the object name "cmd" + number.
namespace vantrel {

enum Command : int {
    CMD_OK = 1,      // ends a dialog with 1; the done button sends it
    CMD_CANCEL = 2,  // ends a dialog with 2; the back key sends it
    CMD_UPDATE_ALL = 137,
    CMD_UPDATE = 32773,  // also "stop update" while an update runs
    CMD_EXIT = 32777,
    CMD_DELETE = 32781,
    CMD_ADD_FEED = 32783,
    CMD_BACK_TO_TREE = 40001,
    CMD_BACK_TO_LIST = 40002,
    CMD_OPEN_ITEM = 40009,
    CMD_ADD_CATEGORY = 40020,
    CMD_MOVE_UP = 40023,
    CMD_MOVE_DOWN = 40024,
    CMD_EDIT = 40025,
    CMD_NETWORK_SETTINGS = 40027,
    CMD_FONT_MEDIUM = 40028,
    CMD_FONT_SMALLER = 40029,
    CMD_FONT_SMALLEST = 40030,
    CMD_CLEAR_TYPE = 40031,
    CMD_ALLOW_SCRIPTS = 40032,
    CMD_FONT_LARGER = 40036,
    CMD_FONT_LARGEST = 40037,
    CMD_IMPORT = 40039,
    CMD_ABOUT = 40040,
    CMD_CUT = 40042,
    CMD_PASTE = 40043,
    CMD_SOFT_OK = 40134,
    CMD_MENU = 40186,  // the right soft key that opens a menu
    CMD_SOFT_CANCEL = 40231,
    CMD_MINIMISE = 40255,
    CMD_FULL_SCREEN = 40258,
    CMD_AUTO_SCROLL = 40261,
    CMD_FAVOURITES = 40262,
    CMD_ADD_TO_FAVOURITES = 40264,
    CMD_MARK_UNREAD = 40270,
    CMD_MARK_READ = 40271,
    CMD_IMPORT_BUILTIN = 40272,
    // Triage over many feeds (numbers of their own, beside their texts).
    CMD_MARK_FEED_READ = 40330,
    CMD_MARK_CATEGORY_READ = 40331,
    CMD_MARK_ALL_READ = 40332,
    CMD_NEXT_UNREAD = 40334,  // also the N key on the item list and page
    CMD_REMOVE_FAVOURITE = 40336,
    CMD_SEARCH = 40337,  // also Ctrl+F
    CMD_EXPORT_OPML = 40340,
    // Automatic updates (update.conf): the interval, one of four, and the
    // update at start, a switch.
    CMD_AUTO_UPDATE_OFF = 40322,
    CMD_AUTO_UPDATE_30MIN = 40323,
    CMD_AUTO_UPDATE_1H = 40324,
    CMD_AUTO_UPDATE_3H = 40325,
    CMD_UPDATE_AT_START = 40326,
    CMD_RETENTION_ALL = 40348,    // keep every item (the default)
    CMD_RETENTION_LIMIT = 40349,  // keep kRetentionDays days, kRetentionItems a feed
    CMD_SYNC_ACCOUNT = 40370,     // the sync account dialog ("同步账户")
};

// The limits "保留%d天，每个源最多%d条" sets (read items only; unread items and
// favourites are always kept).
inline constexpr int kRetentionDays = 30;
inline constexpr int kRetentionItems = 500;

// The commands of the automatic update intervals, in the order of
// kAutoUpdateChoices (base/CUpdateOptions.h).
inline constexpr int kAutoUpdateCommands[] = {CMD_AUTO_UPDATE_OFF, CMD_AUTO_UPDATE_30MIN,
                                              CMD_AUTO_UPDATE_1H, CMD_AUTO_UPDATE_3H};

// Soft-key bars, each with the menu of the same number.
enum SoftKeyBarId : int {
    BAR_TREE = 101,       // main window, feed tree screen
    BAR_LIST = 103,       // main window, item list screen
    BAR_OK_CANCEL = 108,  // OK and cancel dialogs
    BAR_OK = 111,         // the About box
    BAR_PAGE = 112,       // main window, item page screen
    BAR_FILE_CHOOSER = 134,
    BAR_OK_MENU = 136,
};

}  // namespace vantrel
