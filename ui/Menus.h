#pragma once
// The soft-key bars and the menus their right keys open, as data.
#include <string_view>
#include <vector>

namespace vantrel {

// A menu entry: a command with its text, or (command 0) a sub-menu whose
// entries are items. Checkable entries show the state of a setting.
struct CMenuItem {
    int command = 0;
    std::u16string_view text;
    bool checkable = false;
    std::vector<CMenuItem> items;
};

// One soft-key bar. The right key either sends rightCommand, or, when menu
// is not 0, opens that menu's pop-up; rightCommand 0 with menu 0 means no
// right key.
struct CSoftKeyBarInfo {
    int id = 0;
    int leftCommand = 0;
    std::u16string_view leftText;
    int rightCommand = 0;
    std::u16string_view rightText;
    int menu = 0;
};

// The bar numbered id, or null when there is none.
const CSoftKeyBarInfo* FindSoftKeyBar(int id);

// The entries of the pop-up that the right key of bar menu opens; empty for
// an unknown menu.
const std::vector<CMenuItem>& MenuPopup(int menu);

}  // namespace vantrel
