#pragma once
// The import step of the OPML import dialog: the ticked feeds go into the
// catalogue under categories of the same name.
#include <cstddef>
#include <vector>

#include "catalogue/CCatalogue.h"
#include "catalogue/COpmlReader.h"

namespace vantrel {

// For each index of chosen, in the given order (the dialog's tree order):
// a new CFeedEntry with the feed's address and a fresh name from
// ReserveFeedFileName, added with the feed's title as the last feed of the
// first category named as the feed's OPML category (appended when there is
// none). A feed whose address is already in the catalogue (or came earlier
// in chosen) is skipped and counted in *skipped (when given). Then the feed
// list is saved once, whatever was chosen, and every category is expanded.
// Indexes outside reader.feeds are skipped, uncounted. False when the feed
// list could not be written (the catalogue holds the feeds all the same).
bool ImportOpmlFeeds(CCatalogue& catalogue, const COpmlReader& reader,
                     const std::vector<size_t>& chosen, size_t* skipped = nullptr);

}  // namespace vantrel
