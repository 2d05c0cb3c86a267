// The sync (sync/FeedSync.h) and `vantrel-cli sync` against a real FreshRSS
// on 127.0.0.1. Each test has a FreshRSS user of its own (so it sees only
// the subscriptions it made), a data folder of its own, and serves its feeds
// from web servers of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <list>
#include <map>
#include <memory>
#include <set>

#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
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

namespace vantrel {
namespace {

using test::CFreshRss;
using test::CHttpTestServer;
using test::CTempFolder;
using test::RssFeed;

constexpr int kMaxPages = 20;

// A served feed and the subscription to it.
struct CFeed {
    std::unique_ptr<CHttpTestServer> web = std::make_unique<CHttpTestServer>();
    std::string url;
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
        feed.url = feed.web->Url("/feed.xml");
        feed.web->Serve("/feed.xml", RssFeed(name, feed.web->Url("/"), count));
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

}  // namespace
}  // namespace vantrel
