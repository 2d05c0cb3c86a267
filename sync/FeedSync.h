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
//     A synced feed whose items are now all read here, at least two of them
//     since the last sync (the user marked the feed, its category or
//     everything read), is queued as one mark-all-as-read up to the newest
//     item time known, in place of its items' read marks. This needs no
//     server: offline, the changes wait in the queue.
//  2. Sign in, then the queue is sent, oldest first (mark-all-as-read, then
//     edit-tag); what went through leaves the queue, and so does a
//     mark-all-as-read the server refuses (it would refuse it every time).
//  3. The subscriptions, both ways. Edits made here are found as the items'
//     changes are: by comparing the catalogue with each synced feed's title
//     and label as both sides last agreed (CSyncLedger), so that they need
//     no hook in the window or the tool and wait over a restart.
//     a. A synced feed gone from the catalogue is unsubscribed (unless all
//        of them went at once, which is a feed list lost or replaced: then
//        nothing is unsubscribed and step b brings them back, each with
//        the item store it filled); a new title is sent
//        (subscription/edit t=); a new category moves the feed to
//        that label (a= and r=), except that when all the feeds of a label
//        went to one new name that is no label yet, the label is renamed
//        (rename-tag). 未分类 stands for no label. A feed the server no
//        longer has (unsubscribed elsewhere) stays here with its items as a
//        plain feed, downloaded from its site again and never sent back.
//     b. The server's other subscriptions: a feed already here (the same
//        address) is matched, not doubled, each side keeping its own title
//        and category; any other is added to the category of its first
//        label (made when missing), an unlabelled one to "未分类"
//        (IDS_UNCATEGORISED, as the OPML import does).
//     c. A feed of the catalogue the server does not have is subscribed to
//        there (quickadd), with its title and its category's label. So the
//        first sync into a full catalogue leaves both sides holding the
//        union of their feeds. A feed the server refuses (it cannot read it)
//        stays a plain feed and is offered again at the next sync.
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
#include <set>
#include <string>
#include <string_view>

#include "sync/CReaderClient.h"
#include "sync/SyncAccount.h"
#include "update/CUpdateWorker.h"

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
    int sent = 0;           // changes sent to the server (marks and subscription edits)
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

// The item stores (CFeedEntry::fileName) of the feeds synced with the
// account's server: the feeds whose items come from the server, not from
// their own sites. Empty without an account, before the first sync, or when
// the item volume (which must be mounted) cannot be read. A feed the server
// dropped is not among them: it is a plain feed here again.
std::set<std::u16string> SyncedFeedStores(const CSyncAccount& account);
// The update worker's test of synced feeds (CUpdateWorker::SetSyncedFeeds)
// for the account: SyncedFeedStores read now, where the caller runs, and
// asked by store name from the worker's thread. Every update that syncs
// (the window's and `vantrel-cli update`) hands it to its worker, so that a
// synced feed is neither downloaded nor moved by a redirect. Null without a
// configured account.
CUpdateWorker::SyncedTest SyncedFeedTest(const CSyncAccount& account);

// Step 1 alone: queues the changes made here. False when the item volume
// cannot be used.
bool QueueLocalChanges(const CSyncAccount& account, int* queued = nullptr);

}  // namespace vantrel
