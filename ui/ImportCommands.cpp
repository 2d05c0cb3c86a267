#include "ui/ImportCommands.h"

// The import dialog and the file chooser come with their own work; until
// then the commands do nothing.
namespace vantrel {

void ImportFromFile(QWidget*, CCatalogue&, CFeedListFile&) {}
void ImportBuiltIn(QWidget*, CCatalogue&, CFeedListFile&) {}

}  // namespace vantrel
