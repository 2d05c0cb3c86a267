// The sync (sync/FeedSync.h) and `vantrel-cli sync` against a real FreshRSS
// on 127.0.0.1. Each test has a FreshRSS user of its own (so it sees only
// the subscriptions it made), a data folder of its own, and serves its feeds
// from web servers of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "catalogue/FeedFileName.h"
#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Text.h"
#include "sync/FeedSync.h"
#include "tests/HttpTestServer.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"
#include "tests/sync/FreshRssServer.h"
#include "tests/sync/PrivateSecretService.h"
#include "tests/sync/StubServer.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"

namespace vantrel {
namespace {

using test::CFreshRss;
using test::CHttpTestServer;
using test::CTempFolder;
using test::RssFeed;

constexpr int kMaxPages = 20;

// A served feed and the subscription to it. Set changes what /feed.xml
// answers from the next request on.
class CFeed {
    // Before web: they outlive its server thread.
    std::mutex mutex;
    CHttpTestServer::CAnswer answer;

public:
    CFeed() {
        web->ServeLive("/feed.xml", [this] {
            std::lock_guard lock(mutex);
            return answer;
        });
    }
    void Set(CHttpTestServer::CAnswer next) {
        std::lock_guard lock(mutex);
        answer = std::move(next);
    }
    std::unique_ptr<CHttpTestServer> web = std::make_unique<CHttpTestServer>();
    std::string url = web->Url("/feed.xml");
};

class FeedSyncTest : public test::FreshRssTest {
protected:
    void SetUp() override {
        FreshRssTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SetHost(&host);
        ASSERT_TRUE(MountVolume(ItemVolumePath()));
        ConnectFeedStores(catalogue);
        catalogue.onFeedDeleted = nullptr;
        // A user per test, named after it (letters and digits only).
        std::string name = "u";
        for (char c :
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                name += c;
            }
        }
        account = NewUser(name.substr(0, 38));
        client = std::make_unique<CReaderClient>(account.api);
        ASSERT_TRUE(client->Login(account.user, account.apiPassword).Ok());
    }
    void TearDown() override { SetHost(nullptr); }

    CSyncAccount Account() const { return {account.api, account.user}; }

    CSyncResult Sync() {
        CReaderClient syncClient(account.api);
        return RunSync(catalogue, syncClient, Account(), account.apiPassword);
    }

    // Serves a feed named name with count items and subscribes the user.
    CFeed& Subscribe(const std::string& name, int count, const std::string& label = "") {
        CFeed& feed = feeds.emplace_back();
        feed.Set({200, RssFeed(name, feed.web->Url("/"), count), {}});
        CReaderResult subscribed = client->Subscribe(feed.url, name, label);
        EXPECT_TRUE(subscribed.Ok()) << subscribed.errorText;
        return feed;
    }

    // The server's items by title.
    std::map<std::string, CReaderItem> ServerItems() {
        std::map<std::string, CReaderItem> items;
        CStreamQuery query;
        for (int page = 0; page < kMaxPages; ++page) {
            auto reply = client->StreamContents(query);
            EXPECT_TRUE(reply.Ok()) << reply.errorText;
            for (const CReaderItem& item : reply.value.items) {
                items[item.title] = item;
            }
            if (!reply.Ok() || reply.value.continuation.empty()) {
                break;
            }
            query.continuation = reply.value.continuation;
        }
        return items;
    }

    const CCatalogueNode* FeedNode(const std::string& url) const {
        for (const auto& category : catalogue.Categories()) {
            for (const auto& feed : category->Children()) {
                if (feed->entry && feed->entry->url == Utf8ToUtf16(url)) {
                    return feed.get();
                }
            }
        }
        return nullptr;
    }

    // The items of a feed's store here, by title.
    std::map<std::string, CNewsItem> LocalItems(const std::string& url) {
        std::map<std::string, CNewsItem> items;
        const CCatalogueNode* node = FeedNode(url);
        if (!node) {
            ADD_FAILURE() << "no feed here for " << url;
            return items;
        }
        std::vector<CNewsItem> list;
        CChannel().ReadItems(node->entry->fileName, list);
        for (const CNewsItem& item : list) {
            items[Utf16ToUtf8(item.title)] = item;
        }
        return items;
    }

    void MarkHere(const std::string& url, const std::string& title, ReadState state) {
        CNewsItem item = LocalItems(url)[title];
        ASSERT_NE(item.recordId, 0) << title;
        CChannel().SetReadStateById(FeedNode(url)->entry->fileName, item.recordId, state);
    }

    std::set<std::string> Favourites() {
        std::vector<CNewsItem> list;
        CChannel channel;
        if (FeedStoreExists(kFavouriteStore)) {
            channel.ReadItems(kFavouriteStore, list);
        }
        std::set<std::string> titles;
        for (const CNewsItem& item : list) {
            titles.insert(Utf16ToUtf8(item.title));
        }
        return titles;
    }

    // The server's subscriptions by address.
    std::map<std::string, CReaderSubscription> ServerSubscriptions() {
        std::map<std::string, CReaderSubscription> list;
        auto reply = client->Subscriptions();
        EXPECT_TRUE(reply.Ok()) << reply.errorText;
        for (CReaderSubscription& subscription : reply.value) {
            list[subscription.url] = std::move(subscription);
        }
        return list;
    }

    // Serves a feed that only this side subscribes to, in category.
    CFeed& AddHere(const std::string& name, int count, const std::u16string& category) {
        CFeed& feed = feeds.emplace_back();
        feed.Set({200, RssFeed(name, feed.web->Url("/"), count), {}});
        catalogue.AppendFeed(catalogue.FindOrAppendCategory(category), Utf8ToUtf16(name),
                             std::make_shared<CFeedEntry>(CFeedEntry{
                                 Utf8ToUtf16(feed.url), ReserveFeedFileName(catalogue)}));
        return feed;
    }

