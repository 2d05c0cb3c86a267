#pragma once
// The parts one sync (RunSync, FeedSync.cpp) shares with its subscription
// step (SubscriptionSync.cpp). Used only by those two files.
#include <string>

#include "sync/CReaderClient.h"
#include "sync/FeedSync.h"

namespace vantrel {

class CCatalogue;
class CSyncLedger;

// True when reply failed; the sync's result then says why.
template <typename T>
bool Failed(const CReaderReply<T>& reply, CSyncResult& result) {
    if (reply.Ok()) {
        return false;
    }
    result.status = SyncStatusOf(reply.status);
    result.errorText = reply.errorText;
    return true;
}

// Records that the item volume could not be used for what; always false,
// so that a step can end with it.
inline bool StoreFailed(CSyncResult& result, const std::string& what) {
    result.status = SyncStatus::StoreFailed;
    result.errorText = "sync: " + what;
    return false;
}

// Step 3: the subscriptions. The edits made here to feeds both sides know
// go to the server, the server's subscriptions come into the catalogue, and
// the catalogue's feeds the server lacks are subscribed to there.
bool SyncSubscriptions(CSyncLedger& ledger, CCatalogue& catalogue, CReaderClient& client,
                       CSyncResult& result);

}  // namespace vantrel
