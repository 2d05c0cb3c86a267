#pragma once
// The record ids of one database in position order, shared by every
// connection of the process. Finding the record at a position then costs a
// look-up instead of a walk over all the records before it.
//
// An entry is valid for the database's generation it was read at: the volume
// bumps a database's generation whenever a record is added, removed or given
// another sort key, so a stale entry is never used. Thread-safe.
#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

class CPositionCache {
public:
    using Ids = std::shared_ptr<const std::vector<int64_t>>;

    // The ids read for this database at this generation and sort direction,
    // or null.
    static Ids Find(int64_t databaseId, int64_t generation, bool descending);
    static void Put(int64_t databaseId, int64_t generation, bool descending, Ids ids);
    // Forgets everything (a new volume was mounted).
    static void Clear();
};

}  // namespace vantrel