    // A sync with a server that is not there.
    CSyncResult SyncOffline() {
        auto dead = std::make_unique<CHttpTestServer>();
        std::string deadApi = dead->Url("/api/greader.php");
        dead.reset();  // nothing listens there any more
        CReaderClient offline(deadApi);
        return RunSync(catalogue, offline, Account(), account.apiPassword);
    }

    // As at a start of the program: the feed list read from its file into a
    // new catalogue, the volume mounted again.
    void Restart() {
        ASSERT_TRUE(CFeedListFile().SaveFeedList(catalogue));
        catalogue.Clear();
        ASSERT_TRUE(CFeedListFile().LoadFeedList(catalogue));
        ASSERT_TRUE(MountVolume(ItemVolumePath()));
    }

    // FreshRSS fetches the user's feeds again (its cached copies dropped
    // first: a fetch within the same second would get them).
    void ServerRefreshes() {
        std::error_code ec;
        for (const auto& file : std::filesystem::directory_iterator(account.data + "/cache", ec)) {
            if (file.path().extension() == ".spc") {
                std::filesystem::remove(file.path(), ec);
            }
        }
        std::string command = "DATA_PATH='" + account.data + "' php '" + account.source +
                              "/cli/actualize-user.php' --user " + account.user + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "FreshRSS did not refresh";
    }

