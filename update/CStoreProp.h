#pragma once
// One typed property of a store record, or the description of a sort order.
// A tag is 32 bits: the property id in the high 16 bits, the type in the low.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// Property types.
inline constexpr uint16_t kPropString = 31;    // UTF-16 text
inline constexpr uint16_t kPropFileTime = 64;  // 100 ns units since 1601-01-01

constexpr uint32_t PropTag(uint16_t id, uint16_t type) {
    return (uint32_t{id} << 16) | type;
}

// The six properties of an item record.
inline constexpr uint32_t kPropTitle = PropTag(107, kPropString);        // 0x006B001F
inline constexpr uint32_t kPropDescription = PropTag(110, kPropString);  // 0x006E001F
inline constexpr uint32_t kPropLink = PropTag(111, kPropString);         // 0x006F001F
inline constexpr uint32_t kPropPubDate = PropTag(112, kPropString);      // 0x0070001F
inline constexpr uint32_t kPropReadState = PropTag(113, kPropString);    // 0x0071001F
inline constexpr uint32_t kPropPubTime = PropTag(114, kPropFileTime);    // 0x00720040
// Beside them: what an item without a link is known by in its feed (its id,
// or its title and date), for the duplicate test. Absent when it has a link.
inline constexpr uint32_t kPropItemKey = PropTag(115, kPropString);  // 0x0073001F

// Sort flags of a property that describes a sort order.
inline constexpr uint16_t kSortDescending = 1;

class CStoreProp {
public:
    // A text that points at a string owned elsewhere: it must outlive the
    // property (used when a record is built from an item only to be written).
    static CStoreProp BorrowedText(uint32_t tag, std::u16string_view text);
    // A text copied into the property.
    static CStoreProp OwnedText(uint32_t tag, std::u16string text);
    static CStoreProp FileTime(uint32_t tag, int64_t fileTime);
    // A sort order on tag with the given flags (kSortDescending or 0).
    static CStoreProp SortOrder(uint32_t tag, uint16_t flags);

    uint32_t Tag() const { return tag; }
    uint16_t Id() const { return static_cast<uint16_t>(tag >> 16); }
    uint16_t Type() const { return static_cast<uint16_t>(tag & 0xFFFF); }
    uint16_t SortFlags() const { return sortFlags; }
    bool OwnsValue() const { return owned; }

    // The text of a string property (empty for other types).
    std::u16string_view Text() const { return owned ? std::u16string_view(ownedText) : borrowed; }
    // The value of a file-time property (0 for other types).
    int64_t FileTimeValue() const { return fileTime; }

private:
    explicit CStoreProp(uint32_t tag) : tag(tag) {}

    uint32_t tag = 0;
    uint16_t sortFlags = 0;
    bool owned = false;
    std::u16string ownedText;
    std::u16string_view borrowed;
    int64_t fileTime = 0;
};

}  // namespace vantrel
