// The client against a stand-in server (tests/sync/StubServer.h), for what
// the real server cannot be made to do on demand. What FreshRSS does is
// tested against FreshRSS itself (FreshRssTest.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "sync/CReaderClient.h"
#include "tests/HttpTestServer.h"
#include "tests/sync/StubServer.h"

namespace vantrel {
namespace {

using test::CStubServer;

// The name and slash at the front are seven characters; ErrorTextsNeverHoldASecret relies on that
// when it cuts them off to search for the rest alone.
constexpr const char* kAuth = "tester/5f4dcc3b5aa765d61d8327deb882cf99";

// Sets the status by hand and lets set_content fill both body and Content-Type, so a handler can
// pair any status with any body. Plain text is the default; JSON and HTML answers name their type.
void Answer(httplib::Response& response, int status, const std::string& body,
            const std::string& type = "text/plain; charset=UTF-8") {
    response.status = status;
    response.set_content(body, type.c_str());
}

// A server whose write token changes when the test says so, and which
// refuses a change carrying any other token.
struct CTokenServer {
    CStubServer stub;
    std::mutex mutex;
    // 55 characters: ten of name and 45 of padding. The second token used by the test has the same
    // length, so only the content tells them apart.
    std::string token = "token-one-" + std::string(45, 'Z');
    bool refuseEveryToken = false;
    bool refuseTokenRequests = false;
    // The counters are atomic because the handlers raise them on the server's side while the test
    // reads them from its own thread.
    std::atomic<int> tokenCalls{0};
    std::atomic<int> editCalls{0};

    CTokenServer() {
        stub.Post("/accounts/ClientLogin", [](const httplib::Request&, httplib::Response& res) {
            Answer(res, 200, std::string("SID=s\nLSID=null\nAuth=") + kAuth + "\n");
        });
        stub.Get("/reader/api/0/token",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     // Counted before the check, so a refused token request counts too. The test
                     // needs this to see the one request that is made after the sign-in has
                     // stopped working.
                     ++tokenCalls;
                     std::lock_guard lock(mutex);
                     if (refuseTokenRequests || req.get_header_value("Authorization") !=
                                                    std::string("GoogleLogin auth=") + kAuth) {
                         Answer(res, 401, "Unauthorized!");
                         return;
                     }
                     // The newline is not part of the token: the edit-tag handler compares with
                     // the bare text, so a client that sent the line back unstripped would be
                     // refused.
                     Answer(res, 200, token + "\n");
                 });
        stub.Post("/reader/api/0/edit-tag",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      ++editCalls;
                      std::lock_guard lock(mutex);
                      // The comparison is exact, and a request without T reads as an empty value,
                      // so leaving the token out is refused like an outdated one.
                      if (refuseEveryToken || req.get_param_value("T") != token) {
                          // This header marks the refusal as one of the write token. The 401 of
                          // the token request above carries no such header, as there the sign-in
                          // itself is refused.
                          res.set_header("Google-Bad-Token", "true");
                          Answer(res, 401, "Unauthorized!");
                          return;
                      }
                      Answer(res, 200, "OK");
                  });
        // Started last, so that the handlers are in place before the first request can arrive.
        stub.Start();
    }
    // Takes the same lock as the handlers, which may read the token on another thread. A client
    // that already holds the old token learns of the change only through a 401.
    void SetToken(std::string next) {
        std::lock_guard lock(mutex);
        token = std::move(next);
    }
};