    CTempFolder folder;
    test::CSilentHost host;
    CCatalogue catalogue;
    CFreshRss account;
    std::unique_ptr<CReaderClient> client;
    std::list<CFeed> feeds;
};

// Into an empty catalogue: each feed under its label (FreshRSS files a feed
// given none under its own default label), every item stored with the
// server's read state; a second sync doubles nothing.
TEST_F(FeedSyncTest, FirstSyncIntoAnEmptyCatalogue) {
    CFeed& news = Subscribe("Labelled", 3, "News");
    CFeed& loose = Subscribe("Loose", 2);
    auto server = ServerItems();
    ASSERT_EQ(server.size(), 5u);
    ASSERT_TRUE(client->SetRead({server["Labelled item 2"].id}, true).Ok());

    CSyncResult first = Sync();
    ASSERT_EQ(first.status, SyncStatus::Ok) << first.errorText;
    EXPECT_EQ(first.subscriptions, 2);
    EXPECT_EQ(first.items, 5);
    EXPECT_TRUE(first.catalogueChanged);
    ASSERT_NE(FeedNode(news.url), nullptr);
    ASSERT_NE(FeedNode(loose.url), nullptr);
    EXPECT_EQ(FeedNode(news.url)->Parent()->text, u"News");
    EXPECT_EQ(FeedNode(news.url)->text, u"Labelled");
    EXPECT_EQ(FeedNode(loose.url)->Parent()->text, u"Uncategorized");

    auto here = LocalItems(news.url);
    ASSERT_EQ(here.size(), 3u);
    EXPECT_EQ(here["Labelled item 2"].readState, ReadState::Read);
    EXPECT_EQ(here["Labelled item 3"].readState, ReadState::Unread);
    EXPECT_EQ(here["Labelled item 3"].link, Utf8ToUtf16(news.web->Url("/item3")));
    EXPECT_EQ(LocalItems(loose.url).size(), 2u);

    CSyncResult again = Sync();
    ASSERT_EQ(again.status, SyncStatus::Ok) << again.errorText;
    EXPECT_EQ(again.items, 0);
    EXPECT_EQ(again.sent, 0);
    EXPECT_EQ(again.received, 0);
    EXPECT_FALSE(again.catalogueChanged);
    EXPECT_EQ(catalogue.Categories().size(), 2u);
    EXPECT_EQ(LocalItems(news.url).size(), 3u);
}

// Into a catalogue that has the feed already, with an item stored from the
// feed's own site and read here: the feed is matched, not doubled, the item
// is tied to its record, and its read state reaches the server.
TEST_F(FeedSyncTest, FirstSyncIntoAFullCatalogue) {
    CFeed& feed = Subscribe("Known", 2, "Server label");
    CCatalogueNode* mine = catalogue.AppendCategory(u"Mine");
    auto entry = std::make_shared<CFeedEntry>(CFeedEntry{Utf8ToUtf16(feed.url), u"1.xml"});
    catalogue.AppendFeed(mine, u"My title", entry);
    CChannel site;
    site.storeName = u"1.xml";
    CNewsItem item;
    item.title = u"Known item 1";
    item.link = Utf8ToUtf16(feed.web->Url("/item1"));
    item.pubDate = u"Mon, 01 Jan 2024 01:00:00 GMT";
    site.items.push_back(item);
    ASSERT_EQ(site.StoreItems(), 1);
    MarkHere(feed.url, "Known item 1", ReadState::Read);

    CSyncResult first = Sync();
    ASSERT_EQ(first.status, SyncStatus::Ok) << first.errorText;
    EXPECT_EQ(first.items, 1);  // item 2; item 1 was here
    EXPECT_FALSE(first.catalogueChanged);
    ASSERT_EQ(catalogue.Categories().size(), 1u);
    EXPECT_EQ(mine->Children().size(), 1u);
    auto here = LocalItems(feed.url);
    EXPECT_EQ(here.size(), 2u);
    EXPECT_EQ(here["Known item 1"].readState, ReadState::Read);

    CSyncResult second = Sync();
    ASSERT_EQ(second.status, SyncStatus::Ok) << second.errorText;
    EXPECT_EQ(second.sent, 1);
    EXPECT_TRUE(ServerItems()["Known item 1"].read);
    EXPECT_FALSE(ServerItems()["Known item 2"].read);
}

// Read on the server (another device) is read here; read here is read on
// the server; the same for starred and the favourites.
TEST_F(FeedSyncTest, ReadAndStarredBothWays) {
    CFeed& feed = Subscribe("Both", 4);
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    auto server = ServerItems();
    ASSERT_TRUE(client->SetRead({server["Both item 1"].id}, true).Ok());
    ASSERT_TRUE(client->SetStarred({server["Both item 2"].id}, true).Ok());
    MarkHere(feed.url, "Both item 3", ReadState::Read);
    CChannel().AddToFavourites(LocalItems(feed.url)["Both item 4"]);

    CSyncResult result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(result.received, 2);
    auto here = LocalItems(feed.url);
    EXPECT_EQ(here["Both item 1"].readState, ReadState::Read);
    EXPECT_EQ(here["Both item 2"].readState, ReadState::Unread);
    EXPECT_EQ(Favourites(), (std::set<std::string>{"Both item 2", "Both item 4"}));
    server = ServerItems();
    EXPECT_TRUE(server["Both item 3"].read);
    EXPECT_TRUE(server["Both item 4"].starred);
    EXPECT_FALSE(server["Both item 4"].read);

    // Unstarred on the server: the favourite goes here too, and stays gone.
    ASSERT_TRUE(client->SetStarred({server["Both item 2"].id}, false).Ok());
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    EXPECT_EQ(Favourites(), std::set<std::string>{"Both item 4"});
    EXPECT_EQ(Sync().sent, 0);
    EXPECT_FALSE(ServerItems()["Both item 2"].starred);
}

// Marks made while the server is out of reach wait in the queue, over a
// restart (the volume mounted again), and are sent first at the next sync;
// there they win over the server's state for the same item.
TEST_F(FeedSyncTest, OfflineMarksAreQueuedOverARestartAndWin) {
    CFeed& feed = Subscribe("Queued", 2);
    ASSERT_TRUE(client->SetRead({ServerItems()["Queued item 1"].id}, true).Ok());
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    MarkHere(feed.url, "Queued item 1", ReadState::Unread);
    MarkHere(feed.url, "Queued item 2", ReadState::Read);

    auto dead = std::make_unique<CHttpTestServer>();
    std::string deadApi = dead->Url("/api/greader.php");
    dead.reset();  // nothing listens there any more
    CReaderClient offline(deadApi);
    CSyncResult away = RunSync(catalogue, offline, Account(), account.apiPassword);
    EXPECT_EQ(away.status, SyncStatus::NetworkFailed);
    EXPECT_EQ(away.queued, 2);
    EXPECT_EQ(LocalItems(feed.url)["Queued item 2"].readState, ReadState::Read);

    ASSERT_TRUE(MountVolume(ItemVolumePath()));  // as at a start
    CSyncResult back = Sync();
    ASSERT_EQ(back.status, SyncStatus::Ok) << back.errorText;
    EXPECT_EQ(back.sent, 2);
    EXPECT_EQ(back.received, 0);
    EXPECT_EQ(back.queued, 0);
    auto server = ServerItems();
    EXPECT_FALSE(server["Queued item 1"].read);
    EXPECT_TRUE(server["Queued item 2"].read);
    auto here = LocalItems(feed.url);
    EXPECT_EQ(here["Queued item 1"].readState, ReadState::Unread);
    EXPECT_EQ(here["Queued item 2"].readState, ReadState::Read);
}

// A wrong password: a clear status, no secret in its text, nothing changed.
TEST_F(FeedSyncTest, WrongPasswordStopsWithUnauthorized) {
    Subscribe("Refused", 1);
    CReaderClient syncClient(account.api);
    const std::string wrong = "wrong-" + account.apiPassword;
    CSyncResult result = RunSync(catalogue, syncClient, Account(), wrong);
    EXPECT_EQ(result.status, SyncStatus::Unauthorized);
    EXPECT_EQ(result.errorText.find(wrong), std::string::npos) << result.errorText;
    EXPECT_EQ(SyncStatusStringId(result.status), IDS_SYNC_UNAUTHORIZED);
    EXPECT_TRUE(catalogue.Empty());
}

// The tool sets the account up headless, the password from standard input:
// sync.conf holds the server and the user and no file of the data folder
// holds the password. Without a secret service every run reads it again;
// a wrong one gives the status line and exit code 1.
TEST_F(FeedSyncTest, ToolSetsUpAndSyncsHeadless) {
    Subscribe("Tool", 3, "Tool label");
    // No session bus: no secret service, whatever the machine runs.
    const std::string tool =
        "env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + folder.Path().string() +
        " " VANTREL_CLI " --data-dir '" + folder.Path().string() + "' sync";
    const std::string password = "printf '%s\\n' '" + account.apiPassword + "' | ";

    test::CToolRun setUp = test::RunShell(password + tool + " --server '" + account.api +
                                          "' --user " + account.user + " 2>/dev/null");
    EXPECT_EQ(setUp.exitCode, 0) << setUp.out;
    EXPECT_EQ(setUp.out, "{\"subscriptions\":1,\"items\":3,\"sent\":0,\"received\":0}\n");
    CSyncAccount kept = LoadSyncAccount();
    EXPECT_EQ(kept.server, account.api);
    EXPECT_EQ(kept.user, account.user);
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder.Path())) {
        if (file.is_regular_file()) {
            EXPECT_EQ(test::ReadFileBytes(file.path()).find(account.apiPassword), std::string::npos)
                << file.path();
        }
    }
    CCatalogue saved;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(saved));
    ASSERT_EQ(saved.Categories().size(), 1u);
    EXPECT_EQ(saved.Categories()[0]->text, u"Tool label");

    test::CToolRun again = test::RunShell(password + tool + " 2>/dev/null");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, "{\"subscriptions\":1,\"items\":0,\"sent\":0,\"received\":0}\n");

    test::CToolRun wrong = test::RunShell("printf 'wrong\\n' | " + tool + " 2>&1 >/dev/null");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.out.find(Utf16ToUtf8(LoadString(IDS_SYNC_UNAUTHORIZED))), std::string::npos)
        << wrong.out;
}

