/*
 * Builds properties by setting the tag and only the fields that kind uses; the rest keep their
 * empty or zero defaults.
 */
#include "update/CStoreProp.h"

#include <utility>

namespace vantrel {

CStoreProp CStoreProp::BorrowedText(uint32_t tag, std::u16string_view text) {
    CStoreProp prop(tag);
    prop.borrowed = text;
    return prop;
}

CStoreProp CStoreProp::OwnedText(uint32_t tag, std::u16string text) {
    CStoreProp prop(tag);
    // Makes Text() view ownedText afresh on each call, so copied and moved properties stay valid.
    prop.owned = true;
    prop.ownedText = std::move(text);
    return prop;
}

CStoreProp CStoreProp::FileTime(uint32_t tag, int64_t fileTime) {
    CStoreProp prop(tag);
    prop.fileTime = fileTime;
    return prop;
}

CStoreProp CStoreProp::SortOrder(uint32_t tag, uint16_t flags) {
    CStoreProp prop(tag);
    prop.sortFlags = flags;
    return prop;
}

}  // namespace vantrel
