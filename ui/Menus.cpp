/*
 * Holds the soft-key bars and their pop-up menus as fixed tables, with one lookup for each.
 * FindSoftKeyBar gives a bar's row, whose last number is the key to pass to MenuPopup, or 0 where
 * the bar has no menu. The small builder functions make the menu entries, taking texts either from
 * literals or from the string table. The command numbers stored here are those
 * CMainFrame::OnCommand switches on and UpdateMenuItems uses to set each entry's state.
 */
#include "ui/Menus.h"

#include <map>
#include <string>

#include "base/Strings.h"
#include "ui/Commands.h"

namespace vantrel {

namespace {

constexpr std::u16string_view kMenuText = u"菜单";

// For a text given by the caller. A call with the command alone picks the overload below, which
// loads the text by the command's number.
CMenuItem Item(int command, std::u16string_view text, bool checkable = false) {
    return CMenuItem{command, text, checkable, {}};
}

// "保留30天，每个源最多500条": the text of 40349 with the limits put in.
std::u16string_view RetentionLimitText() {
    // Built once, on the first call. The function returns a view, so the string behind it has to
    // be static to outlive the call.
    static const std::u16string text = [] {
        std::u16string format = LoadString(IDS_RETENTION_LIMIT);
        // Days come first, then items, to match the order of the placeholders. Each search starts
        // from the front and finds the first "%d" still left, so the second value goes into the
        // second place. A text with fewer placeholders is left as it is.
        for (int value : {kRetentionDays, kRetentionItems}) {
            const size_t at = format.find(u"%d");
            if (at != std::u16string::npos) {
                const std::string digits = std::to_string(value);
                // The digits are plain ASCII, so widening them one by one gives correct UTF-16.
                format.replace(at, 2, std::u16string(digits.begin(), digits.end()));
            }
        }
        return format;
    }();
    return text;
}

// An entry whose text is the string table's text of the same number.
CMenuItem Item(int command) {
    return CMenuItem{command, LoadString(command), false, {}};
}

// The same, with a check mark.
CMenuItem CheckItem(int command) {
    return CMenuItem{command, LoadString(command), true, {}};
}

// The entry carries command 0 because it stands for its children and not for an action.
CMenuItem SubMenu(std::u16string_view text, std::vector<CMenuItem> items) {
    return CMenuItem{0, text, false, std::move(items)};
}

// Each row gives the bar's id, the left key's command and text, the right key's command and text,
// and the pop-up key. A row whose right key is CMD_MENU repeats its own id at the end, and that id
// needs an entry in Popups, or its menu comes up empty. The left text of BAR_TREE is only a
// starting value: CMainFrame::LayoutChildren switches it between update and stop.
const CSoftKeyBarInfo kBars[] = {
    {BAR_TREE, CMD_UPDATE, u"更新", CMD_MENU, kMenuText, BAR_TREE},
    {BAR_LIST, CMD_BACK_TO_TREE, u"返回", CMD_MENU, kMenuText, BAR_LIST},
    {BAR_OK_CANCEL, CMD_OK, u"确定", CMD_CANCEL, u"取消", 0},
    {BAR_OK, CMD_OK, u"确定", 0, u"", 0},
    {BAR_PAGE, CMD_BACK_TO_LIST, u"返回", CMD_MENU, kMenuText, BAR_PAGE},
    {BAR_FILE_CHOOSER, CMD_SOFT_OK, u"确定", CMD_SOFT_CANCEL, u"取消", 0},
    {BAR_OK_MENU, CMD_SOFT_OK, u"确定", CMD_MENU, kMenuText, BAR_OK_MENU},
};

// Built on the first call, so the string table isn't read before a menu is wanted, and the texts
// stay fixed from then on. An entry marked checkable gets its tick in CMainFrame::UpdateMenuItems,
// so a new one needs a case there, and a new command needs one in OnCommand, where unknown numbers
// are ignored.
const std::map<int, std::vector<CMenuItem>>& Popups() {
    static const std::map<int, std::vector<CMenuItem>> popups = {
        {BAR_TREE,
         {
             Item(CMD_MINIMISE, u"最小化"),
             Item(CMD_UPDATE_ALL, u"全部更新"),
             SubMenu(u"增加",
                     {
                         Item(CMD_ADD_FEED, u"添加Feed"),
                         Item(CMD_ADD_CATEGORY, u"增加分类"),
                     }),
             SubMenu(u"操作",
                     {
                         Item(CMD_EDIT, u"编辑"),
                         Item(CMD_DELETE, u"删除"),
                         Item(CMD_CUT, u"剪切"),
                         Item(CMD_PASTE, u"粘贴"),
                         Item(CMD_MOVE_UP, u"向上移动"),
                         Item(CMD_MOVE_DOWN, u"向下移动"),
                         Item(CMD_IMPORT, u"导入"),
                         Item(CMD_IMPORT_BUILTIN, u"从Dovanet导入"),
                         Item(CMD_EXPORT_OPML),
                     }),
             SubMenu(u"标为已读",
                     {
                         Item(CMD_MARK_FEED_READ),
                         Item(CMD_MARK_CATEGORY_READ),
                         Item(CMD_MARK_ALL_READ),
                     }),
             Item(CMD_SEARCH),
             SubMenu(LoadString(IDS_RETENTION),
                     {
                         Item(CMD_RETENTION_ALL, LoadString(IDS_RETENTION_ALL), true),
                         Item(CMD_RETENTION_LIMIT, RetentionLimitText(), true),
                     }),
             SubMenu(LoadString(IDS_AUTO_UPDATE),
                     {
                         CheckItem(CMD_AUTO_UPDATE_OFF),
                         CheckItem(CMD_AUTO_UPDATE_30MIN),
                         CheckItem(CMD_AUTO_UPDATE_1H),
                         CheckItem(CMD_AUTO_UPDATE_3H),
                         CheckItem(CMD_UPDATE_AT_START),
                     }),
             Item(CMD_FAVOURITES, u"我的收藏"),
             Item(CMD_FULL_SCREEN, u"全屏显示", true),
             Item(CMD_NETWORK_SETTINGS, u"网络设置"),
             Item(CMD_SYNC_ACCOUNT),
             Item(CMD_ABOUT, u"关于"),
             Item(CMD_EXIT, u"退出"),
         }},
        {BAR_LIST,
         {
             Item(CMD_OPEN_ITEM, u"打开新闻"),
             Item(CMD_ADD_TO_FAVOURITES, u"加入收藏"),
             Item(CMD_MARK_UNREAD, u"标记为未读"),
             Item(CMD_MARK_READ, u"标记为已读"),
             Item(CMD_NEXT_UNREAD),
             Item(CMD_REMOVE_FAVOURITE),
             Item(CMD_MARK_FEED_READ),
             Item(CMD_SEARCH),
         }},
        {BAR_PAGE,
         {
             Item(CMD_AUTO_SCROLL, u"滚动显示", true),
             Item(CMD_ALLOW_SCRIPTS, u"允许脚本", true),
             Item(CMD_CLEAR_TYPE, u"使用清晰字体", true),
             SubMenu(u"字体大小",
                     {
                         Item(CMD_FONT_LARGEST, u"最大", true),
                         Item(CMD_FONT_LARGER, u"较大", true),
                         Item(CMD_FONT_MEDIUM, u"中等", true),
                         Item(CMD_FONT_SMALLER, u"较小", true),
                         Item(CMD_FONT_SMALLEST, u"最小", true),
                     }),
             Item(CMD_NEXT_UNREAD),
             Item(CMD_REMOVE_FAVOURITE),
         }},
        // No window uses bar 136 yet; its pop-up gets entries with the
        // first window that does.
        {BAR_OK_MENU, {}},
    };
    return popups;
}

}  // namespace

// The pointer leads into the static table, so it stays valid and must not be deleted; an unknown
// id gives null, which callers have to check.
const CSoftKeyBarInfo* FindSoftKeyBar(int id) {
    for (const CSoftKeyBarInfo& bar : kBars) {
        if (bar.id == id) {
            return &bar;
        }
    }
    return nullptr;
}

const std::vector<CMenuItem>& MenuPopup(int menu) {
    // Static because the function returns a reference, which must still be valid after the call
    // when the key is unknown.
    static const std::vector<CMenuItem> empty;
    auto it = Popups().find(menu);
    // A caller can't tell an unknown key from a menu without entries, such as that of BAR_OK_MENU:
    // both give an empty list.
    return it == Popups().end() ? empty : it->second;
}

}  // namespace vantrel
