#pragma once
// Changes made to a copy of the catalogue, put into the catalogue itself.
// The window's sync works on a copy of the window's catalogue on a thread of
// its own (RunSync adds feeds to it), while the user may go on editing the
// window's; afterwards the changes the sync made are put into the window's
// catalogue, and the user's edits made meanwhile stay.
#include "catalogue/CCatalogue.h"

namespace vantrel {

// Puts into `into` the feed changes that turned `before` into `after`
// (`before`: the copy as it was taken from `into`; `after`: the same copy
// once changed). A feed is known by its item store (CFeedEntry::fileName):
//  - a feed only in after is appended to the category of its name in into
//    (made when missing), unless into holds a feed of that store or address
//    already;
//  - a feed only in before is removed from into without the deletion rule:
//    its item store stays, as it stayed for the copy;
//  - a feed in both takes after's title, address and category where they
//    differ from before's; a field the copy left alone keeps into's value.
// A feed into no longer holds is left alone. Returns whether into changed
// (its onChanged has then been called).
bool ApplyCatalogueChanges(const CCatalogue& before, const CCatalogue& after, CCatalogue& into);

}  // namespace vantrel
