/*
 * Checks the functions that turn the server's text answers into records. Each returns an empty
 * optional when the answer as a whole cannot be used and then explains why in the problem text
 * passed in. Single entries without an id are dropped while the rest of the list is kept. Item ids
 * come out in their long form whatever the server wrote, so that pages from different servers can
 * be compared.
 */
#include <gtest/gtest.h>

#include "sync/ReaderJson.h"

namespace vantrel {
namespace {

// The key has to stand at the start of a line and have a value, which is why "XAuth=", an Auth
// inside HTML and a bare "Auth=" are refused. Line ends may be CR LF, and the carriage return must
// not become part of the token.
TEST(ReaderJson, ClientLoginFindsAuthOnAnyLine) {
    std::string problem;
    EXPECT_EQ(ParseClientLogin("SID=a\nLSID=null\nAuth=tester/abc\n", problem), "tester/abc");
    EXPECT_EQ(ParseClientLogin("SID=a\r\nAuth=tok123\r\n", problem), "tok123");
    EXPECT_EQ(ParseClientLogin("Auth=last-line-without-newline", problem),
              "last-line-without-newline");
    for (const char* bad :
         {"", "SID=a\nLSID=b\n", "Auth=\n", "XAuth=tok\n", "<html>Auth=</html>"}) {
        // Cleared for each row, so that a message left by the row before cannot pass for this
        // one's.
        problem.clear();
        EXPECT_EQ(ParseClientLogin(bad, problem), std::nullopt) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
}

// The fields as FreshRSS writes them (times as strings and numbers, a
// summary and no content) and as other servers do (content, alternate link
// only, a numeric user in the state ids, a numeric continuation).
TEST(ReaderJson, ItemPageReadsEachServersSpelling) {
    std::string problem;
    // Four entries: two complete items that differ in how they spell the same fields, one object
    // without an id and one plain string.
    std::optional<CReaderItemPage> page = ParseItemPage(R"({
      "id": "user/-/state/com.google/reading-list", "updated": 1700000000,
      "items": [
        {"id": "tag:google.com,2005:reader/item/00062345A1B2C3D4",
         "crawlTimeMsec": "1700000000123", "timestampUsec": "1700000000123456",
         "published": 1699990000, "title": "First",
         "canonical": [{"href": "http://127.0.0.1/1"}],
         "alternate": [{"href": "http://127.0.0.1/alt"}],
         "categories": ["user/-/state/com.google/reading-list", "user/-/state/com.google/read",
                        "user/-/label/Tech"],
         "origin": {"streamId": "feed/3", "title": "Feed", "htmlUrl": "http://127.0.0.1/"},
         "summary": {"content": "<p>Summary</p>"}, "author": "Ann"},
        {"id": "1729800000000000", "crawlTimeMsec": 1700000001000, "published": "1699990001",
         "updated": 1699990002, "title": "Second",
         "alternate": [{"href": ""}, {"href": "http://127.0.0.1/2"}],
         "categories": ["user/1234/state/com.google/starred", "user/1234/label/A/B", 7, null],
         "content": {"content": "<p>Full</p>"}, "summary": {"content": "<p>Short</p>"}},
        {"title": "no id"},
        "not an object"
      ],
      "continuation": 1729800000000000})",
                                                        problem);
    // The optional is dereferenced from here on, so the test must not go on without a page.
    ASSERT_TRUE(page) << problem;
    ASSERT_EQ(page->items.size(), 2u);
    // The object without an id and the string are counted here instead of making the whole page
    // fail.
    EXPECT_EQ(page->skipped, 2);
    // Sent as a number, kept as text, like the continuations that servers send as strings.
    EXPECT_EQ(page->continuation, "1729800000000000");

