#pragma once
// What the update remembers of each feed's last answers, so that the next
// update can ask politely: the validators to send back (ETag,
// Last-Modified), when the server asked not to be tried before, whether the
// feed is gone for good (410), and a permanent new address the catalogue
// has not taken yet. A SQLite file of its own beside the catalogue,
// httpstate.db in the data folder, so the item store's layout is untouched.
//
// The state is a cache: losing it costs one full download per feed, never
// an item. So a file that cannot be opened or written (a full disk, a
// damaged file) makes reads empty and writes fail quietly, and a damaged
// file is replaced by an empty one.
#include <cstdint>
#include <string>

#include "platform/CSqliteDb.h"

namespace vantrel {

struct CFeedHttpState {
    // The address the rest belongs to. A feed whose catalogue address is
    // neither this nor movedTo has had its address edited: it starts afresh.
    std::u16string url;
    std::string etag;
    std::string lastModified;
    int64_t retryAfter = 0;  // seconds since 1970 (UTC) before which not to ask; 0: none
    bool gone = false;       // the server answered 410 Gone
    // A permanent redirect's target not yet in the catalogue (the
    // command-line tool ran while the window held the feed list).
    std::u16string movedTo;
};

// AppFolder() + "/httpstate.db".
std::u16string HttpStatePath();

// One connection to the file; one thread at a time. The program and the
// command-line tool may both have one open (SQLite's locks, with a wait).
class CHttpStateStore {
public:
    // Opens or creates the file; false when it cannot (every call then
    // reads nothing and writes nothing).
    bool Open();
    // The feed's state (by its item store's name), or an empty one.
    CFeedHttpState Read(const std::u16string& storeName);
    // Replaces the feed's state; false when it could not be written.
    bool Write(const std::u16string& storeName, const CFeedHttpState& state);

private:
    bool CreateTable();

    CSqliteDb db;
};

// The state to use for a feed whose catalogue address is now url: the
// stored one, or an empty one for url when the address was edited. When the
// catalogue has meanwhile taken a waiting new address (url is movedTo), that
// becomes the state's address.
CFeedHttpState StateForAddress(CFeedHttpState stored, const std::u16string& url);

}  // namespace vantrel
