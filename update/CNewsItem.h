#pragma once
// One news item, as parsed from a feed or read back from an item store.
#include <cstdint>
#include <string>

namespace vantrel {

// Whether the user has read an item. A new item, parsed from a feed and not
// stored yet, has no state. The item store keeps the state as a text of its
// own (update/CItemStore.h).
enum class ReadState {
    None,
    Unread,
    Read,
};

class CNewsItem {
public:
    virtual ~CNewsItem() = default;

    bool loaded = false;       // read back from its item store
    std::u16string storeName;  // the feed's item store (its CFeedEntry fileName)
    uint32_t recordIndex = 0;  // position in the store when read back
    std::u16string description;
    std::u16string link;
    std::u16string pubDate;  // as the feed wrote it
    // When read back: the store's UTC file time of the item (update/PubDate.h),
    // its date's, or the time it was stored when the feed gave none.
    int64_t pubTime = 0;
    std::u16string title;
    ReadState readState = ReadState::None;
    // The store's own id of the record when read back (0 otherwise). Marking
    // and opening go by this id, so they reach the record the user chose even
    // when an update has shifted positions since the list was filled.
    int64_t recordId = 0;
    // The item's own id in its feed (RSS guid, Atom id, JSON Feed id); empty
    // when it has none. An item without a link is known by it, so that it is
    // stored once and not again at every update.
    std::u16string guid;
    // The link as the feed wrote it, when resolving it against the feed's
    // address changed it: items stored before links were resolved are found
    // by it, so they are not stored again.
    std::u16string linkAsWritten;
};

}  // namespace vantrel
