/*
 * Finds and removes properties by linear scan, matching the whole tag, type as well as id.
 */
#include "update/CStoreRecord.h"

#include <algorithm>

namespace vantrel {

bool CStoreRecord::Remove(uint32_t tag) {
    auto removed = std::erase_if(props, [tag](const CStoreProp& p) { return p.Tag() == tag; });
    return removed > 0;
}

const CStoreProp* CStoreRecord::Find(uint32_t tag) const {
    auto it = std::find_if(props.begin(), props.end(),
                           [tag](const CStoreProp& p) { return p.Tag() == tag; });
    // Points into props: a later Add, Remove or Clear may leave it dangling.
    return it == props.end() ? nullptr : &*it;
}

void CStoreRecord::Clear() {
    props.clear();
    recordId = 0;
}

}  // namespace vantrel