// A 401 on a change fetches the write token again once and resends; a
// token just fetched is not fetched again, and a refused token request ends
// it: no loop, whatever the server keeps saying.
TEST(ReaderClientStub, WriteTokenIsFetchedAgainOnceAfterA401) {
    // The counters run on through the whole test and are never reset, so each expected number
    // below is the previous one plus what the latest call may cost.
    CTokenServer server;
    CReaderClient client(server.stub.Base());
    ASSERT_TRUE(client.Login("tester", "pw").Ok());

    // The client has no write token yet, so this call costs one token request and then one edit.
    // The value of the reply counts the ids that were accepted.
    CReaderReply<size_t> first = client.SetRead({"1"}, true);
    EXPECT_TRUE(first.Ok()) << first.errorText;
    EXPECT_EQ(first.value, 1u);
    EXPECT_EQ(server.tokenCalls, 1);
    EXPECT_EQ(server.editCalls, 1);

    // The token is kept between calls.
    EXPECT_TRUE(client.SetStarred({"2"}, true).Ok());
    EXPECT_EQ(server.tokenCalls, 1);
    EXPECT_EQ(server.editCalls, 2);

    // Expired: refused once, fetched again, sent again.
    server.SetToken("token-two-" + std::string(45, 'Z'));
    // Edit 3 goes out with the old token and gets a 401, token request 2 brings the new one, and
    // edit 4 succeeds. That is why the edits rise by two and the token requests by one.
    CReaderReply<size_t> renewed = client.SetRead({"3"}, true);
    EXPECT_TRUE(renewed.Ok()) << renewed.errorText;
    EXPECT_EQ(server.tokenCalls, 2);
    EXPECT_EQ(server.editCalls, 4);

    // Refused with any token: one new token, one resend, then Unauthorized.
    server.refuseEveryToken = true;
    CReaderReply<size_t> refused = client.SetRead({"4"}, true);
    EXPECT_EQ(refused.status, ReaderStatus::Unauthorized);
    EXPECT_EQ(refused.httpStatus, 401);
    // Neither of the two sends was accepted, so no id counts as changed.
    EXPECT_EQ(refused.value, 0u);
    EXPECT_EQ(server.tokenCalls, 3);
    EXPECT_EQ(server.editCalls, 6);

    // The token just fetched was refused: no second fetch.
    CReaderClient fresh(server.stub.Base());
    ASSERT_TRUE(fresh.Login("tester", "pw").Ok());
    EXPECT_EQ(fresh.SetRead({"5"}, true).status, ReaderStatus::Unauthorized);
    EXPECT_EQ(server.tokenCalls, 4);
    EXPECT_EQ(server.editCalls, 7);

    // The sign-in itself no longer good: the token request's 401 ends it.
    server.refuseTokenRequests = true;
    // The first client still holds a token, so edit 8 is sent and refused before token request 5
    // is tried. That request fails as well, and without a new token there is nothing to resend.
    CReaderReply<size_t> signedOut = client.SetRead({"6"}, true);
    EXPECT_EQ(signedOut.status, ReaderStatus::Unauthorized);
    EXPECT_EQ(server.tokenCalls, 5);
    EXPECT_EQ(server.editCalls, 8);
}

