#include "catalogue/FeedFileName.h"

#include <cstdint>
#include <mutex>
#include <random>

#include "catalogue/CCatalogue.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// Store checks before a name is taken even though the store says it exists.
// A working store makes a second try already unlikely (2^32 names); a store
// that answers "exists" for every name (a damaged volume) must not hang the
// window, so the search gives up and the last name is used.
constexpr int kMaxTries = 1000;

}  // namespace

std::u16string RandomFeedFileName() {
    static std::mutex mutex;
    static std::mt19937 generator{std::random_device{}()};
    int32_t value;
    {
        std::lock_guard lock(mutex);
        value = static_cast<int32_t>(generator());
    }
    return Ascii(std::to_string(value) + ".xml");
}

std::u16string ReserveFeedFileName(const CCatalogue& catalogue) {
    std::u16string name = RandomFeedFileName();
    if (!catalogue.feedStoreExists || !catalogue.createFeedStore) {
        return name;
    }
    for (int i = 1; i < kMaxTries && catalogue.feedStoreExists(name); ++i) {
        name = RandomFeedFileName();
    }
    catalogue.createFeedStore(name);
    return name;
}

}  // namespace vantrel
