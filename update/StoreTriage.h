#pragma once
// Working through many feeds' items at once: marking whole databases read,
// finding the next unread item, removing a favourite.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Marks every item of each database named read, one transaction per
// database, together with the favourites' copies of its items (the
// favourites database itself, when named, is marked whole). A database that
// does not exist is skipped. False when some database could not be marked:
// that one is left as it was, the others are marked.
bool MarkStoresRead(const std::vector<std::u16string>& names);

// The record id of the first unread item of database name after the record
// afterRecordId in list order (0: from the top); 0 when there is none.
int64_t NextUnreadIn(const std::u16string& name, int64_t afterRecordId);

// Removes the record with this id from the favourites. False when the
// favourites hold no such record or cannot be written.
bool RemoveFavourite(int64_t recordId);

}  // namespace vantrel
