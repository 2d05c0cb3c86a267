/*
 * Feeds OPML documents to COpmlReader and checks the categories, feeds, result codes and message
 * boxes that come out. All tests but the last share a fixture holding a temporary folder, a host
 * that records messages and one reader, so a document given as text goes to disk, through Read,
 * and back as a one-line tree that is compared with the expected string. The reader is reused
 * between reads, so the tests also rely on each read discarding the lists of the one before. The
 * later tests cover entity expansion, external entities and the feed directory shipped in
 * resources.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/Strings.h"
#include "catalogue/COpmlReader.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "platform/XmlDom.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

// The macro has to expand to a string literal, since it is joined to "/opml/" by literal
// concatenation.
const std::string kOpmlData = VANTREL_TEST_DATA "/opml/";

// Records the message boxes the reader would show.
class CRecordingHost : public CHost {
public:
    // Registers itself for the whole process, so two of these must not be alive at once: the
    // second would take over the messages, and the first one destroyed would unregister both.
    CRecordingHost() { SetHost(this); }
    ~CRecordingHost() override { SetHost(nullptr); }
    void ShowMessage(int textId, int captionId) override {
        // Pairs are kept in call order as text id, then caption id; a test that counts messages
        // clears the list first.
        messages.emplace_back(textId, captionId);
    }
    std::vector<std::pair<int, int>> messages;
};

// The tree the import dialog would show, as one line:
// "Category{title=url;title=url}Category{...}".
std::string ShownTree(const COpmlReader& reader) {
    std::u16string out;
    // A single cursor walks the dialog order while the loop walks the shown categories, so this
    // works only if the feeds come grouped by category in that same sequence. For feeds a
    // (category 1) and b (category 0) in file order, the dialog order is 1, 0, which prints b's
    // group before a's.
    const std::vector<size_t> order = reader.FeedsInDialogOrder();
    size_t next = 0;
    for (size_t c : reader.ShownCategories()) {
        out += reader.categories[c].name + u"{";
        // The cast makes both sides unsigned; a negative category would become a huge number,
        // match nothing and stop the cursor there.
        for (; next < order.size() && size_t(reader.feeds[order[next]].category) == c; ++next) {
            const OpmlFeed& feed = reader.feeds[order[next]];
            out += feed.title + u"=" + feed.url + u";";
        }
        out += u"}";
    }
    // Catches feeds the cursor could not place, which would otherwise just be absent from the
    // text. It is an EXPECT because an ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(next, order.size()) << "feeds outside the shown categories";
    return Utf16ToUtf8(out);
}

class OpmlReaderTest : public ::testing::Test {
protected:
    // Reads an OPML document given as text.
    COpmlReader::Result ReadText(const std::string& xml) {
        // Every call overwrites the same file, so only the latest text is on disk.
        auto file = dir.Path() / "test.opml";
        test::WriteFileBytes(file, xml);
        return reader.Read(file.u16string());
    }
    // Members are destroyed in reverse order: the reader goes first, while the host is still
    // registered, and the folder last.
    test::CTempFolder dir;
    CRecordingHost host;
    COpmlReader reader;
};

std::string Body(const std::string& inner) {
    return "<opml version=\"1.0\"><body>" + inner + "</body></opml>";
}

// Each row gives the content of body and the tree expected from it. An empty title or address
// shows as nothing beside the equals sign, so "T=;" is a feed titled T without an address and
// "=u2;" one without a title.
TEST_F(OpmlReaderTest, OutlineRules) {
    struct Case {
        const char* what;
        std::string body;
        std::string tree;
    } cases[] = {
        {"feed directly in body is uncategorised, listed first",
         R"(<outline text="A"><outline text="a" xmlUrl="u1"/></outline>
            <outline text="b" xmlUrl="u2"/>)",
         "未分类{b=u2;}A{a=u1;}"},
        {"category without text is ignored; its feeds go to the one before",
         R"(<outline text="A"><outline text="a" xmlUrl="u1"/></outline>
            <outline title="no text"><outline text="b" xmlUrl="u2"/></outline>)",
         "A{a=u1;b=u2;}"},
        {"category without text and none before: uncategorised",
         R"(<outline><outline text="b" xmlUrl="u2"/></outline>)", "未分类{b=u2;}"},
        {"title: text, else title, else empty",
         R"(<outline text="A"><outline title="T" xmlUrl="u1"/>
            <outline text="X" title="T" xmlUrl="u2"/><outline xmlUrl="u3"/></outline>)",
         "A{T=u1;X=u2;=u3;}"},
        {"nested feed goes to the category seen last, not the enclosing one",
         R"(<outline text="A"><outline text="B"/><outline text="f" xmlUrl="u1">
            <outline text="n" xmlUrl="u2"/></outline></outline>)",
         "B{f=u1;n=u2;}"},
        {"feed under another element is uncategorised even after a category",
         R"(<outline text="A"/><group><outline text="f" xmlUrl="u1"/></group>)", "未分类{f=u1;}"},
        {"\"Error\" counts as absent for title and address, not for a category name",
         R"(<outline text="Error"><outline text="Error" title="T" xmlUrl="Error"/>
            <outline text="Error" title="Error" xmlUrl="u2"/></outline>)",
         "Error{T=;=u2;}"},
        {"names are case-sensitive and unprefixed",
         R"(<outline text="A"><OUTLINE text="x" xmlUrl="u1"/><outline text="y" xmlurl="u2"/>
            <outline TEXT="z" title="T" xmlUrl="u3"/>
            <p:outline xmlns:p="urn:p" text="w" xmlUrl="u4"/>
            <outline xmlns:p="urn:p" text="v" p:xmlUrl="u5"/></outline>)",
         "y{T=u3;}"},
        {"categories without feeds are not shown",
         R"(<outline text="Empty"/><outline text="A"><outline text="a" xmlUrl="u"/></outline>)",
         "A{a=u;}"},
        {"references in attributes are expanded",
         R"(<outline text="A&amp;B"><outline text="&#20013;&#x6587;" xmlUrl="http://h/?a=1&amp;b=2"/>
            </outline>)",
         "A&B{中文=http://h/?a=1&b=2;}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed read ends the test, as the tree would mean nothing; a wrong tree is only
        // recorded and the next row still runs.
        ASSERT_EQ(ReadText(Body(c.body)), COpmlReader::Result::Ok);
        EXPECT_EQ(ShownTree(reader), c.tree);
    }
    // The list is not cleared between rows, so this covers all of them: a successful read shows no
    // message.
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(OpmlReaderTest, KeepsCountsAndLastCategory) {
    ASSERT_EQ(ReadText(Body(R"(<outline text="A"><outline text="a" xmlUrl="u"/></outline>
                                <outline text="B"/><outline text="b" xmlUrl="v"/>)")),
              COpmlReader::Result::Ok);
    // The uncategorised entry takes index 0 before anything is read from the file, so A is 1 and B
    // is 2.
    ASSERT_EQ(reader.categories.size(), 3u);
    EXPECT_EQ(reader.categories[0].name, LoadString(IDS_UNCATEGORISED));
    EXPECT_EQ(reader.categories[0].feedCount, 1);
    EXPECT_EQ(reader.categories[1].feedCount, 1);
    EXPECT_EQ(reader.categories[2].feedCount, 0);
    // The feed directly in body went to category 0, yet the last category is still B: such a feed
    // does not move it.
    EXPECT_EQ(reader.lastCategory, 2);
    ASSERT_EQ(reader.feeds.size(), 2u);
    EXPECT_EQ(reader.feeds[1].category, 0);
    // Reading again starts over.
    ASSERT_EQ(ReadText(Body("")), COpmlReader::Result::Ok);
    // Even an empty body leaves the uncategorised entry in place.
    EXPECT_EQ(reader.categories.size(), 1u);
    EXPECT_TRUE(reader.feeds.empty());
    EXPECT_EQ(reader.lastCategory, 0);
}

TEST_F(OpmlReaderTest, UnreadableFilesShowDataSourceErrorAndGiveEmptyLists) {
    auto missing = dir.Path() / "missing.opml";
    struct Case {
        std::u16string path;
        COpmlReader::Result result;
    } cases[] = {
        {missing.u16string(), COpmlReader::Result::CannotOpen},
        {dir.Text(), COpmlReader::Result::CannotOpen},  // a folder
        {Utf8ToUtf16(kOpmlData + "not_xml.opml"), COpmlReader::Result::NotWellFormed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.path));
        // Cleared per case so that the comparison below proves exactly one message for each failed
        // read.
        host.messages.clear();
        EXPECT_EQ(reader.Read(c.path), c.result);
        EXPECT_EQ(host.messages, (std::vector<std::pair<int, int>>{{40012, 40000}}));
        EXPECT_EQ(reader.categories.size(), 1u);
        EXPECT_TRUE(reader.feeds.empty());
    }
    // Empty input, a missing end tag and a second root element. In the last two the outline is
    // complete before the error, so an empty feed list shows that nothing read up to that point is
    // kept.
    for (const char* text : {"", "<opml><body><outline text=\"a\" xmlUrl=\"u\"/></body>",
                             "<opml><body><outline text=\"a\" xmlUrl=\"u\"/></body></opml><x/>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadText(text), COpmlReader::Result::NotWellFormed);
        EXPECT_TRUE(reader.feeds.empty());
    }
}

TEST_F(OpmlReaderTest, FilesFromTheWild) {
    struct Case {
        const char* file;
        std::string tree;
    } cases[] = {
        {"gb2312.opml",
         "科技{开源软件新闻=http://127.0.0.1/feeds/oss.xml;"
         "手机评测=http://127.0.0.1/feeds/phone.xml;}"},
        {"doctype.opml", "博客{日志=http://127.0.0.1/blog/rss.xml;}"},
        {"extra_attributes.opml",
         "Tech{Planet Example=http://127.0.0.1/planet/rss20.xml?a=1&b=2;"
         "Only a title=http://127.0.0.1/atom.xml;}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(reader.Read(Utf8ToUtf16(kOpmlData + c.file)), COpmlReader::Result::Ok);
        EXPECT_EQ(ShownTree(reader), c.tree);
        // The same bytes from memory read the same, encoding included.
        ASSERT_EQ(reader.ReadFromMemory(test::ReadFileBytes(kOpmlData + c.file)),
                  COpmlReader::Result::Ok);
        EXPECT_EQ(ShownTree(reader), c.tree);
    }
    // Starts the count afresh, so the single message expected below comes from the read from
    // memory.
    host.messages.clear();
    EXPECT_EQ(reader.ReadFromMemory(test::ReadFileBytes(kOpmlData + "billion_laughs.opml")),
              COpmlReader::Result::NotWellFormed);
    EXPECT_TRUE(reader.feeds.empty());
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(OpmlReaderTest, EntityBombsAreRefusedOrBounded) {
    // Exponential expansion is refused by the parser.
    EXPECT_EQ(reader.Read(Utf8ToUtf16(kOpmlData + "billion_laughs.opml")),
              COpmlReader::Result::NotWellFormed);
    EXPECT_TRUE(reader.feeds.empty());

    // One large entity referenced many times in attributes stays within the
    // document's budget instead of building hundreds of megabytes.
    std::string refs;
    // 2000 references to a 50000-character entity make 100 million characters per attribute; with
    // two attributes on each of three outlines, full expansion would be 600 million.
    for (int i = 0; i < 2000; ++i) {
        refs += "&big;";
    }
    std::string feeds;
    for (int i = 0; i < 3; ++i) {
        feeds += "<outline text=\"" + refs + "\" xmlUrl=\"" + refs + "\"/>";
    }
    ASSERT_EQ(ReadText("<!DOCTYPE opml [<!ENTITY big \"" + std::string(50000, 'x') +
                       "\">]><opml><body>" + feeds + "</body></opml>"),
              COpmlReader::Result::Ok);
    // Running out of budget shortens the text but neither fails the read nor drops a feed.
    ASSERT_EQ(reader.feeds.size(), 3u);
    size_t total = 0;
    for (const auto& feed : reader.feeds) {
        total += feed.title.size() + feed.url.size();
    }
    // Without this, a reader that expanded nothing at all would also pass the limit below.
    EXPECT_GT(reader.feeds[0].url.size(), 0u);
    EXPECT_LE(total, CXmlDomDocument::kEntityTextBudget);
}

TEST_F(OpmlReaderTest, ExternalEntitiesAreNeitherReadNorFetched) {
    // A listener on this machine shows whether the parser tried to connect.
    int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    // The port stays zero from the initialiser, so bind picks a free one and getsockname reports
    // it for the URL.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Once listening, the system completes connections by itself, so an attempt would be queued
    // without any call to accept.
    ASSERT_EQ(listen(server, 4), 0);
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    // Read, the file would add a feed of its own.
    auto secret = dir.Path() / "secret.txt";
    test::WriteFileBytes(secret, R"(<outline text="secret" xmlUrl="leaked"/>)");
    // Covers an external subset, a local and a remote general entity, and a parameter entity that
    // is referenced inside the subset itself.
    const std::string doctype = "<!DOCTYPE opml SYSTEM \"" + url + "/opml.dtd\" [\n" +
                                "<!ENTITY local SYSTEM \"file://" + secret.string() + "\">\n" +
                                "<!ENTITY remote SYSTEM \"" + url + "/feed\">\n" +
                                "<!ENTITY % dtd SYSTEM \"" + url + "/evil.dtd\">\n%dtd;\n]>";
    ASSERT_EQ(ReadText(doctype + Body(R"(<outline text="A">
                          <outline text="a" xmlUrl="u1">&local;</outline>
                          <outline text="b" xmlUrl="u2">&remote;</outline></outline>)")),
              COpmlReader::Result::Ok);
    // Had the local file been included, A would hold a third feed, "secret=leaked;", between a and
    // b.
    EXPECT_EQ(ShownTree(reader), "A{a=u1;b=u2;}");
    // In an attribute an external entity makes the file not well-formed.
    EXPECT_EQ(ReadText(doctype + R"(<opml><body><outline text="&local;" xmlUrl="u"/>)" +
                       "</body></opml>"),
              COpmlReader::Result::NotWellFormed);
    EXPECT_EQ(reader.Read(Utf8ToUtf16(kOpmlData + "external_entity.opml")),
              COpmlReader::Result::Ok);
    EXPECT_EQ(ShownTree(reader),
              "Leak{passwd=http://127.0.0.1/feed.xml;remote=http://127.0.0.1/other.xml;}");

    pollfd pending{server, POLLIN, 0};
    // Must come after all the reads. The zero timeout only looks at what is already queued, and a
    // result of 0 means no connection is waiting.
    EXPECT_EQ(poll(&pending, 1, 0), 0) << "the parser connected to " << url;
    close(server);
}

TEST(OpmlDirectory, BuiltInDirectoryHasItsEightCategories) {
    COpmlReader reader;
    ASSERT_EQ(reader.Read(Utf8ToUtf16(VANTREL_TEST_DATA "/../../resources/opml.opml")),
              COpmlReader::Result::Ok);
    std::vector<std::pair<std::u16string, int>> shown;
    for (size_t c : reader.ShownCategories()) {
        shown.emplace_back(reader.categories[c].name, reader.categories[c].feedCount);
    }
    // The counts add up to the 157 feeds checked below, so none is left outside these eight
    // categories.
    const std::vector<std::pair<std::u16string, int>> expected = {
        {u"新闻时事", 14}, {u"生活实用", 14}, {u"娱乐体育", 20}, {u"杂志时评", 29},
        {u"地方刊物", 16}, {u"读书学习", 23}, {u"法律财经", 10}, {u"科技数码", 31}};
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(reader.feeds.size(), 157u);
    const std::regex address(R"(http://[a-z.]+/news/rss\.php\?news_nc=\d+)");
    for (const auto& feed : reader.feeds) {
        EXPECT_FALSE(feed.title.empty());
        // The whole address has to match the pattern, not just a part of it.
        EXPECT_TRUE(std::regex_match(Utf16ToUtf8(feed.url), address)) << Utf16ToUtf8(feed.url);
    }
}

}  // namespace
}  // namespace vantrel
