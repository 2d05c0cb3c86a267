#pragma once
// The item store: one database per feed (named by its CFeedEntry fileName)
// plus "Favourite", all in the volume file RSSBASE.dbs of the data folder.
#include <string>

namespace vantrel {

// Name of the favourites database.
inline constexpr char16_t kFavouriteStore[] = u"Favourite";

class CItemStore {
public:
    CItemStore();
    virtual ~CItemStore();
    // The operations of the store are declared here by the item-store work.
};

// Used by the catalogue: whether a feed's database exists, making one for a
// reserved name, and deleting a deleted feed's database. Each returns false
// when the store cannot do it.
bool FeedStoreExists(const std::u16string& name);
bool CreateFeedStore(const std::u16string& name);
bool DeleteFeedStore(const std::u16string& name);

}  // namespace vantrel
