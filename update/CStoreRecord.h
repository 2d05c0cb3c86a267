#pragma once
// A record of the item store: its properties in order and its record id
// (0 for a record not yet written; set by a read and by a write). The record
// owns its properties; a read fills it with properties that own their text.
#include <cstdint>
#include <vector>

#include "update/CStoreProp.h"

namespace vantrel {

class CStoreRecord {
public:
    void Add(CStoreProp prop) { props.push_back(std::move(prop)); }
    // Removes every property with tag; true when one was there.
    bool Remove(uint32_t tag);
    // The first property with tag, or null.
    const CStoreProp* Find(uint32_t tag) const;
    void Clear();

    const std::vector<CStoreProp>& Props() const { return props; }
    int64_t recordId = 0;

private:
    std::vector<CStoreProp> props;
};

}  // namespace vantrel