// Long id lists go in batches; after a failed batch the reply says how far
// it got and nothing more is sent.
TEST(ReaderClientStub, EditTagSendsBatchesAndStopsAtAFailure) {
    CStubServer stub;
    std::mutex mutex;
    std::vector<std::vector<std::string>> batches;
    // The number of the batch that is to fail, counted from 1. With -1 no batch matches, so all
    // succeed.
    int failAt = -1;
    stub.Get("/reader/api/0/token",
             [](const httplib::Request&, httplib::Response& res) { Answer(res, 200, "T1\n"); });
    stub.Post("/reader/api/0/edit-tag", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        std::vector<std::string> ids;
        // Each id travels as its own "i" parameter. Parameters with the same name keep their
        // order, so the list can be compared by position further down.
        for (size_t i = 0; i < req.get_param_value_count("i"); ++i) {
            ids.push_back(req.get_param_value("i", i));
        }
        // Stored before the failure is decided: the size is then this batch's own number, and a
        // refused batch is recorded as well. The test counts on both.
        batches.push_back(ids);
        bool fail = static_cast<int>(batches.size()) == failAt;
        // Starring only adds a tag: it must be named in "a", and no "r" for removal may come with
        // it.
        EXPECT_EQ(req.get_param_value("a"), "user/-/state/com.google/starred");
        EXPECT_FALSE(req.has_param("r"));
        Answer(res, fail ? 500 : 200, fail ? "Internal error" : "OK");
    });
    stub.Start();
    // The stub takes forms up to 8 KB (cpp-httplib's limit): batches of 100
    // long ids stay under it.
    CReaderClient::COptions options;
    // A long id has 48 characters, or 58 once its two colons, comma and two slashes are escaped.
    // With "i=" and a separator that makes 61, so 100 ids need about 6,100 bytes.
    options.editBatch = 100;
    CReaderClient client(stub.Base(), options);
    client.SetAuthToken(kAuth);

    std::vector<std::string> ids;
    for (uint64_t i = 1; i <= 250; ++i) {
        // Odd numbers go in as short ids and even ones as long ids, so every batch mixes both
        // spellings.
        ids.push_back(i % 2 ? ShortItemId(i) : LongItemId(i));
    }
    CReaderReply<size_t> all = client.SetStarred(ids, true);
    // Has to stop the test on failure, because the lines below index into batches that would then
    // be missing.
    ASSERT_TRUE(all.Ok()) << all.errorText;
    EXPECT_EQ(all.value, 250u);
    // 250 ids in batches of 100 give 100, 100 and 50; the last one is simply shorter.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 100u);
    EXPECT_EQ(batches[1].size(), 100u);
    EXPECT_EQ(batches[2].size(), 50u);
    // Number 1 was handed over in its short form, so this shows a conversion. Number 250, checked
    // next, was long already and must come through unchanged.
    EXPECT_EQ(batches[0][0], LongItemId(1));  // every id in its long form
    EXPECT_EQ(batches[2][49], LongItemId(250));

    batches.clear();
    failAt = 2;
    CReaderReply<size_t> broken = client.SetStarred(ids, true);
    EXPECT_EQ(broken.status, ReaderStatus::ServerError);
    EXPECT_EQ(broken.httpStatus, 500);
    // Only the first batch was accepted. The failed second one adds nothing to the value, although
    // its ids did reach the server.
    EXPECT_EQ(broken.value, 100u);
    // The refused batch is in the list too, so two entries mean that the third batch was not sent.
    EXPECT_EQ(batches.size(), 2u);
    EXPECT_NE(broken.errorText.find("500"), std::string::npos) << broken.errorText;
    EXPECT_NE(broken.errorText.find("Internal error"), std::string::npos) << broken.errorText;

    // Nothing to send: no request.
    batches.clear();
    EXPECT_TRUE(client.SetRead({}, true).Ok());
    // Here there is an id, but both tags are empty, so the edit would change nothing.
    EXPECT_TRUE(client.EditTag({"1"}, "", "").Ok());
    EXPECT_TRUE(batches.empty());
}