    const CReaderItem& first = page->items[0];
    // The server wrote the hex digits in upper case.
    EXPECT_EQ(first.id, "tag:google.com,2005:reader/item/00062345a1b2c3d4");
    EXPECT_EQ(first.title, "First");
    EXPECT_EQ(first.link, "http://127.0.0.1/1");  // canonical before alternate
    EXPECT_EQ(first.content, "<p>Summary</p>");
    EXPECT_EQ(first.author, "Ann");
    EXPECT_EQ(first.feedId, "feed/3");
    EXPECT_EQ(first.feedTitle, "Feed");
    EXPECT_EQ(first.published, 1699990000);
    // The microsecond field wins over crawlTimeMsec, which would give 1700000000123000 and lose
    // the last three digits.
    EXPECT_EQ(first.receivedUsec, 1700000000123456);
    // Read and starred come from the state categories. The reading-list state, which this item
    // also has, sets neither of them and is no label.
    EXPECT_TRUE(first.read);
    EXPECT_FALSE(first.starred);
    EXPECT_EQ(first.labels, std::vector<std::string>{"Tech"});

    const CReaderItem& second = page->items[1];
    EXPECT_EQ(second.id, LongItemId(1729800000000000));
    EXPECT_EQ(second.link, "http://127.0.0.1/2");  // the first alternate with an address
    EXPECT_EQ(second.content, "<p>Full</p>");      // content before summary
    EXPECT_EQ(second.published, 1699990001);
    EXPECT_EQ(second.updated, 1699990002);
    // This item has no timestampUsec, so 1700000001000 milliseconds are multiplied by 1000.
    EXPECT_EQ(second.receivedUsec, 1700000001000000);  // from crawlTimeMsec
    EXPECT_FALSE(second.read);
    EXPECT_TRUE(second.starred);
    // The number and the null among the categories are passed over without losing the item or its
    // other categories.
    EXPECT_EQ(second.labels, std::vector<std::string>{"A/B"});
}

// An answer without its list is an error answer: reading it as an empty
// page would tell the sync that the server has no items (or none unread).
TEST(ReaderJson, AnswersWithoutTheirListAreRefused) {
    // Besides text that is no JSON there is valid JSON with the list missing, null or of the wrong
    // type, a list that breaks off, and one with a byte that is not valid UTF-8.
    const char* bodies[] = {
        "",
        "Unauthorized!",
        "<html></html>",
        "[]",
        "null",
        R"({"error": "too busy"})",
        R"({"items": {}})",
        R"({"itemRefs": null})",
        R"({"items": [)",
        "{\"items\": [\"\xff\"]}",
    };
    // Every body goes to both parsers. A body with "items" is wrong for the id page in any case,
    // because that one looks for "itemRefs".
    for (const char* body : bodies) {
        std::string problem;
        EXPECT_EQ(ParseItemPage(body, problem), std::nullopt) << body;
        EXPECT_FALSE(problem.empty()) << body;
        // Emptied in between, so that the second parser has to give a reason of its own.
        problem.clear();
        EXPECT_EQ(ParseIdPage(body, problem), std::nullopt) << body;
        EXPECT_FALSE(problem.empty()) << body;
    }
    std::string problem;
    // The counterpart: a list that is present but empty is a valid answer, and a missing
    // continuation is read as empty text.
    std::optional<CReaderItemPage> empty = ParseItemPage(R"({"items": []})", problem);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
    EXPECT_TRUE(empty->continuation.empty());
}

// Five references give four ids, as the empty object is dropped. Strings, negative numbers and
// JSON numbers all end in the long form, while the id with 24 hex digits is no 64-bit number and
// stays as it came.
TEST(ReaderJson, IdPageGivesCanonicalIds) {
    std::string problem;
    std::optional<CReaderIdPage> page = ParseIdPage(
        R"({"itemRefs": [{"id": "1729800000000000"}, {"id": "-1"}, {"id": 42}, {},
                         {"id": "tag:google.com,2005:reader/item/5d0cfa30d4a7a1f7c2000001"}],
            "continuation": "1729800000000000"})",
        problem);
    ASSERT_TRUE(page) << problem;
    EXPECT_EQ(page->ids, (std::vector<std::string>{
                             LongItemId(1729800000000000),
                             "tag:google.com,2005:reader/item/ffffffffffffffff",
                             LongItemId(42),
                             "tag:google.com,2005:reader/item/5d0cfa30d4a7a1f7c2000001",
                         }));
    // The same digits became a long id above, but a continuation is handed back to the server and
    // must stay exactly as received.
    EXPECT_EQ(page->continuation, "1729800000000000");
}

