#pragma once
// The OPML import commands of the feed tree screen.
#include <QWidget>
#include <cstddef>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"

namespace vantrel {

// 40039 "导入": a file picked with the file chooser, then the import dialog.
size_t ImportFromFile(QWidget* owner, CCatalogue& catalogue, CFeedListFile& feedList);
// 40272: the import dialog on the built-in directory opml.opml of the data folder.
size_t ImportBuiltIn(QWidget* owner, CCatalogue& catalogue, CFeedListFile& feedList);

}  // namespace vantrel