// A server that quotes the request back in its error answers (they exist,
// and a proxy or a debugging setup can do it) must not carry a secret into
// an error text: every text the client builds has them taken out.
TEST(ReaderClientStub, ErrorTextsNeverHoldASecret) {
    // The at sign, space, slash and plus are all written differently once escaped, so the password
    // has two spellings to look for: the plain one and the one in a form body.
    const std::string password = "p@ss w0rd/secret+1";
    const std::string writeToken = "write-token-0123456789abcdefZZZZ";
    CStubServer stub;
    // Makes a handler that quotes the whole request in its answer. The inner lambda copies status
    // and type, because it is called long after echo has returned.
    auto echo = [](int status, const char* type) {
        return [status, type](const httplib::Request& req, httplib::Response& res) {
            std::string said = "you sent auth=[" + req.get_header_value("Authorization") +
                               "] body=[" + req.body + "] query=[";
            // The body above is quoted raw, while these parameters are already decoded, so a
            // secret can come back in its escaped and its plain spelling in the same answer.
            for (const auto& [name, value] : req.params) {
                said += name + "=" + value + ";";
            }
            Answer(res, status, said + "]", type);
        };
    };
    stub.Post("/accounts/ClientLogin", echo(400, "text/plain"));
    // This one succeeds on purpose: only a client that was given the write token goes on to send
    // it with a change, where the server can quote it back.
    stub.Get("/reader/api/0/token", [&](const httplib::Request&, httplib::Response& res) {
        Answer(res, 200, writeToken);
    });
    stub.Get("/reader/api/0/user-info", echo(401, "text/plain"));
    stub.Get("/reader/api/0/subscription/list", echo(500, "application/json"));
    // Calls without a handler of their own, such as the tag list and the changes, are answered
    // here.
    stub.Any(echo(400, "text/plain"));
    stub.Start();

    CReaderClient client(stub.Base());
    std::vector<std::string> texts;
    CReaderResult login = client.Login("tester", password);
    EXPECT_EQ(login.status, ReaderStatus::ServerError);
    texts.push_back(login.errorText);

    // The login above failed and left no sign-in, so it is set by hand. Without it the later
    // requests would carry no Authorization value that could be quoted back.
    client.SetAuthToken(kAuth);
    texts.push_back(client.UserInfo().errorText);
    texts.push_back(client.Subscriptions().errorText);
    texts.push_back(client.Tags().errorText);
    texts.push_back(client.Subscribe("http://127.0.0.1/f.xml", "T", "L").errorText);
    texts.push_back(client.Unsubscribe("feed/1").errorText);
    texts.push_back(client.RenameSubscription("feed/1", "x").errorText);
    texts.push_back(client.MoveSubscription("feed/1", "a", "b").errorText);
    texts.push_back(client.QuickAdd("http://127.0.0.1/f.xml").errorText);
    texts.push_back(client.RenameLabel("a", "b").errorText);
    texts.push_back(client.StreamContents({}).errorText);
    texts.push_back(client.ItemIds({}).errorText);
    texts.push_back(client.ItemContents({"1"}).errorText);
    texts.push_back(client.SetRead({"1"}, true).errorText);
    texts.push_back(client.MarkAllAsRead(kReadingList).errorText);

    // The part after "tester/" is searched for by itself, so a text that hides the name but leaves
    // the rest standing fails as well.
    const std::string hash = std::string(kAuth).substr(7);
    for (const std::string& text : texts) {
        // An empty text would pass every search for a secret below without showing anything.
        EXPECT_FALSE(text.empty());
        // The quote reached the text (so the test shows the scrubbing)...
        EXPECT_NE(text.find("[hidden]"), std::string::npos) << text;
        // ...and no secret in any spelling came with it.
        for (const std::string& secret :
             {password, PercentEncode(password), std::string(kAuth), hash, writeToken}) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in: " << text;
        }
    }
}

// Sign-in depends on status and body together: a 200 counts only if it holds an Auth line, 401 and
// 403 both mean refused, and the other error statuses are the server's fault. The client may be
// signed in only after Ok, and an error text must be there in all other cases.
TEST(ReaderClientStub, LoginAnswers) {
    struct Case {
        int status;
        const char* body;
        ReaderStatus expected;
    };
    const Case cases[] = {
        {200, "SID=a\nLSID=null\nAuth=tester/abc\n", ReaderStatus::Ok},
        {401, "Unauthorized!", ReaderStatus::Unauthorized},
        {403, "Error=BadAuthentication\n", ReaderStatus::Unauthorized},  // the old servers' way
        {200, "<html>Welcome</html>", ReaderStatus::BadAnswer},
        {400, "Bad Request!", ReaderStatus::ServerError},
        {503, "", ReaderStatus::ServerError},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that the request count checked at the end starts from
        // zero.
        CStubServer stub;
        stub.Post("/accounts/ClientLogin",
                  [&](const httplib::Request& req, httplib::Response& res) {
                      EXPECT_EQ(req.get_param_value("Email"), "tester");
                      // The password holds the form's own separators. Sent unescaped,
                      // "Passwd=a&b=c d" would arrive as Passwd "a" and a second parameter "b".
                      EXPECT_EQ(req.get_param_value("Passwd"), "a&b=c d");
                      Answer(res, c.status, c.body);
                  });
        stub.Start();
        // Kept, it would put two slashes in front of "accounts" and the request would miss the
        // handler.
        CReaderClient client(stub.Base() + "/");  // a trailing slash is dropped
        CReaderResult login = client.Login("tester", "a&b=c d");
        EXPECT_EQ(login.status, c.expected) << c.status << " " << c.body << ": " << login.errorText;
        EXPECT_EQ(client.SignedIn(), c.expected == ReaderStatus::Ok);
        EXPECT_EQ(login.errorText.empty(), c.expected == ReaderStatus::Ok);
        // One attempt only, also after a 503: the login is not repeated by itself.
        EXPECT_EQ(stub.Requests(), 1);
    }
}

