// The client against a real FreshRSS on 127.0.0.1 (FreshRssServer.h). Each
// test serves its own feed from a web server of its own (a port of its own,
// so a feed address no other test uses) and looks only at that feed's
// streams, so the tests share the server without depending on each other's
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sync/CReaderClient.h"
#include "tests/HttpTestServer.h"
#include "tests/sync/FreshRssServer.h"

namespace vantrel {
namespace {

using test::CHttpTestServer;
using test::FreshRssTest;
using test::RssFeed;

// 2024-01-01 00:00:00 UTC, the base of RssFeed's dates.
constexpr int64_t kFeedEpoch = 1704067200;
constexpr int kMaxPages = 20;

// A feed on the test's own web server, subscribed on FreshRSS.
struct CServedFeed {
    std::string url;
    std::string site;
    std::string streamId;  // FreshRSS's "feed/<n>"
};

const CReaderSubscription* FindByUrl(const std::vector<CReaderSubscription>& list,
                                     const std::string& url) {
    auto found = std::find_if(list.begin(), list.end(),
                              [&url](const CReaderSubscription& s) { return s.url == url; });
    return found == list.end() ? nullptr : &*found;
}

// Serves a feed of count items and subscribes to it with title and label.
CServedFeed SubscribeFeed(CReaderClient& client, CHttpTestServer& web, const std::string& name,
                          int count, const std::string& title = "", const std::string& label = "") {
    CServedFeed feed;
    feed.site = web.Url("/");
    feed.url = web.Url("/feed.xml");
    web.Serve("/feed.xml", RssFeed(name, feed.site, count));
    CReaderResult subscribed = client.Subscribe(feed.url, title, label);
    EXPECT_TRUE(subscribed.Ok()) << subscribed.errorText;
    CReaderReply<std::vector<CReaderSubscription>> list = client.Subscriptions();
    EXPECT_TRUE(list.Ok()) << list.errorText;
    if (const CReaderSubscription* found = FindByUrl(list.value, feed.url)) {
        feed.streamId = found->id;
    }
    EXPECT_FALSE(feed.streamId.empty()) << "no subscription for " << feed.url;
    return feed;
}

// Every item of a stream, page by page.
std::vector<CReaderItem> AllItems(CReaderClient& client, CStreamQuery query,
                                  std::vector<size_t>* pageSizes = nullptr) {
    std::vector<CReaderItem> items;
    for (int page = 0; page < kMaxPages; ++page) {
        CReaderReply<CReaderItemPage> reply = client.StreamContents(query);
        EXPECT_TRUE(reply.Ok()) << reply.errorText;
        if (!reply.Ok()) {
            break;
        }
        EXPECT_EQ(reply.value.skipped, 0);
        if (pageSizes) {
            pageSizes->push_back(reply.value.items.size());
        }
        items.insert(items.end(), reply.value.items.begin(), reply.value.items.end());
        if (reply.value.continuation.empty()) {
            break;
        }
        query.continuation = reply.value.continuation;
    }
    return items;
}

std::set<std::string> AllIds(CReaderClient& client, CStreamQuery query) {
    std::set<std::string> ids;
    for (int page = 0; page < kMaxPages; ++page) {
        CReaderReply<CReaderIdPage> reply = client.ItemIds(query);
        EXPECT_TRUE(reply.Ok()) << reply.errorText;
        if (!reply.Ok()) {
            break;
        }
        ids.insert(reply.value.ids.begin(), reply.value.ids.end());
        if (reply.value.continuation.empty()) {
            break;
        }
        query.continuation = reply.value.continuation;
    }
    return ids;
}

CStreamQuery StreamOf(const std::string& streamId, int count = 100) {
    CStreamQuery query;
    query.streamId = streamId;
    query.count = count;
    return query;
}

TEST_F(FreshRssTest, LoginWithRightAndWrongPassword) {
    CReaderClient client(Server().api);
    EXPECT_EQ(client.Address().safety, AddressSafety::PlainLoopback);

    const std::string wrong = "not-" + Server().apiPassword;
    CReaderResult refused = client.Login(Server().user, wrong);
    EXPECT_EQ(refused.status, ReaderStatus::Unauthorized) << refused.errorText;
    EXPECT_EQ(refused.httpStatus, 401);
    EXPECT_EQ(refused.errorText.find(wrong), std::string::npos) << refused.errorText;
    EXPECT_FALSE(client.SignedIn());

    CReaderResult nobody = client.Login("nosuchuser", Server().apiPassword);
    EXPECT_EQ(nobody.status, ReaderStatus::Unauthorized) << nobody.errorText;

    CReaderResult login = client.Login(Server().user, Server().apiPassword);
    ASSERT_TRUE(login.Ok()) << login.errorText;
    EXPECT_TRUE(client.SignedIn());
    CReaderReply<CReaderUser> user = client.UserInfo();
    ASSERT_TRUE(user.Ok()) << user.errorText;
    EXPECT_EQ(user.value.userName, Server().user);

    // A sign-in token the server does not know: every call says Unauthorized,
    // and no error text repeats the token.
    const std::string forged = Server().user + "/0123456789abcdef0123456789abcdef01234567";
    client.SetAuthToken(forged);
    CReaderReply<CReaderUser> stale = client.UserInfo();
    EXPECT_EQ(stale.status, ReaderStatus::Unauthorized);
    CReaderReply<size_t> write = client.SetRead({"1"}, true);
    EXPECT_EQ(write.status, ReaderStatus::Unauthorized);
    for (const std::string& text : {stale.errorText, write.errorText}) {
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("0123456789abcdef"), std::string::npos) << text;
    }
}

TEST_F(FreshRssTest, SubscriptionListShowsTheFeedWithTitleAndLabel) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Listed", 3, "Chosen title", "Sync label A");

