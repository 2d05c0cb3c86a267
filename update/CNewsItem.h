#pragma once
// One news item, as parsed from a feed or read back from an item store.
#include <cstdint>
#include <string>

namespace vantrel {

inline constexpr char16_t kUnRead[] = u"UnRead";
inline constexpr char16_t kReaded[] = u"Readed";

class CNewsItem {
public:
    virtual ~CNewsItem() = default;

    bool loaded = false;       // read back from its item store
    std::u16string storeName;  // the feed's item store (its CFeedEntry fileName)
    uint32_t recordIndex = 0;  // position in the store when read back
    std::u16string description;
    std::u16string link;
    std::u16string pubDate;  // as the feed wrote it
    std::u16string title;
    std::u16string readState;  // kUnRead or kReaded; empty in a new item
    // The store's own id of the record when read back (0 otherwise). Marking
    // and opening go by this id, so they reach the record the user chose even
    // when an update has shifted positions since the list was filled.
    int64_t recordId = 0;
};

}  // namespace vantrel