// How each kind of failure is reported, for a read (user-info).
TEST(ReaderClientStub, FailuresGetTheirStatus) {
    CStubServer stub;
    std::atomic<int> elsewhere{0};
    stub.Get("/reader/api/0/user-info", [&](const httplib::Request& req, httplib::Response& res) {
        EXPECT_EQ(req.get_header_value("Authorization"), std::string("GoogleLogin auth=") + kAuth);
        EXPECT_EQ(req.get_param_value("output"), "json");
        Answer(res, 200, R"({"userId": "1", "userName": "tester"})", "application/json");
    });
    stub.Get("/reader/api/0/tag/list", [&](const httplib::Request&, httplib::Response& res) {
        // The target carries the "/api" that belongs to the server's base address, while handlers
        // are registered without it. A client that followed the redirect would therefore reach the
        // handler below and raise the counter.
        res.set_redirect("/api/elsewhere", 302);
    });
    stub.Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
        ++elsewhere;
        Answer(res, 200, R"({"tags": []})", "application/json");
    });
    stub.Get("/reader/api/0/subscription/list",
             [](const httplib::Request&, httplib::Response& res) {
                 // Status 200, but the JSON breaks off in the middle of the list. It has to be
                 // reported as a bad answer and not as a shorter list.
                 Answer(res, 200, R"({"subscriptions": [ {"id": "feed/1")", "application/json");
             });
    stub.Get("/reader/api/0/stream/items/ids", [](const httplib::Request&, httplib::Response& res) {
        Answer(res, 502, "<html><body>Bad gateway</body></html>", "text/html");
    });
    stub.Get("/reader/api/0/stream/contents/user/-/state/com.google/reading-list",
             [](const httplib::Request&, httplib::Response& res) {
                 // Far longer than the 100 ms after which the stop flag is raised, so the call is
                 // still waiting when that happens.
                 std::this_thread::sleep_for(std::chrono::seconds(1));
                 Answer(res, 200, R"({"items": []})", "application/json");
             });
    stub.Start();

    CReaderClient client(stub.Base());
    client.SetAuthToken(kAuth);
    CReaderReply<CReaderUser> user = client.UserInfo();
    EXPECT_TRUE(user.Ok()) << user.errorText;
    EXPECT_EQ(user.value.userName, "tester");

    // A redirect is reported, never followed (the sign-in header stays home).
    CReaderReply<std::vector<CReaderTag>> tags = client.Tags();
    EXPECT_EQ(tags.status, ReaderStatus::ServerError);
    EXPECT_NE(tags.errorText.find("/api/elsewhere"), std::string::npos) << tags.errorText;
    EXPECT_EQ(elsewhere, 0);

    CReaderReply<std::vector<CReaderSubscription>> cut = client.Subscriptions();
    EXPECT_EQ(cut.status, ReaderStatus::BadAnswer);
    EXPECT_NE(cut.errorText.find("not JSON"), std::string::npos) << cut.errorText;

    CReaderReply<CReaderIdPage> html = client.ItemIds({});
    EXPECT_EQ(html.status, ReaderStatus::ServerError);
    EXPECT_EQ(html.httpStatus, 502);
    // The page's markup must not end up in the message shown for the error.
    EXPECT_EQ(html.errorText.find("<html>"), std::string::npos) << html.errorText;

    // A raised stop flag ends a call that waits for its answer.
    std::atomic<bool> stop{false};
    // The client gets only a pointer to the flag, so the flag is declared first and outlives it.
    CReaderClient::COptions options;
    options.stop = &stop;
    CReaderClient stoppable(stub.Base(), options);
    stoppable.SetAuthToken(kAuth);
    // The flag needs a thread of its own, because the call below blocks this one until it ends.
    std::thread raiser([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
    });
    // The empty query asks for the reading list, which is the path served slowly above.
    CReaderReply<CReaderItemPage> stopped = stoppable.StreamContents({});
    // Joined before anything else: a std::thread destroyed while still joinable ends the whole
    // program.
    raiser.join();
    EXPECT_EQ(stopped.status, ReaderStatus::Stopped) << stopped.errorText;

    CReaderClient nobody("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/api");
    nobody.SetAuthToken(kAuth);
    CReaderReply<CReaderUser> unreachable = nobody.UserInfo();
    EXPECT_EQ(unreachable.status, ReaderStatus::NetworkFailed);
    // No HTTP answer was received at all, so there is no status to pass on; the error text is the
    // only explanation.
    EXPECT_EQ(unreachable.httpStatus, 0);
    EXPECT_FALSE(unreachable.errorText.empty());
}

