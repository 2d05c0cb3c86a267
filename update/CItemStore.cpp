#include "update/CItemStore.h"

namespace vantrel {

CItemStore::CItemStore() = default;
CItemStore::~CItemStore() = default;

// Until the store exists, names are never taken and nothing is deleted.
bool FeedStoreExists(const std::u16string&) {
    return false;
}
bool CreateFeedStore(const std::u16string&) {
    return false;
}
bool DeleteFeedStore(const std::u16string&) {
    return false;
}

}  // namespace vantrel