    CReaderReply<std::vector<CReaderSubscription>> list = client.Subscriptions();
    ASSERT_TRUE(list.Ok()) << list.errorText;
    const CReaderSubscription* found = FindByUrl(list.value, feed.url);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id.rfind("feed/", 0), 0u) << found->id;
    EXPECT_EQ(found->title, "Chosen title");
    EXPECT_EQ(found->htmlUrl, feed.site);
    EXPECT_EQ(found->labels, std::vector<std::string>{"Sync label A"});

    CReaderReply<std::vector<CReaderTag>> tags = client.Tags();
    ASSERT_TRUE(tags.Ok()) << tags.errorText;
    EXPECT_TRUE(std::any_of(tags.value.begin(), tags.value.end(),
                            [](const CReaderTag& t) { return t.label == "Sync label A"; }));
    EXPECT_TRUE(std::any_of(tags.value.begin(), tags.value.end(), [](const CReaderTag& t) {
        return t.id == "user/-/state/com.google/starred";
    }));
}

// Five items read two at a time: each item once, newest first, with the
// fields the feed gave.
TEST_F(FreshRssTest, StreamContentsPagesWithContinuation) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Paged", 5);

    std::vector<size_t> sizes;
    std::vector<CReaderItem> items = AllItems(client, StreamOf(feed.streamId, 2), &sizes);
    // At most two a page, so at least three pages (a server may end with an
    // empty page: FreshRSS gives a continuation until a page comes up short).
    EXPECT_GE(sizes.size(), 3u);
    for (size_t size : sizes) {
        EXPECT_LE(size, 2u);
    }
    ASSERT_EQ(items.size(), 5u);
    std::set<std::string> ids;
    for (size_t i = 0; i < items.size(); ++i) {
        const CReaderItem& item = items[i];
        int n = static_cast<int>(5 - i);
        ids.insert(item.id);
        EXPECT_EQ(item.title, "Paged item " + std::to_string(n));
        EXPECT_EQ(item.link, feed.site + "item" + std::to_string(n));
        EXPECT_NE(item.content.find("Body " + std::to_string(n)), std::string::npos)
            << item.content;
        EXPECT_EQ(item.published, kFeedEpoch + n * 3600);
        EXPECT_EQ(item.feedId, feed.streamId);
        EXPECT_EQ(item.feedTitle, "Paged");
        EXPECT_GT(item.receivedUsec, 0);
        EXPECT_FALSE(item.read);
        EXPECT_FALSE(item.starred);
        EXPECT_TRUE(ItemIdValue(item.id)) << item.id;
    }
    EXPECT_EQ(ids.size(), 5u);

    CStreamQuery oldestFirst = StreamOf(feed.streamId, 1);
    oldestFirst.oldestFirst = true;
    CReaderReply<CReaderItemPage> first = client.StreamContents(oldestFirst);
    ASSERT_TRUE(first.Ok()) << first.errorText;
    ASSERT_EQ(first.value.items.size(), 1u);
    EXPECT_EQ(first.value.items[0].title, "Paged item 1");

    // ot counts from when the server took the items in: from just before
    // then, all; from an hour after, none.
    int64_t received = items.back().receivedUsec / 1000000;
    CStreamQuery since = StreamOf(feed.streamId);
    since.oldestTime = received - 1;
    EXPECT_EQ(AllItems(client, since).size(), 5u);
    since.oldestTime = received + 3600;
    EXPECT_TRUE(AllItems(client, since).empty());

    // The same items by id, in one call.
    CReaderReply<CReaderItemPage> byId = client.ItemContents({items[0].id, items[4].id});
    ASSERT_TRUE(byId.Ok()) << byId.errorText;
    std::set<std::string> titles;
    for (const CReaderItem& item : byId.value.items) {
        titles.insert(item.title);
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Paged item 5", "Paged item 1"}));
}