// With a secret service, the headless set-up keeps the password there, and
// `vantrel-cli update` syncs with it unasked: an item read on the server is
// read here after the update, and no stdin was needed.
TEST_F(FeedSyncTest, ToolUpdateSyncsWithThePasswordFromTheSecretStore) {
    test::CPrivateSecretService keyring(test::CPrivateSecretService::Keyring::With);
    if (keyring.Missing()) {
        GTEST_SKIP() << keyring.Problem();
    }
    ASSERT_TRUE(keyring.Running()) << keyring.Problem();
    CFeed& feed = Subscribe("Keyring", 2);
    const std::string tool = "DBUS_SESSION_BUS_ADDRESS='" + keyring.Address() +
                             "' " VANTREL_CLI " --data-dir '" + folder.Path().string() + "' ";
    test::CToolRun setUp = test::RunShell("printf '%s\\n' '" + account.apiPassword + "' | " + tool +
                                          "sync --server '" + account.api + "' --user " +
                                          account.user + " 2>/dev/null");
    ASSERT_EQ(setUp.exitCode, 0) << setUp.out;
    ASSERT_TRUE(client->SetRead({ServerItems()["Keyring item 1"].id}, true).Ok());

    test::CToolRun update = test::RunShell(tool + "update </dev/null 2>&1 >/dev/null");
    EXPECT_NE(update.out.find(Utf16ToUtf8(LoadString(IDS_SYNC_DONE))), std::string::npos)
        << update.out;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(catalogue));
    EXPECT_EQ(LocalItems(feed.url)["Keyring item 1"].readState, ReadState::Read);
}

// A feed added here while the server was out of reach waits over a restart
// (the catalogue read again from its file) and is subscribed to at the next
// sync, with its title and category; a feed subscribed to on the server
// meanwhile comes here. Both sides then hold both, once.
TEST_F(FeedSyncTest, SubscriptionsAddedOnEachSideMeetAfterAnOfflineRestart) {
    CFeed& theirs = Subscribe("Theirs", 2, "Phone");
    CFeed& mine = AddHere("Mine", 3, u"Desk");
    EXPECT_EQ(SyncOffline().status, SyncStatus::NetworkFailed);
    Restart();

    CSyncResult result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_EQ(result.subscriptions, 2);
    EXPECT_TRUE(result.catalogueChanged);
    auto server = ServerSubscriptions();
    ASSERT_EQ(server.size(), 2u);
    ASSERT_EQ(server.count(mine.url), 1u);
    EXPECT_EQ(server[mine.url].title, "Mine");
    EXPECT_EQ(server[mine.url].labels, std::vector<std::string>{"Desk"});
    ASSERT_NE(FeedNode(theirs.url), nullptr);
    EXPECT_EQ(FeedNode(theirs.url)->Parent()->text, u"Phone");
    EXPECT_EQ(LocalItems(theirs.url).size(), 2u);
    EXPECT_EQ(LocalItems(mine.url).size(), 3u);  // from the server, which read the feed

    CFeed& later = Subscribe("Later", 1, "Phone");
    CSyncResult again = Sync();
    ASSERT_EQ(again.status, SyncStatus::Ok) << again.errorText;
    EXPECT_EQ(again.sent, 0);
    EXPECT_EQ(ServerSubscriptions().size(), 3u);
    ASSERT_NE(FeedNode(later.url), nullptr);
    EXPECT_EQ(FeedNode(later.url)->Parent(), FeedNode(theirs.url)->Parent());
    EXPECT_EQ(catalogue.Categories().size(), 2u);
}

// Renaming, moving and deleting synced feeds and renaming a category here
// reach the server at the next sync; a feed dropped on the server stays
// here with its items and is not sent back.
TEST_F(FeedSyncTest, EditsHereReachTheServer) {
    CFeed& one = Subscribe("One", 1, "Old");
    CFeed& two = Subscribe("Two", 1, "Old");
    CFeed& three = Subscribe("Three", 1, "Other");
    CFeed& four = Subscribe("Four", 1, "Other");
    CFeed& five = Subscribe("Five", 2, "Other");
    ASSERT_EQ(Sync().status, SyncStatus::Ok);

    const_cast<CCatalogueNode*>(FeedNode(one.url))->text = u"One renamed";
    FeedNode(one.url)->Parent()->text = u"New";  // One and Two: the category renamed
    catalogue.DeleteNode(const_cast<CCatalogueNode*>(FeedNode(three.url)));
    catalogue.MoveFeedTo(const_cast<CCatalogueNode*>(FeedNode(four.url)),
                         catalogue.AppendCategory(u"Moved"));
    Restart();  // the edits wait in the catalogue's file as well
    CSyncResult result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_EQ(result.subscriptions, 4);
    auto server = ServerSubscriptions();
    EXPECT_EQ(server.count(three.url), 0u);
    EXPECT_EQ(server[one.url].title, "One renamed");
    EXPECT_EQ(server[one.url].labels, std::vector<std::string>{"New"});
    EXPECT_EQ(server[two.url].labels, std::vector<std::string>{"New"});
    EXPECT_EQ(server[four.url].labels, std::vector<std::string>{"Moved"});
    EXPECT_EQ(server[five.url].labels, std::vector<std::string>{"Other"});
    EXPECT_EQ(server[five.url].title, "Five");

    ASSERT_TRUE(client->Unsubscribe(server[five.url].id).Ok());
    for (int run = 0; run < 2; ++run) {
        CSyncResult after = Sync();
        ASSERT_EQ(after.status, SyncStatus::Ok) << after.errorText;
        EXPECT_EQ(after.sent, 0);
        EXPECT_EQ(ServerSubscriptions().count(five.url), 0u);
        ASSERT_NE(FeedNode(five.url), nullptr);
        EXPECT_EQ(LocalItems(five.url).size(), 2u);
    }
}

