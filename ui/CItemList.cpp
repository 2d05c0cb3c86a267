#include "ui/CItemList.h"

// The item list comes with the reading screens; until then it shows nothing.
namespace vantrel {

CItemList::CItemList(CItemListHost&, QWidget* parent) : QWidget(parent) {}
CItemList::~CItemList() = default;
void CItemList::FillFromStore(const CFeedEntry&) {}
void CItemList::Clear() {}
int CItemList::RowCount() const {
    return 0;
}
int CItemList::SelectedRow() const {
    return -1;
}
void CItemList::OpenSelectedItem() {}
void CItemList::MarkSelected(const std::u16string&) {}
void CItemList::AddSelectedToFavourites() {}
void CItemList::ShowFavourites() {}
void CItemList::RestartMarquee() {}

}  // namespace vantrel
