#pragma once
// Names of feeds' item stores.
#include <string>

namespace vantrel {

class CCatalogue;

// A new item store name, a signed 32-bit pseudo-random number and ".xml"
// (for example "-803800848.xml"), that no store has yet; its empty store is
// created at once. The stores are reached through the catalogue's
// feedStoreExists and createFeedStore; without them the first candidate is
// taken and no store is made. The name is returned even when creating the
// store fails (the feed's first update creates it then).
std::u16string ReserveFeedFileName(const CCatalogue& catalogue);

// One candidate name: the next number of the process's generator (a
// std::mt19937 seeded once from std::random_device) formatted "%d" + ".xml".
std::u16string RandomFeedFileName();

}  // namespace vantrel