// The id list (short ids) names the same items as the item list (long ids);
// read and starred changes sent with either form are seen back in both.
TEST_F(FreshRssTest, ItemIdsAndEditTagReadAndStarred) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Tagged", 4);

    std::vector<CReaderItem> items = AllItems(client, StreamOf(feed.streamId));
    ASSERT_EQ(items.size(), 4u);
    std::set<std::string> all;
    for (const CReaderItem& item : items) {
        all.insert(item.id);
    }
    CStreamQuery idsQuery = StreamOf(feed.streamId, 3);  // two pages
    EXPECT_EQ(AllIds(client, idsQuery), all);

    // Read: one id sent short, one long.
    std::string shortForm = ShortItemId(*ItemIdValue(items[0].id));
    CReaderReply<size_t> read = client.SetRead({shortForm, items[1].id}, true);
    ASSERT_TRUE(read.Ok()) << read.errorText;
    EXPECT_EQ(read.value, 2u);
    CStreamQuery unread = StreamOf(feed.streamId);
    unread.excludeTarget = std::string(kReadState);
    EXPECT_EQ(AllIds(client, unread), (std::set<std::string>{items[2].id, items[3].id}));
    for (const CReaderItem& item : AllItems(client, StreamOf(feed.streamId))) {
        EXPECT_EQ(item.read, item.id == items[0].id || item.id == items[1].id) << item.title;
        EXPECT_FALSE(item.starred);
    }

    // Starred.
    ASSERT_TRUE(client.SetStarred({items[2].id}, true).Ok());
    std::set<std::string> starred = AllIds(client, StreamOf(std::string(kStarredState)));
    EXPECT_EQ(starred.count(items[2].id), 1u);
    for (const CReaderItem& item : AllItems(client, StreamOf(feed.streamId))) {
        EXPECT_EQ(item.starred, item.id == items[2].id) << item.title;
    }
    CStreamQuery starredOnly = StreamOf(feed.streamId);
    starredOnly.includeTarget = std::string(kStarredState);
    std::vector<CReaderItem> onlyStarred = AllItems(client, starredOnly);
    ASSERT_EQ(onlyStarred.size(), 1u);
    EXPECT_EQ(onlyStarred[0].id, items[2].id);

    // And back.
    ASSERT_TRUE(client.SetRead({items[0].id}, false).Ok());
    ASSERT_TRUE(client.SetStarred({items[2].id}, false).Ok());
    EXPECT_EQ(AllIds(client, unread),
              (std::set<std::string>{items[0].id, items[2].id, items[3].id}));
    EXPECT_EQ(AllIds(client, StreamOf(std::string(kStarredState))).count(items[2].id), 0u);
}

// Only what the server took in up to the time given.
TEST_F(FreshRssTest, MarkAllAsReadUpToATime) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Marked", 4);

    std::vector<CReaderItem> items = AllItems(client, StreamOf(feed.streamId));
    ASSERT_EQ(items.size(), 4u);
    std::sort(items.begin(), items.end(), [](const CReaderItem& a, const CReaderItem& b) {
        return a.receivedUsec < b.receivedUsec;
    });
    ASSERT_LT(items[1].receivedUsec, items[2].receivedUsec);

    CReaderResult older = client.MarkAllAsRead(feed.streamId, items[1].receivedUsec);
    ASSERT_TRUE(older.Ok()) << older.errorText;
    CStreamQuery unread = StreamOf(feed.streamId);
    unread.excludeTarget = std::string(kReadState);
    EXPECT_EQ(AllIds(client, unread), (std::set<std::string>{items[2].id, items[3].id}));

    // Up to the newest item seen: all. (Without a time FreshRSS takes its
    // clock's current second, which leaves out items taken in during it.)
    ASSERT_TRUE(client.MarkAllAsRead(feed.streamId, items[3].receivedUsec).Ok());
    EXPECT_TRUE(AllIds(client, unread).empty());
}

