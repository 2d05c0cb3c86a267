#pragma once
// A synchronous client of the Google Reader API, the sync interface of
// FreshRSS, Miniflux, Inoreader, The Old Reader, BazQux and others: sign in,
// read the subscriptions, labels and items, and send back what the reader
// changed (read and starred states, subscriptions, label names).
//
// Every call blocks until the server answers (or the call fails) and reports
// how it went in a CReaderReply (ReaderData.h). Nothing is retried, with one
// exception: a change refused with 401 fetches a fresh write token and is
// sent once more, since servers let those tokens expire.
//
// Secrets: the password is used for the login call only and never kept; the
// sign-in token (Auth) and the write token live in the object. None of them
// is ever logged, printed, or put into an error text: every error text the
// client builds has them taken out, whatever the server echoed.
//
// Addresses: see ReaderAddress.h. A refused address makes every call return
// Refused without any request.
//
// One thread at a time may use an object; separate objects share nothing.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HttpCall.h"
#include "sync/ReaderAddress.h"
#include "sync/ReaderData.h"

namespace vantrel {

class CReaderClient {
public:
    struct COptions {
        std::string userAgent = "Vantrel";
        // Header lines sent with every call, for services that want to know
        // the program ("AppId: ..."). They are not taken for secrets.
        std::vector<std::string> extraHeaders;
        int connectTimeoutMs = 20000;
        int stallTimeoutMs = 60000;
        uint64_t maxAnswerBytes = uint64_t{64} << 20;
        // The most item ids one edit-tag call carries; a longer list goes in
        // several calls. Servers cut off long forms (PHP keeps 1000 fields).
        size_t editBatch = 250;
        const std::atomic<bool>* stop = nullptr;  // raised: calls end as Stopped
    };

    // apiBase: the address the API's paths hang from, without a trailing
    // slash needed: "https://host/api/greader.php" for FreshRSS,
    // "https://host" for Miniflux and the hosted services.
    explicit CReaderClient(std::string apiBase);
    CReaderClient(std::string apiBase, COptions options);

    // What the address check said (a warning to show for PlainLoopback).
    const CAddressCheck& Address() const { return address; }

    // ClientLogin with the user's name (or e-mail) and API password. Ok
    // keeps the sign-in token for the calls below; Unauthorized means the
    // server refused the name or the password.
    CReaderResult Login(std::string_view user, std::string_view password);
    bool SignedIn() const { return !authToken.empty(); }
    // A sign-in token kept from an earlier session, in place of Login; empty
    // signs out. Forgets the write token.
    void SetAuthToken(std::string token);
    const std::string& AuthToken() const { return authToken; }

    // Who is signed in: the connection test.
    CReaderReply<CReaderUser> UserInfo();
    CReaderReply<std::vector<CReaderSubscription>> Subscriptions();
    // Labels (folders and tags) and the states the server keeps.
    CReaderReply<std::vector<CReaderTag>> Tags();

    // Subscriptions (subscription/edit). label may be empty (no label); a
    // label that does not exist yet is made by the server.
    CReaderResult Subscribe(std::string_view feedUrl, std::string_view title,
                            std::string_view label);
    CReaderResult Unsubscribe(std::string_view streamId);
    CReaderResult RenameSubscription(std::string_view streamId, std::string_view title);
    // Into toLabel, out of fromLabel; either may be empty.
    CReaderResult MoveSubscription(std::string_view streamId, std::string_view toLabel,
                                   std::string_view fromLabel);
    // Subscribes to the feed at an address (subscription/quickadd); the
    // server finds the feed and its title itself.
    CReaderReply<CQuickAddResult> QuickAdd(std::string_view feedUrl);
    // Renames a label (rename-tag); the names are plain names, not stream ids.
    CReaderResult RenameLabel(std::string_view from, std::string_view to);

    // One page of items (stream/contents); ask again with the page's
    // continuation for the next one.
    CReaderReply<CReaderItemPage> StreamContents(const CStreamQuery& query);
    // One page of item ids (stream/items/ids): the cheap way to learn which
    // items are unread or starred.
    CReaderReply<CReaderIdPage> ItemIds(const CStreamQuery& query);
    // The items with these ids (stream/items/contents), in one call.
    CReaderReply<CReaderItemPage> ItemContents(const std::vector<std::string>& ids);

    // Adds the items to the stream add and takes them out of remove (either
    // may be empty; both empty, or no ids: nothing is sent): kReadState,
    // kStarredState or a label stream. Ids go in their long form, in batches
    // of editBatch; value counts the ids of the batches that went through,
    // so after a failure the caller knows where to go on.
    CReaderReply<size_t> EditTag(const std::vector<std::string>& ids, std::string_view add,
                                 std::string_view remove);
    CReaderReply<size_t> SetRead(const std::vector<std::string>& ids, bool read);
    CReaderReply<size_t> SetStarred(const std::vector<std::string>& ids, bool starred);
    // Marks the items of a stream read that the server took in up to
    // olderThanUsec (microseconds since 1970, as CReaderItem::receivedUsec):
    // pass the newest item the user has seen, so that items arrived since
    // stay unread. 0 leaves the time to the server's clock, which FreshRSS
    // reads in whole seconds: items taken in during the current second then
    // stay unread.
    CReaderResult MarkAllAsRead(std::string_view streamId, int64_t olderThanUsec = 0);

private:
    using CForm = std::vector<std::pair<std::string, std::string>>;
    struct CAnswer;

    CAnswer Send(const std::string& what, CHttpCall call) const;
    CAnswer Get(const std::string& what, const std::string& path, const CForm& query) const;
    CAnswer Post(const std::string& what, const std::string& path, const CForm& query,
                 const CForm& form) const;
    // Post with the write token first in the form, fetching the token when
    // there is none and once more after a 401.
    CAnswer PostWithToken(const std::string& what, const std::string& path, const CForm& query,
                          const CForm& form);
    CAnswer FetchWriteToken();
    CReaderResult SubscriptionEdit(const std::string& what, const CForm& form);
    // The error text with every secret the client holds taken out.
    std::string Scrub(std::string text) const;
    template <typename T>
    CReaderReply<T> Fail(const CAnswer& answer) const;
    CHttpCall BaseCall(const std::string& url) const;

    std::string base;
    COptions options;
    CAddressCheck address;
    std::string authToken;
    std::string writeToken;
};

}  // namespace vantrel