// Every item of a synced feed marked read here, while the server was out of
// reach: one mark-all-as-read, kept over a restart, which leaves unread an
// item the server took in after the last sync, and is sent before an item
// marked unread after it.
TEST_F(FeedSyncTest, MarkAllReadReachesTheServer) {
    CFeed& feed = Subscribe("All", 3);
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    {
        CItemStore store;
        ASSERT_TRUE(store.Open(FeedNode(feed.url)->entry->fileName, nullptr));
        ASSERT_TRUE(store.MarkAllRead(false));
        store.Close();
    }
    CSyncResult away = SyncOffline();
    EXPECT_EQ(away.status, SyncStatus::NetworkFailed);
    EXPECT_EQ(away.queued, 1);
    // Read again while still away: that item goes after the mark-all.
    MarkHere(feed.url, "All item 2", ReadState::Unread);
    EXPECT_EQ(SyncOffline().queued, 2);
    feed.Set({200, RssFeed("All", feed.web->Url("/"), 4), {}});
    ServerRefreshes();
    Restart();

    CSyncResult back = Sync();
    ASSERT_EQ(back.status, SyncStatus::Ok) << back.errorText;
    EXPECT_EQ(back.sent, 2);
    EXPECT_EQ(back.queued, 0);
    auto server = ServerItems();
    ASSERT_EQ(server.size(), 4u);
    EXPECT_TRUE(server["All item 1"].read);
    EXPECT_FALSE(server["All item 2"].read);
    EXPECT_TRUE(server["All item 3"].read);
    EXPECT_FALSE(server["All item 4"].read);
    auto here = LocalItems(feed.url);
    ASSERT_EQ(here.size(), 4u);
    EXPECT_EQ(here["All item 2"].readState, ReadState::Unread);
    EXPECT_EQ(here["All item 3"].readState, ReadState::Read);
    EXPECT_EQ(here["All item 4"].readState, ReadState::Unread);

    // One item read alone goes as itself.
    MarkHere(feed.url, "All item 4", ReadState::Read);
    CSyncResult one = Sync();
    EXPECT_EQ(one.sent, 1);
    EXPECT_TRUE(ServerItems()["All item 4"].read);
}

// `vantrel-cli update` leaves a synced feed to the sync: its own server sees
// no request, and its 301 rewrites nothing. (No secret service here: the
// update then only says it cannot sync.)
TEST_F(FeedSyncTest, ToolUpdateDoesNotDownloadASyncedFeed) {
    CFeed& feed = Subscribe("Synced", 2);
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    ASSERT_TRUE(SaveSyncAccount(Account()));
    ASSERT_TRUE(CFeedListFile().SaveFeedList(catalogue));
    feed.Set({301, "", {{"Location", feed.web->Url("/moved.xml")}}});
    feed.web->Serve("/moved.xml", RssFeed("Moved", feed.web->Url("/"), 5));
    const int asked = feed.web->RequestCount("/feed.xml");

    test::CToolRun update = test::RunShell(
        "env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR='" + folder.Path().string() + "' " +
        VANTREL_CLI " --data-dir '" + folder.Path().string() + "' update 2>/dev/null");
    EXPECT_EQ(update.exitCode, 0) << update.out;
    EXPECT_EQ(update.out,
              "{\"feeds\":[{\"title\":\"Synced\",\"ok\":true,\"state\":\"synced\"}]}\n");
    EXPECT_EQ(feed.web->RequestCount("/feed.xml"), asked);
    EXPECT_EQ(feed.web->RequestCount("/moved.xml"), 0);
    CCatalogue saved;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(saved));
    ASSERT_EQ(saved.Categories().size(), 1u);
    EXPECT_EQ(saved.Categories()[0]->Children()[0]->entry->url, Utf8ToUtf16(feed.url));
}

// sync.conf as written, and as a hand edit or another system may leave it.
TEST(SyncAccountFile, ReadsTheLinesItKnows) {
    struct Case {
        const char* bytes;
        const char* server;
        const char* user;
    };
    const Case cases[] = {
        {"server=https://h/api/greader.php\nuser=me\n", "https://h/api/greader.php", "me"},
        {"server=https://h\r\nuser=me\r\n", "https://h", "me"},          // CR LF
        {"user=me\nnote=x\nserver=https://h", "https://h", "me"},        // order, no end
        {"server=https://a\nserver=https://b\nuser=", "https://b", ""},  // the last one
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CSyncAccount account = ReadSyncAccount(c.bytes);
        EXPECT_EQ(account.server, c.server) << c.bytes;
        EXPECT_EQ(account.user, c.user) << c.bytes;
        EXPECT_EQ(ReadSyncAccount(WriteSyncAccount(account)).server, account.server);
    }
    EXPECT_FALSE(ReadSyncAccount("server=https://a\n").Configured());
}

// A server that gives a subscription no label at all (FreshRSS always gives
// one, so a stand-in): the feed goes to 未分类, the category the OPML import
// uses for feeds without one, and a second feed joins the same category.
TEST(FeedSyncStub, UnlabelledFeedsGoToUncategorised) {
    CTempFolder folder;
    test::CSilentHost host;
    SetHost(&host);
    ASSERT_TRUE(MountVolume(ItemVolumePath()));
    CCatalogue catalogue;
    ConnectFeedStores(catalogue);
    catalogue.onFeedDeleted = nullptr;
    catalogue.AppendCategory(LoadString(IDS_UNCATEGORISED));

    test::CStubServer stub;
    stub.Any([](const httplib::Request& req, httplib::Response& res) {
        std::string body;
        if (req.path.ends_with("/accounts/ClientLogin")) {
            body = "SID=s\nAuth=stub-auth\n";
        } else if (req.path.ends_with("/subscription/list")) {
            body = R"({"subscriptions":[
                {"id":"feed/1","title":"Bare one","url":"https://example.invalid/1.xml","categories":[]},
                {"id":"feed/2","title":"Bare two","url":"https://example.invalid/2.xml"}]})";
        } else if (req.path.find("/stream/contents/") != std::string::npos) {
            body = R"({"items":[]})";
        } else if (req.path.find("/stream/items/ids") != std::string::npos) {
            body = R"({"itemRefs":[]})";
        } else {
            res.status = 404;
            return;
        }
        res.set_content(body, "application/json");
    });
    stub.Start();

    CReaderClient client(stub.Base());
    CSyncResult result = RunSync(catalogue, client, {stub.Base(), "me"}, "secret");
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_EQ(result.subscriptions, 2);
    ASSERT_EQ(catalogue.Categories().size(), 1u);
    const CCatalogueNode& category = *catalogue.Categories()[0];
    ASSERT_EQ(category.Children().size(), 2u);
    EXPECT_EQ(category.Children()[0]->text, u"Bare one");
    EXPECT_EQ(category.Children()[1]->entry->url, u"https://example.invalid/2.xml");
    SetHost(nullptr);
}

