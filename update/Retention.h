#pragma once
// Retention: how many read items a feed keeps, applied after each update of
// the feed, and the switch of the item volume to giving freed space back.
#include <cstdint>
#include <string>

namespace vantrel {

class CNotifyWindow;

// The limits as the settings hold them (CSettings keepDays, keepItems).
struct CRetention {
    int32_t keepDays = 0;   // read items published in the last keepDays days; 0: any age
    int32_t keepItems = 0;  // at most this many read items; 0: any number
    bool KeepsAll() const { return keepDays <= 0 && keepItems <= 0; }
};

// Prunes the feed's database storeName by rule (CItemStore::Prune: unread
// items and favourites are kept and not counted; each pruned item leaves a
// tombstone), nowFileTime being the current time. The first time, it
// switches the volume to incremental vacuum (EnsureIncrementalVacuum; when
// the disk has no room for that, window, when given, shows 40342 and pruning
// goes on without giving space back); afterwards each prune gives the pages
// it freed back to the file system. Returns the number of items removed, -1
// when the database could not be opened or written (nothing is removed).
int64_t ApplyRetention(const std::u16string& storeName, const CRetention& rule, int64_t nowFileTime,
                       CNotifyWindow* window);

enum class VacuumSwitch {
    Done,    // the volume gives space back (now, or it did already)
    NoRoom,  // the disk cannot hold the copy a full VACUUM writes
    Failed,  // the volume could not be reached or rewritten
};
// Turns on incremental vacuum for the mounted volume, which takes one full
// VACUUM (a copy of the whole file, written beside it and in the log). Before
// that it makes sure the disk has room for twice the file; a VACUUM that
// fails anyway (the disk filled meanwhile) leaves the volume as it was.
VacuumSwitch EnsureIncrementalVacuum();

}  // namespace vantrel
