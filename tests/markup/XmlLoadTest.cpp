/*
 * Writes byte strings to numbered files in a temporary folder, loads them into a document and
 * checks both the decoded text and the note each load leaves in the error text. The note gives the
 * bytes read and the UTF-16 units they became; a structural error follows it after a comma. Bytes
 * that are valid UTF-8 are read as such whatever they declare, others by their declared encoding,
 * or as GB18030 when that is missing or unknown. The last test runs the command-line tool on such
 * files and compares its JSON and exit code.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "markup/CXmlDoc.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "tests/ToolRun.h"

namespace vantrel {
namespace {

// "新闻" in GB18030 (as in GBK and GB2312) and in Big5 ("新聞").
const std::string kNewsGb = "\xD0\xC2\xCE\xC5";
const std::string kNewsBig5 = "\xB7\x73\xBB\x44";

// The start of the error text after a load, and the whole of it when the document is well formed.
std::u16string Note(size_t bytes, size_t chars) {
    return Ascii(std::to_string(bytes) + " bytes to " + std::to_string(chars) + " wide chars");
}

class XmlLoad : public ::testing::Test {
protected:
    // Numbers the files, so one test can load several without overwriting an earlier one.
    std::u16string Write(const std::string& bytes) {
        auto path = dir.Path() / ("feed" + std::to_string(++files) + ".xml");
        test::WriteFileBytes(path, bytes);
        return Utf8ToUtf16(path.string());
    }
    // The title's text after loading bytes.
    std::u16string LoadTitle(const std::string& bytes, bool* wellFormed = nullptr) {
        bool ok = doc.LoadFromFile(Write(bytes));
        if (wellFormed) {
            *wellFormed = ok;
        }
        // From a cleared cursor SeekChild first moves to the top element, so only a title directly
        // under the root is found.
        doc.SetCursor(0, 0, 0);
        return doc.SeekChild(u"title") ? doc.ElementText(doc.CurrentChild()) : u"(none)";
    }
    test::CTempFolder dir{test::CTempFolder::Use::Plain};
    CXmlDoc doc;
    int files = 0;
};

TEST_F(XmlLoad, Utf8WithItsNote) {
    const std::string bytes = "<rss><title>新闻 &amp; x</title></rss>\n";
    bool ok = false;
    EXPECT_EQ(LoadTitle(bytes, &ok), u"新闻 & x");
    EXPECT_TRUE(ok);
    // The counts are taken before entities are decoded: 41 bytes become 37 units, as each of the
    // two Chinese characters takes three bytes but one unit, while &amp; stays five.
    EXPECT_EQ(doc.ErrorText(), Note(bytes.size(), Utf8ToUtf16(bytes).size()));
}

TEST_F(XmlLoad, LegacyChineseEncodings) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"GB18030 declared gb2312",
         "<?xml version=\"1.0\" encoding=\"gb2312\"?><rss><title>" + kNewsGb + "</title></rss>"},
        {"GB18030 declared GBK",
         "<?xml version='1.0' encoding = 'GBK' ?><rss><title>" + kNewsGb + "</title></rss>"},
        {"GB18030 without declaration", "<rss><title>" + kNewsGb + "</title></rss>"},
        {"declared encoding unknown",
         "<?xml version=\"1.0\" encoding=\"x-no-such\"?><rss><title>" + kNewsGb + "</title></rss>"},
        {"valid UTF-8 kept despite its declaration",
         "<?xml version=\"1.0\" encoding=\"gb2312\"?><rss><title>新闻</title></rss>"},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF<rss><title>新闻</title></rss>"},
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Utf16ToUtf8(LoadTitle(c.bytes, &ok)), "新闻") << c.what;
        EXPECT_TRUE(ok) << c.what;
        // A comma would mean that a structural error follows the note.
        EXPECT_EQ(doc.ErrorText().find(u","), std::u16string::npos) << c.what;
    }
    // Another encoding iconv knows, as declared.
    EXPECT_EQ(Utf16ToUtf8(LoadTitle("<?xml version=\"1.0\" encoding=\"big5\"?><rss><title>" +
                                    kNewsBig5 + "</title></rss>")),
              "新聞");
    // The byte-order mark stays as the text's first code unit.
    LoadTitle("\xEF\xBB\xBF<rss/>");
    EXPECT_EQ(doc.Text(), u"\uFEFF<rss/>");
    EXPECT_EQ(doc.ErrorText(), Note(9, 7));
}

TEST_F(XmlLoad, ChunkBoundariesInsideCharacters) {
    // Long enough for several read chunks, with multi-byte characters
    // across every boundary.
    std::string utf8 = "<r>";
    std::string gb = "<r>x";  // odd offset: the two-byte pairs straddle even boundaries
    std::u16string expected;
    // Each UTF-8 character here starts at a multiple of 3, so a boundary at any power of two falls
    // inside one.
    for (int i = 0; i < 150000; ++i) {
        utf8 += "新";
        gb += kNewsGb;
        expected += u"新";
    }
    utf8 += "</r>";
    gb += "</r>";
    ASSERT_TRUE(doc.LoadFromFile(Write(utf8)));
    EXPECT_EQ(doc.ElementText(1), expected);
    ASSERT_TRUE(doc.LoadFromFile(Write(gb)));
    EXPECT_EQ(doc.ElementText(1).size(), 1 + 2 * expected.size());
    EXPECT_EQ(doc.ElementText(1).substr(0, 3), u"x新闻");
    // 600,008 bytes to 300,008 units: the x, the two tags and 300,000 two-byte characters.
    EXPECT_EQ(doc.ErrorText(), Note(gb.size(), 1 + 3 + 4 + 2 * expected.size()));
}

TEST_F(XmlLoad, FailuresKeepTheirNote) {
    // Not well formed as UTF-8: read again (here the same text) and reported.
    EXPECT_FALSE(doc.LoadFromFile(Write("<a><b></b>")));
    EXPECT_EQ(doc.ErrorText(), u"10 bytes to 10 wide chars, Element 'a' at offset 0 not ended");

    // 116 ASCII bytes and two two-byte characters (the second reading).
    std::string noRoot = "<!-- " + kNewsGb + " " + std::string(106, '-') + " -->";
    // Guards the literal counts expected below, which depend on the padding.
    ASSERT_EQ(noRoot.size(), 120u);
    EXPECT_FALSE(doc.LoadFromFile(Write(noRoot)));
    EXPECT_EQ(doc.ErrorText(), u"120 bytes to 118 wide chars, No root element");

    EXPECT_FALSE(doc.LoadFromFile(Write("")));
    EXPECT_EQ(doc.ErrorText(), u"0 bytes to 0 wide chars, Empty document");

    // A file that cannot be opened leaves the document as it was.
    ASSERT_TRUE(doc.SetText(u"<kept/>"));
    // False is also the answer for a badly formed file, so the kept text below is what shows that
    // no load took place.
    EXPECT_FALSE(doc.LoadFromFile(Utf8ToUtf16((dir.Path() / "missing.xml").string())));
    EXPECT_FALSE(doc.LoadFromFile(dir.Text()));  // a folder
    EXPECT_EQ(doc.Text(), u"<kept/>");
    EXPECT_TRUE(doc.CheckStructure());
}

// vantrel-cli xml FILE prints the load result as JSON.
TEST_F(XmlLoad, CompanionTool) {
    // Standard error is merged into out, so the exact comparisons also fail on a stray message.
    auto run = [](const std::u16string& file, std::string& out) {
        std::string command = std::string(VANTREL_CLI) + " xml '" + Utf16ToUtf8(file) + "' 2>&1";
        test::CToolRun run = test::RunShell(command);
        out = run.out;
        return run.exitCode;
    };
    std::string out;
    EXPECT_EQ(run(Write("<rss><item>新</item></rss>"), out), 0);
    EXPECT_EQ(out,
              "{\"wellFormed\":true,\"elements\":2,\"error\":\"27 bytes to 25 wide chars\"}\n");
    // A badly formed file still exits with 0, its fault being told in the JSON; 2 is the answer
    // for a missing file.
    EXPECT_EQ(run(Write("<a><b>"), out), 0);
    EXPECT_EQ(out,
              "{\"wellFormed\":false,\"elements\":2,\"error\":\"6 bytes to 6 wide chars, "
              "Element 'b' at offset 3 not ended\"}\n");
    EXPECT_EQ(run(dir.Text() + u"/missing.xml", out), 2);
}

}  // namespace
}  // namespace vantrel