TEST_F(FreshRssTest, QuickAddFindsTheFeedItself) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    web.Serve("/quick.xml", RssFeed("Quick", web.Url("/"), 2));

    CReaderReply<CQuickAddResult> added = client.QuickAdd(web.Url("/quick.xml"));
    ASSERT_TRUE(added.Ok()) << added.errorText;
    EXPECT_EQ(added.value.streamId.rfind("feed/", 0), 0u) << added.value.streamId;
    EXPECT_EQ(added.value.title, "Quick");
    CReaderReply<std::vector<CReaderSubscription>> list = client.Subscriptions();
    ASSERT_TRUE(list.Ok()) << list.errorText;
    const CReaderSubscription* found = FindByUrl(list.value, web.Url("/quick.xml"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, added.value.streamId);
    EXPECT_EQ(AllItems(client, StreamOf(added.value.streamId)).size(), 2u);

    // Nothing there: the server says no, and why.
    CReaderReply<CQuickAddResult> missing = client.QuickAdd(web.Url("/missing.xml"));
    EXPECT_EQ(missing.status, ReaderStatus::ServerError) << missing.errorText;
    EXPECT_FALSE(missing.errorText.empty());
}

TEST_F(FreshRssTest, RenameLabel) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Relabelled", 1, "", "Label before");

    CReaderResult renamed = client.RenameLabel("Label before", "Label after");
    ASSERT_TRUE(renamed.Ok()) << renamed.errorText;
    CReaderReply<std::vector<CReaderTag>> tags = client.Tags();
    ASSERT_TRUE(tags.Ok()) << tags.errorText;
    auto has = [&tags](const std::string& label) {
        return std::any_of(tags.value.begin(), tags.value.end(),
                           [&label](const CReaderTag& t) { return t.label == label; });
    };
    EXPECT_TRUE(has("Label after"));
    EXPECT_FALSE(has("Label before"));
    CReaderReply<std::vector<CReaderSubscription>> list = client.Subscriptions();
    ASSERT_TRUE(list.Ok()) << list.errorText;
    const CReaderSubscription* found = FindByUrl(list.value, feed.url);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->labels, std::vector<std::string>{"Label after"});

    CReaderResult unknown = client.RenameLabel("No such label", "Whatever");
    EXPECT_EQ(unknown.status, ReaderStatus::ServerError);
    EXPECT_EQ(unknown.httpStatus, 400);
}

TEST_F(FreshRssTest, RenameAndMoveSubscription) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Moved", 1, "", "Move from");

    ASSERT_TRUE(client.RenameSubscription(feed.streamId, "New feed title").Ok());
    CReaderResult moved = client.MoveSubscription(feed.streamId, "Move to", "Move from");
    ASSERT_TRUE(moved.Ok()) << moved.errorText;
    CReaderReply<std::vector<CReaderSubscription>> list = client.Subscriptions();
    ASSERT_TRUE(list.Ok()) << list.errorText;
    const CReaderSubscription* found = FindByUrl(list.value, feed.url);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title, "New feed title");
    EXPECT_EQ(found->labels, std::vector<std::string>{"Move to"});
}

TEST_F(FreshRssTest, Unsubscribe) {
    CReaderClient client = SignedIn();
    CHttpTestServer web;
    CServedFeed feed = SubscribeFeed(client, web, "Dropped", 1);

    CReaderResult dropped = client.Unsubscribe(feed.streamId);
    ASSERT_TRUE(dropped.Ok()) << dropped.errorText;
    CReaderReply<std::vector<CReaderSubscription>> list = client.Subscriptions();
    ASSERT_TRUE(list.Ok()) << list.errorText;
    EXPECT_EQ(FindByUrl(list.value, feed.url), nullptr);

    CReaderResult again = client.Unsubscribe(feed.streamId);
    EXPECT_EQ(again.status, ReaderStatus::ServerError);
    EXPECT_EQ(again.httpStatus, 400);
}

}  // namespace
}  // namespace vantrel