// A category's label is taken from its id if that is a label stream; only otherwise does the
// "label" field count. So "News" wins over "ignored", while the state id falls back to "Named
// only". The entry without an id is dropped.
TEST(ReaderJson, SubscriptionsTakeLabelsFromIdOrName) {
    std::string problem;
    std::optional<std::vector<CReaderSubscription>> list = ParseSubscriptions(R"({
      "subscriptions": [
        {"id": "feed/2", "title": "Two", "url": "http://127.0.0.1/2.xml",
         "htmlUrl": "http://127.0.0.1/", "iconUrl": "http://127.0.0.1/f.php?1",
         "categories": [{"id": "user/-/label/News", "label": "ignored"},
                        {"id": "user/-/state/com.google/x", "label": "Named only"}]},
        {"id": "feed/http://127.0.0.1/3.xml", "title": "Three"},
        {"title": "no id"}
      ]})",
                                                                              problem);
    ASSERT_TRUE(list) << problem;
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].id, "feed/2");
    EXPECT_EQ((*list)[0].url, "http://127.0.0.1/2.xml");
    EXPECT_EQ((*list)[0].htmlUrl, "http://127.0.0.1/");
    EXPECT_EQ((*list)[0].labels, (std::vector<std::string>{"News", "Named only"}));
    // This entry has no "url" field, so the address is what follows "feed/" in its id. That works
    // only for servers that put the address there; "feed/2" has to bring its own.
    EXPECT_EQ((*list)[1].url, "http://127.0.0.1/3.xml");  // from the id
    EXPECT_TRUE((*list)[1].labels.empty());
    // An object without "subscriptions" is refused, so it cannot be mistaken for an account with
    // no feeds.
    EXPECT_EQ(ParseSubscriptions(R"({"subs": []})", problem), std::nullopt);
}

// A state is listed with an empty label, so callers can tell it from a folder or tag of the
// user's. The entry that has only a type is dropped, since nothing could refer to it.
TEST(ReaderJson, TagsNameTheirLabels) {
    std::string problem;
    std::optional<std::vector<CReaderTag>> tags = ParseTags(
        R"({"tags": [{"id": "user/-/state/com.google/starred"},
                     {"id": "user/-/label/News", "type": "folder"}, {"type": "tag"}]})",
        problem);
    ASSERT_TRUE(tags) << problem;
    ASSERT_EQ(tags->size(), 2u);
    EXPECT_EQ((*tags)[0].label, "");
    EXPECT_EQ((*tags)[1].label, "News");
    EXPECT_EQ((*tags)[1].type, "folder");
}

TEST(ReaderJson, QuickAddTellsARefusalFromADamagedAnswer) {
    std::string problem;
    // Starts as true, so the first check shows that a success clears the flag and does not merely
    // leave it alone.
    bool refused = true;
    std::optional<CQuickAddResult> added = ParseQuickAdd(
        R"({"numResults": 1, "query": "http://127.0.0.1/f.xml", "streamId": "feed/7",
            "streamName": "Seven"})",
        problem, refused);
    ASSERT_TRUE(added) << problem;
    EXPECT_FALSE(refused);
    EXPECT_EQ(added->streamId, "feed/7");
    EXPECT_EQ(added->title, "Seven");

    // The server understood the request and said no: the result is empty, refused is set, and the
    // server's own words reach the problem text.
    EXPECT_EQ(ParseQuickAdd(R"({"numResults": 0, "error": "Feed not found"})", problem, refused),
              std::nullopt);
    EXPECT_TRUE(refused);
    EXPECT_NE(problem.find("Feed not found"), std::string::npos) << problem;

    // Not JSON, so it is a damaged answer and no refusal. The flag is still true from the call
    // before and has to be cleared.
    EXPECT_EQ(ParseQuickAdd("OK", problem, refused), std::nullopt);
    EXPECT_FALSE(refused);
}

}  // namespace
}  // namespace vantrel
