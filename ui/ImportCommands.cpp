/*
 * Both commands settle on one OPML path, run the import dialog on it and return the skipped count
 * the dialog reports.
 */
#include "ui/ImportCommands.h"

#include <QDir>

#include "base/Strings.h"
#include "platform/Paths.h"
#include "ui/CFileChooser.h"
#include "ui/CImportDialog.h"

namespace vantrel {

size_t ImportFromFile(QWidget* owner, CCatalogue& catalogue, CFeedListFile&) {
    // The filter text ends at the first '|' of the string.
    std::u16string filter = LoadString(IDS_OPML_FILTER);
    // Without a '|', find gives npos and the whole text is kept.
    filter = filter.substr(0, filter.find(u'|'));
    std::u16string folder = QDir::homePath().toStdU16String();
    CFileChooser chooser(owner);
    // A result other than 1 ends the command with 0, the same value as an import that skipped
    // nothing.
    if (ChooseFile(chooser, owner, filter, folder) != 1) {
        return 0;
    }
    std::u16string path = chooser.ResultPath();
    // Keeps what comes before the first carriage return, or the whole path if there is none.
    path = path.substr(0, path.find(u'\r'));
    size_t skipped = 0;
    RunImportDialog(owner, path, catalogue, &skipped);
    return skipped;
}

size_t ImportBuiltIn(QWidget* owner, CCatalogue& catalogue, CFeedListFile&) {
    size_t skipped = 0;
    RunImportDialog(owner, AppFolder() + u"/opml.opml", catalogue, &skipped);
    return skipped;
}

}  // namespace vantrel
