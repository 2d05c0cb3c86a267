#pragma once
// The catalogue written as an OPML 2.0 file, the format other feed readers
// import: one outline per category (text and title its name) holding one
// outline per feed (text and title the feed's title, type "rss", xmlUrl its
// address), in the catalogue's order. The import (COpmlReader with
// ImportOpmlFeeds) reads such a file back into the same categories and
// feeds.
#include <ctime>
#include <string>

#include "catalogue/CCatalogue.h"

namespace vantrel {

// The text of the file's head/title element.
inline constexpr char kOpmlTitle[] = "Vantrel";

// The file's bytes: UTF-8 with an XML declaration, dateCreated from created
// as an RFC 822 date in GMT. Every text is escaped ('&', '<', '>', '"');
// tab, line feed and carriage return are written as character references
// so that a reader keeps them; the other C0 controls, U+FFFE and U+FFFF,
// which an XML 1.0 file cannot hold at all, are left out; DEL and the C1
// controls are written as references; an unpaired surrogate becomes U+FFFD.
// A category without feeds is written as an empty outline. A feed without a
// CFeedEntry has no address and is left out, as the feed list leaves it out.
std::string WriteOpml(const CCatalogue& catalogue, std::time_t created);

// Writes WriteOpml(catalogue, now) to path through a temporary file in the
// same folder, flushed and then renamed over path (WriteFileAtomic), so a
// failure never leaves path half written: an old file there stays whole.
// False when it cannot be written, with *errorText (when not null) set to one
// line naming the file and the reason, e.g. "cannot write /x/feeds.opml: No
// such file or directory".
bool ExportOpml(const CCatalogue& catalogue, const std::u16string& path, std::string* errorText);

}  // namespace vantrel
