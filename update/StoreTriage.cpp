/*
 * Each operation opens its own CItemStore by name, and a failed open becomes a skip, false or 0 in
 * the result.
 */
#include "update/StoreTriage.h"

#include "update/CItemStore.h"

namespace vantrel {

bool MarkStoresRead(const std::vector<std::u16string>& names) {
    bool all = true;
    for (const std::u16string& name : names) {
        CItemStore store;
        if (!store.Open(name, nullptr)) {
            if (store.Exists(name)) {
                all = false;
            }
            continue;
        }
        // MarkAllRead stands left of && so that it still runs after an earlier database failed.
        all = store.MarkAllRead(name != kFavouriteStore) && all;
    }
    return all;
}

int64_t NextUnreadIn(const std::u16string& name, int64_t afterRecordId) {
    CItemStore store;
    return store.Open(name, nullptr) ? store.NextUnread(afterRecordId) : 0;
}

bool RemoveFavourite(int64_t recordId) {
    CItemStore store;
    return store.Open(kFavouriteStore, nullptr) && store.DeleteRecord(recordId);
}

}  // namespace vantrel
