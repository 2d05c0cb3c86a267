#include "ui/CatalogueCommands.h"

// Catalogue editing and its dialogs come with their own work; until then
// the commands do nothing.
namespace vantrel {

CCatalogueCommands::CCatalogueCommands(QWidget* owner, CCatalogue& catalogue,
                                       CFeedListFile& feedList, CSettings& settings,
                                       std::u16string& reservedFileName,
                                       std::function<int()> updateState,
                                       std::function<bool()> openDataConnection)
    : owner(owner),
      catalogue(catalogue),
      feedList(feedList),
      settings(settings),
      reservedFileName(reservedFileName),
      updateState(std::move(updateState)),
      openDataConnection(std::move(openDataConnection)) {}

void CCatalogueCommands::AddFeed() {}
void CCatalogueCommands::AddCategory() {}
void CCatalogueCommands::Edit() {}
void CCatalogueCommands::Delete() {}
void CCatalogueCommands::Cut() {}
void CCatalogueCommands::Paste() {}
void CCatalogueCommands::MoveUp() {}
void CCatalogueCommands::MoveDown() {}
bool CCatalogueCommands::CanCut() const {
    return false;
}
bool CCatalogueCommands::CanPaste() const {
    return false;
}

int RunNetworkDialog(QWidget*, CSettings&) {
    return 2;
}
int RunAboutDialog(QWidget*) {
    return 2;
}

}  // namespace vantrel