// A stand-in server for the subscription edits: it lists the subscriptions
// a test gives it and writes down every edit it is sent, one line each
// ("edit ac=edit s=feed/1 t=Title", "rename-tag s=... dest=...",
// "quickadd URL"). Its item streams are empty.
class CEditServer {
public:
    CEditServer() {
        stub.Any([this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            std::string body = "OK";
            auto param = [&req](const char* name) {
                return req.has_param(name)
                           ? std::string(" ") + name + "=" + req.get_param_value(name)
                           : std::string();
            };
            if (req.path.ends_with("/accounts/ClientLogin")) {
                body = "SID=s\nAuth=stub-auth\n";
            } else if (req.path.ends_with("/token")) {
                body = "stub-write-token";
            } else if (req.path.ends_with("/subscription/list")) {
                body = R"({"subscriptions":[)";
                for (size_t i = 0; i < subscriptions.size(); ++i) {
                    const auto& [id, title, label] = subscriptions[i];
                    body += std::string(i ? "," : "") + R"({"id":")" + id + R"(","title":")" +
                            title + R"(","url":"https://example.invalid/)" + id +
                            R"(","categories":[{"id":"user/-/label/)" + label + R"(","label":")" +
                            label + R"("}]})";
                }
                body += "]}";
            } else if (req.path.find("/stream/contents/") != std::string::npos) {
                body = R"({"items":[]})";
            } else if (req.path.find("/stream/items/ids") != std::string::npos) {
                body = R"({"itemRefs":[]})";
            } else if (req.path.ends_with("/subscription/edit")) {
                edits.push_back("edit" + param("ac") + param("s") + param("t") + param("a") +
                                param("r"));
            } else if (req.path.ends_with("/rename-tag")) {
                edits.push_back("rename-tag" + param("s") + param("dest"));
            } else if (req.path.ends_with("/subscription/quickadd")) {
                edits.push_back("quickadd " + req.get_param_value("quickadd"));
                body = R"({"numResults":1,"query":")" + req.get_param_value("quickadd") +
                       R"(","streamId":"feed/9","streamName":"Server title"})";
            } else {
                res.status = 404;
                return;
            }
            res.set_content(body, "text/plain");
        });
        stub.Start();
    }
    std::string Base() const { return stub.Base(); }
    // The edits sent since the last call, sorted.
    std::vector<std::string> TakeEdits() {
        std::lock_guard lock(mutex);
        std::vector<std::string> taken;
        taken.swap(edits);
        std::sort(taken.begin(), taken.end());
        return taken;
    }
    void SetSubscriptions(std::vector<std::tuple<std::string, std::string, std::string>> list) {
        std::lock_guard lock(mutex);
        subscriptions = std::move(list);
    }

private:
    test::CStubServer stub;
    std::mutex mutex;
    std::vector<std::tuple<std::string, std::string, std::string>> subscriptions = {
        {"feed/1", "One", "L"}, {"feed/2", "Two", "L"}, {"feed/3", "Three", "M"}};
    std::vector<std::string> edits;
};

// The category or feed of that text.
CCatalogueNode* NodeNamed(const CCatalogue& catalogue, const std::u16string& text) {
    for (const auto& category : catalogue.Categories()) {
        if (category->text == text) {
            return category.get();
        }
        for (const auto& feed : category->Children()) {
            if (feed->text == text) {
                return feed.get();
            }
        }
    }
    return nullptr;
}

class FeedSyncStubTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetHost(&host);
        ASSERT_TRUE(MountVolume(ItemVolumePath()));
        ConnectFeedStores(catalogue);
        catalogue.onFeedDeleted = nullptr;
    }
    void TearDown() override { SetHost(nullptr); }

    CSyncResult Sync() {
        CReaderClient client(server.Base());
        return RunSync(catalogue, client, {server.Base(), "me"}, "secret");
    }
    CCatalogueNode* Node(const std::u16string& text) const { return NodeNamed(catalogue, text); }

    CTempFolder folder;
    test::CSilentHost host;
    CCatalogue catalogue;
    CEditServer server;
};

