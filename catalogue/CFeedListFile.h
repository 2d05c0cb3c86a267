#pragma once
// The feed list file, feedlist.lst in the data folder: the catalogue as
// UTF-16LE lines after the byte-order mark FF FE, each one tag character, the
// value and CR LF:
//   "[" category name      (starts a category)
//   "A" feed address       (starts a feed record)
//   "B" item store name    (sets the record's fileName)
//   "E" feed title         (ends the record; the feed is added)
// The whole file is rewritten after every change of the catalogue.
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/CCatalogue.h"

namespace vantrel {

// AppFolder() + "/feedlist.lst".
std::filesystem::path FeedListPath();

class CFeedListFile {
public:
    // Adds the file's categories and feeds to catalogue (empty at start-up)
    // and selects its first visible node. False when the file cannot be
    // read; the catalogue is then left as it was.
    bool LoadFeedList(CCatalogue& catalogue) const;
    // Replaces the file with the catalogue, through a temporary file and a
    // rename, so the old file stays whole when the save cannot complete.
    // False when it could not be written.
    bool SaveFeedList(const CCatalogue& catalogue) const;
};

// The file's bytes read into catalogue by the line rules of the format:
// the first two bytes are skipped whatever they hold; a line is read in
// pieces of at most 259 UTF-16 units, each ending after a line feed, and the
// rest of a longer line is read as a line of its own; a line's value is the
// text after its tag up to the first CR, LF or NUL; lines with an unknown
// tag, "B" and "E" without an open "A", feeds before the first category and
// feeds with an empty title are dropped. Does not change the selection.
void ReadFeedList(std::string_view bytes, CCatalogue& catalogue);
// The file's bytes for catalogue: FF FE, then each category's "[" line and
// its feeds' "A", "B", "E" lines, node texts cut to kMaxNodeText.
std::string WriteFeedList(const CCatalogue& catalogue);

}  // namespace vantrel
