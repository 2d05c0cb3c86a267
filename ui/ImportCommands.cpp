#include "ui/ImportCommands.h"

#include <QDir>

#include "base/Strings.h"
#include "platform/Paths.h"
#include "ui/CFileChooser.h"
#include "ui/CImportDialog.h"

namespace vantrel {

void ImportFromFile(QWidget* owner, CCatalogue& catalogue, CFeedListFile&) {
    // The filter text ends at the first '|' of the string.
    std::u16string filter = LoadString(IDS_OPML_FILTER);
    filter = filter.substr(0, filter.find(u'|'));
    std::u16string folder = QDir::homePath().toStdU16String();
    CFileChooser chooser(owner);
    if (ChooseFile(chooser, owner, filter, folder) != 1) {
        return;
    }
    std::u16string path = chooser.ResultPath();
    path = path.substr(0, path.find(u'\r'));
    RunImportDialog(owner, path, catalogue);
}

void ImportBuiltIn(QWidget* owner, CCatalogue& catalogue, CFeedListFile&) {
    RunImportDialog(owner, AppFolder() + u"/opml.opml", catalogue);
}

}  // namespace vantrel