// What an edit here sends at the next sync. A category renamed here, all of
// a label's feeds with it, is one rename-tag; any other change of category
// moves feed by feed: part of a label's feeds, a name that is a label
// already (the server would merge two labels), or 未分类 (no label).
TEST_F(FeedSyncStubTest, EditsHereBecomeTheServersEdits) {
    struct Case {
        const char* name;
        std::function<void(CCatalogue&)> edit;
        std::vector<std::string> sent;  // sorted
        int changes;                    // CSyncResult::sent
    };
    const Case cases[] = {
        {"nothing changed", [](CCatalogue&) {}, {}, 0},
        {"category renamed",
         [](CCatalogue& tree) { NodeNamed(tree, u"L")->text = u"N"; },
         {"rename-tag s=user/-/label/L dest=user/-/label/N"},
         1},
        {"one feed of two moved to a new category",
         [](CCatalogue& tree) {
             tree.MoveFeedTo(NodeNamed(tree, u"One"), tree.AppendCategory(u"N"));
         },
         {"edit ac=edit s=feed/1 a=user/-/label/N r=user/-/label/L"},
         1},
        {"category renamed to another label's name",
         [](CCatalogue& tree) { NodeNamed(tree, u"L")->text = u"M"; },
         {"edit ac=edit s=feed/1 a=user/-/label/M r=user/-/label/L",
          "edit ac=edit s=feed/2 a=user/-/label/M r=user/-/label/L"},
         2},
        {"category renamed to the one without a label",
         [](CCatalogue& tree) { NodeNamed(tree, u"L")->text = LoadString(IDS_UNCATEGORISED); },
         {"edit ac=edit s=feed/1 r=user/-/label/L", "edit ac=edit s=feed/2 r=user/-/label/L"},
         2},
        {"feed renamed, another deleted",
         [](CCatalogue& tree) {
             NodeNamed(tree, u"One")->text = u"Une";
             tree.DeleteNode(NodeNamed(tree, u"Three"));
         },
         {"edit ac=edit s=feed/1 t=Une", "edit ac=unsubscribe s=feed/3"},
         2},
        {"category with its feeds deleted",
         [](CCatalogue& tree) { tree.DeleteNode(NodeNamed(tree, u"L")); },
         {"edit ac=unsubscribe s=feed/1", "edit ac=unsubscribe s=feed/2"},
         2},
        {"feed added here",
         [](CCatalogue& tree) {
             tree.AppendFeed(tree.AppendCategory(u"Desk"), u"Mine",
                             std::make_shared<CFeedEntry>(
                                 CFeedEntry{u"https://example.invalid/mine", u"77.xml"}));
         },
         {"edit ac=edit s=feed/9 a=user/-/label/Desk", "edit ac=edit s=feed/9 t=Mine",
          "quickadd https://example.invalid/mine"},
         1},  // one subscription: named and filed as part of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempFolder own;  // a data folder, ledger and catalogue of its own
        ASSERT_TRUE(MountVolume(ItemVolumePath()));
        catalogue.Clear();
        ASSERT_EQ(Sync().status, SyncStatus::Ok);
        ASSERT_EQ(server.TakeEdits(), std::vector<std::string>{});
        c.edit(catalogue);
        CSyncResult result = Sync();
        ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
        EXPECT_EQ(server.TakeEdits(), c.sent);
        EXPECT_EQ(result.sent, c.changes);
        // Sent once: both sides agree now.
        ASSERT_EQ(Sync().status, SyncStatus::Ok);
        EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{}) << "sent again";
    }
}

// Renames and moves made on the server (another device) come here at the
// next sync; a feed changed on both sides keeps the change made here, which
// is sent. Names that differ when the two first meet are no change.
TEST_F(FeedSyncStubTest, EditsOnTheServerComeHere) {
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    Node(u"Three")->text = u"Drei";
    server.SetSubscriptions(
        {{"feed/1", "Uno", "L"}, {"feed/2", "Two", "M"}, {"feed/3", "Tres", "N"}});
    CSyncResult result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_TRUE(result.catalogueChanged);
    ASSERT_NE(Node(u"Uno"), nullptr);
    EXPECT_EQ(Node(u"Uno")->Parent()->text, u"L");
    EXPECT_EQ(Node(u"Two")->Parent()->text, u"M");
    ASSERT_NE(Node(u"Drei"), nullptr) << "the rename made here wins";
    EXPECT_EQ(Node(u"Drei")->Parent()->text, u"N") << "the move made there comes";
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{"edit ac=edit s=feed/3 t=Drei"});

    // The server now holds the rename sent to it: both sides agree.
    server.SetSubscriptions(
        {{"feed/1", "Uno", "L"}, {"feed/2", "Two", "M"}, {"feed/3", "Drei", "N"}});
    result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_FALSE(result.catalogueChanged);
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{});
}

// A feed unsubscribed on the server (another device) stays here with its
// store, is no longer synced (the update downloads it again), and is not
// sent back to the server; subscribed there again, it is synced again.
TEST_F(FeedSyncStubTest, AFeedDroppedOnTheServerStaysHereUnsynced) {
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    const std::u16string store = Node(u"Three")->entry->fileName;
    const CSyncAccount account{server.Base(), "me"};
    EXPECT_EQ(SyncedFeedStores(account).count(store), 1u);

    server.SetSubscriptions({{"feed/1", "One", "L"}, {"feed/2", "Two", "L"}});
    for (int run = 0; run < 2; ++run) {
        CSyncResult result = Sync();
        ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
        EXPECT_EQ(result.subscriptions, 2);
        EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{});
        ASSERT_NE(Node(u"Three"), nullptr);
        EXPECT_EQ(SyncedFeedStores(account).count(store), 0u);
    }
    CFeedToUpdate feed{nullptr, u"Three", u"", store};
    EXPECT_FALSE(SyncedFeedTest(account)(feed));

    server.SetSubscriptions(
        {{"feed/1", "One", "L"}, {"feed/2", "Two", "L"}, {"feed/3", "Three", "M"}});
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{});
    EXPECT_TRUE(SyncedFeedTest(account)(feed));
    EXPECT_EQ(catalogue.Categories()[1]->Children().size(), 1u) << "matched, not doubled";
    // Another account's ledger says nothing about these feeds.
    EXPECT_TRUE(SyncedFeedStores({server.Base(), "someone else"}).empty());
}

