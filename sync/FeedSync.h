#pragma once
// One sync with a Google Reader API server: what was changed here goes to
// the server, the server's subscriptions come into the catalogue, the items
// of the synced feeds into their item stores, and the server's read and
// starred states onto those items.
//
// The steps, in order:
//  1. Changes made here since the last sync (an item read or unread, a
//     favourite added or removed) are found by comparing each synced item
//     with the states both sides last agreed on, and queued (CSyncLedger).
//     This needs no server: offline, the changes wait in the queue.
//  2. Sign in, then the queue is sent, oldest first (edit-tag); what went
//     through leaves the queue.
//  3. The subscriptions: a feed already here (the same address) is matched,
//     not doubled; any other is added to the category of its first label
//     (made when missing), an unlabelled one to "未分类" (IDS_UNCATEGORISED,
//     as the OPML import does).
//  4. The items the server took in since the newest one fetched before
//     (stream/contents, newest first, ot and continuation) go into their
//     feeds' item stores; an item is never fetched twice, even after its
//     record was pruned, and an item whose link a store holds already is
//     tied to that record instead of stored again.
//  5. The server's unread and starred item ids (stream/items/ids) are
//     applied here, except to items whose change here is still queued: a
//     change made here wins, since the API keeps no change times. Starred
//     is a favourite here (a copy in the favourites store).
// A failure stops the sync where it is; what was done stays done, and the
// queue keeps what was not sent. Nothing read here is lost: an item read on
// either side before the two first met stays read on both.
//
// Runs on the thread where the catalogue lives (it adds feeds to it); the
// item volume must be mounted and the catalogue's feed store hooks set
// (ConnectFeedStores). The caller saves the feed list when the result says
// the catalogue changed.
#include <string>
#include <string_view>

#include "sync/CReaderClient.h"
#include "sync/SyncAccount.h"

namespace vantrel {

class CCatalogue;

enum class SyncStatus {
    Ok,
    NoAccount,      // no account set up
    Unauthorized,   // the server refused the user name or password (401)
    NetworkFailed,  // the server could not be reached
    ServerError,    // the server answered with an error, or with what the API does not give
    Refused,        // an address the client does not talk to (plain HTTP off this machine)
    StoreFailed,    // the item volume could not be read or written
    Stopped,
};

struct CSyncResult {
    SyncStatus status = SyncStatus::Ok;
    std::string errorText;  // one line when not Ok; never holds a secret
    int subscriptions = 0;  // subscriptions on the server
    int items = 0;          // items stored here
    int sent = 0;           // changes sent to the server
    int received = 0;       // states changed here after the server's
    int queued = 0;         // changes still waiting to be sent
    bool catalogueChanged = false;
};

// The sync's status for a client's status.
SyncStatus SyncStatusOf(ReaderStatus status);
// The string id of the status line for status (IDS_SYNC_DONE for Ok).
int SyncStatusStringId(SyncStatus status);

// A sync with the account's server as user with password, through client
// (made for account.server; not signed in: the sync signs in).
CSyncResult RunSync(CCatalogue& catalogue, CReaderClient& client, const CSyncAccount& account,
                    std::string_view password);

// Step 1 alone: queues the changes made here. False when the item volume
// cannot be used.
bool QueueLocalChanges(const CSyncAccount& account, int* queued = nullptr);

}  // namespace vantrel
