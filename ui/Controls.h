#pragma once
// Control numbers of the main window. A control carries its number as its
// object name ("1000"), so tests and other parts find it by number.
namespace vantrel {

enum MainControl : int {
    IDC_FEED_TREE = 1000,
    IDC_ITEM_LIST = 1001,
    IDC_PROGRESS = 1013,
    IDC_SEPARATOR = 1016,
    IDC_STATUS = 1018,
};

}  // namespace vantrel
