#include "update/CPositionCache.h"

#include <mutex>
#include <utility>

namespace vantrel {

namespace {

// One entry is enough: positions are asked of the database whose list is on
// the screen.
struct Entry {
    int64_t databaseId = 0;
    int64_t generation = -1;
    bool descending = true;
    CPositionCache::Ids ids;
};

std::mutex cacheMutex;
Entry entry;

}  // namespace

CPositionCache::Ids CPositionCache::Find(int64_t databaseId, int64_t generation, bool descending) {
    std::lock_guard lock(cacheMutex);
    if (entry.ids && entry.databaseId == databaseId && entry.generation == generation &&
        entry.descending == descending) {
        return entry.ids;
    }
    return nullptr;
}

void CPositionCache::Put(int64_t databaseId, int64_t generation, bool descending, Ids ids) {
    std::lock_guard lock(cacheMutex);
    entry = Entry{databaseId, generation, descending, std::move(ids)};
}

void CPositionCache::Clear() {
    std::lock_guard lock(cacheMutex);
    entry = Entry{};
}

}  // namespace vantrel