// Stream reads put every part of the query where the server looks for it.
TEST(ReaderClientStub, StreamQueriesCarryTheirParameters) {
    CStubServer stub;
    std::mutex mutex;
    httplib::Params seenContents;
    httplib::Params seenIds;
    std::string seenPath;
    // One handler takes every request and keeps id lists apart from contents, so both calls can be
    // checked afterwards.
    stub.Any([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        if (req.path.find("/stream/items/ids") != std::string::npos) {
            seenIds = req.params;
            Answer(res, 200, R"({"itemRefs": [{"id": "5"}]})", "application/json");
        } else {
            // The raw target is used because path is already decoded and would hide the escaping.
            // Cutting at the first question mark is right only if the one inside the feed address
            // was sent as %3F.
            seenPath = req.target.substr(0, req.target.find('?'));
            seenContents = req.params;
            Answer(res, 200, R"({"items": [], "continuation": "c2"})", "application/json");
        }
    });
    stub.Start();
    CReaderClient client(stub.Base());
    client.SetAuthToken(kAuth);

    CStreamQuery query;
    // The address has a port, slashes and a query of its own; unescaped, its "?x=1" would begin
    // the query of the request.
    query.streamId = "feed/http://127.0.0.1:9/a.xml?x=1";
    query.count = 2;
    query.excludeTarget = std::string(kReadState);
    query.includeTarget = std::string(kStarredState);
    query.oldestTime = 1700000000;
    query.newestTime = 1800000000;
    query.oldestFirst = true;
    query.continuation = "c1";
    CReaderReply<CReaderItemPage> page = client.StreamContents(query);
    ASSERT_TRUE(page.Ok()) << page.errorText;
    EXPECT_EQ(page.value.continuation, "c2");
    EXPECT_EQ(seenPath,
              "/api/reader/api/0/stream/contents/feed/http%3A%2F%2F127.0.0.1%3A9%2Fa.xml%3Fx%3D1");
    // Returns a marker for a missing parameter, so that one left out can be told from one sent
    // with an empty value.
    auto value = [](const httplib::Params& params, const std::string& key) {
        auto found = params.find(key);
        return found == params.end() ? std::string("(none)") : found->second;
    };
    EXPECT_EQ(value(seenContents, "output"), "json");
    EXPECT_EQ(value(seenContents, "n"), "2");
    EXPECT_EQ(value(seenContents, "xt"), "user/-/state/com.google/read");
    EXPECT_EQ(value(seenContents, "it"), "user/-/state/com.google/starred");
    EXPECT_EQ(value(seenContents, "ot"), "1700000000");
    EXPECT_EQ(value(seenContents, "nt"), "1800000000");
    EXPECT_EQ(value(seenContents, "r"), "o");
    EXPECT_EQ(value(seenContents, "c"), "c1");

    CStreamQuery ids;
    // For id lists the stream goes into the query as "s" and not into the path. The ampersand must
    // be escaped there, or the value would end after "A ".
    ids.streamId = "user/-/label/A & B";
    ids.count = 0;  // at least 1 is asked for
    CReaderReply<CReaderIdPage> idPage = client.ItemIds(ids);
    ASSERT_TRUE(idPage.Ok()) << idPage.errorText;
    // The server answered with the short "5"; the client hands it on in its long form.
    EXPECT_EQ(idPage.value.ids, std::vector<std::string>{LongItemId(5)});
    EXPECT_EQ(value(seenIds, "s"), "user/-/label/A & B");
    EXPECT_EQ(value(seenIds, "n"), "1");
    // Fields that were not set are left out of the request altogether, not sent empty.
    EXPECT_EQ(value(seenIds, "xt"), "(none)");
    EXPECT_EQ(value(seenIds, "r"), "(none)");
}

}  // namespace
}  // namespace vantrel