// Every synced feed gone at once is a feed list lost (or replaced), not
// three deletions: nothing is unsubscribed, and the feeds come back, each
// with the item store it filled.
TEST_F(FeedSyncStubTest, AFeedListLostUnsubscribesNothing) {
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    std::map<std::u16string, std::u16string> stores;
    for (const char16_t* title : {u"One", u"Two", u"Three"}) {
        stores[title] = Node(title)->entry->fileName;
    }
    catalogue.Clear();
    CSyncResult result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{});
    EXPECT_TRUE(result.catalogueChanged);
    EXPECT_EQ(CountFeeds(catalogue, nullptr), 3);
    for (const auto& [title, store] : stores) {
        ASSERT_NE(Node(title), nullptr);
        EXPECT_EQ(Node(title)->entry->fileName, store);
    }

    // One feed deleted alone is a deletion.
    catalogue.DeleteNode(Node(u"Two"));
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{"edit ac=unsubscribe s=feed/2"});
}

// A ledger kept by a version that did not record the agreed titles and
// labels: the next sync takes the catalogue's as agreed (sending nothing,
// matching the feed it knows, doubling none), and edits count from there.
TEST_F(FeedSyncStubTest, AnOlderLedgerTakesTheCataloguesNames) {
    {
        CSqliteDb db;
        ASSERT_TRUE(ConnectVolume(db));
        ASSERT_EQ(db.Exec("CREATE TABLE syncMeta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                          "CREATE TABLE syncFeeds(streamId TEXT PRIMARY KEY,"
                          " storeName TEXT NOT NULL, url TEXT NOT NULL);"),
                  SQLITE_OK);
        CSqliteStatement meta(db, "INSERT INTO syncMeta(key, value) VALUES('account', ?)");
        meta.Bind(1, Utf8ToUtf16(server.Base() + "\nme"));
        ASSERT_EQ(meta.Step(), SQLITE_DONE);
        CSqliteStatement feed(db, "INSERT INTO syncFeeds VALUES('feed/1', '5.xml', ?)");
        feed.Bind(1, u"https://example.invalid/feed/1");
        ASSERT_EQ(feed.Step(), SQLITE_DONE);
    }
    catalogue.AppendFeed(
        catalogue.AppendCategory(u"Mine"), u"My one",
        std::make_shared<CFeedEntry>(CFeedEntry{u"https://example.invalid/feed/1", u"5.xml"}));

    CSyncResult result = Sync();
    ASSERT_EQ(result.status, SyncStatus::Ok) << result.errorText;
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{});
    EXPECT_EQ(NodeNamed(catalogue, u"One"), nullptr) << "doubled";
    EXPECT_EQ(NodeNamed(catalogue, u"Mine")->Children().size(), 1u);

    Node(u"My one")->text = u"Mine renamed";
    ASSERT_EQ(Sync().status, SyncStatus::Ok);
    EXPECT_EQ(server.TakeEdits(), std::vector<std::string>{"edit ac=edit s=feed/1 t=Mine renamed"});
}

// A mark-all-as-read the server refuses (the feed went from it meanwhile)
// leaves the queue: it neither stops this sync nor is sent again.
TEST(FeedSyncStub, ARefusedMarkAllLeavesTheQueue) {
    CTempFolder folder;
    test::CSilentHost host;
    SetHost(&host);
    ASSERT_TRUE(MountVolume(ItemVolumePath()));
    CCatalogue catalogue;
    ConnectFeedStores(catalogue);
    catalogue.onFeedDeleted = nullptr;

    std::atomic<int> markAlls{0};
    test::CStubServer stub;
    stub.Any([&markAlls](const httplib::Request& req, httplib::Response& res) {
        std::string body = "OK";
        if (req.path.ends_with("/accounts/ClientLogin")) {
            body = "SID=s\nAuth=stub-auth\n";
        } else if (req.path.ends_with("/token")) {
            body = "stub-write-token";
        } else if (req.path.ends_with("/subscription/list")) {
            body = R"({"subscriptions":[{"id":"feed/1","title":"F",
                "url":"https://example.invalid/f","categories":[]}]})";
        } else if (req.path.find("/stream/contents/") != std::string::npos) {
            body = R"({"items":[
                {"id":"tag:google.com,2005:reader/item/0000000000000002","title":"B",
                 "alternate":[{"href":"https://example.invalid/b"}],
                 "origin":{"streamId":"feed/1"},"timestampUsec":"1700000002000000"},
                {"id":"tag:google.com,2005:reader/item/0000000000000001","title":"A",
                 "alternate":[{"href":"https://example.invalid/a"}],
                 "origin":{"streamId":"feed/1"},"timestampUsec":"1700000001000000"}]})";
        } else if (req.path.find("/stream/items/ids") != std::string::npos) {
            body = req.get_param_value("s").find("starred") != std::string::npos
                       ? R"({"itemRefs":[]})"
                       : R"({"itemRefs":[{"id":"1"},{"id":"2"}]})";
        } else if (req.path.ends_with("/mark-all-as-read")) {
            ++markAlls;
            res.status = 500;
            return;
        } else {
            res.status = 404;
            return;
        }
        res.set_content(body, "text/plain");
    });
    stub.Start();
    auto sync = [&] {
        CReaderClient client(stub.Base());
        return RunSync(catalogue, client, {stub.Base(), "me"}, "secret");
    };

    ASSERT_EQ(sync().status, SyncStatus::Ok);
    ASSERT_EQ(catalogue.Categories().size(), 1u);
    const std::u16string store = catalogue.Categories()[0]->Children()[0]->entry->fileName;
    {
        CItemStore items;
        ASSERT_TRUE(items.Open(store, nullptr));
        ASSERT_TRUE(items.MarkAllRead(false));
        items.Close();
    }
    CSyncResult refused = sync();
    EXPECT_EQ(refused.status, SyncStatus::Ok) << refused.errorText;
    EXPECT_EQ(refused.queued, 0);
    EXPECT_EQ(markAlls.load(), 1);
    ASSERT_EQ(sync().status, SyncStatus::Ok);
    EXPECT_EQ(markAlls.load(), 1);
    SetHost(nullptr);
}

}  // namespace
}  // namespace vantrel
