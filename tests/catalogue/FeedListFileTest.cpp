/*
 * Checks the feed list format in both directions, the loading and saving of its file, the list
 * supplied as default, and the names made for new feed stores. Le and Bom turn literals into file
 * bytes, and Describe flattens a loaded catalogue into one string, so most reader tests are bytes
 * in and text out. A record is an "A" line (address), a "B" line (file) and an "E" line (title)
 * that completes the feed in the category opened by the last "[" line. Tests that touch the disk
 * create a temporary folder first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "catalogue/FeedFileName.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

// UTF-16LE bytes of text, without a byte-order mark.
std::string Le(std::u16string_view text) {
    // Low byte first, whatever the byte order of the machine: u"新" (U+65B0) becomes B0 65.
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// The mark is two bytes, FF FE, which read as one little-endian unit U+FEFF.
std::string Bom(std::u16string_view text) {
    return "\xFF\xFE" + Le(text);
}

// The catalogue as "name{title|url|file}...;" per category.
std::string Describe(const CCatalogue& catalogue) {
    // A category without feeds still prints its name and ";", so empty and duplicate categories
    // stay visible: two named C give "C;C;".
    std::string out;
    for (const auto& category : catalogue.Categories()) {
        out += Utf16ToUtf8(category->text);
        for (const auto& feed : category->Children()) {
            out += "{" + Utf16ToUtf8(feed->text) + "|" + Utf16ToUtf8(feed->entry->url) + "|" +
                   Utf16ToUtf8(feed->entry->fileName) + "}";
        }
        out += ";";
    }
    return out;
}

std::shared_ptr<CFeedEntry> Entry(std::u16string url, std::u16string fileName) {
    return std::make_shared<CFeedEntry>(CFeedEntry{std::move(url), std::move(fileName)});
}

// The bytes are compared exactly and then read and written again, so a change in either the reader
// or the writer shows up here.
TEST(FeedListFile, WriterBytesAndRoundTrip) {
    CCatalogue catalogue;
    auto* news = catalogue.AppendCategory(u"新闻");
    catalogue.AppendFeed(news, u"BBC 中文", Entry(u"https://a.example/rss", u"-12.xml"));
    catalogue.AppendFeed(news, u"Two", Entry(u"", u"7.xml"));
    catalogue.AppendCategory(u"空");
    // The empty address of "Two" still gets its "A" line. It has to, because "B" and "E" lines
    // without an open "A" record are dropped on load.
    const std::string expected =
        Bom(u"[新闻\r\nAhttps://a.example/rss\r\nB-12.xml\r\nEBBC 中文\r\n"
            u"A\r\nB7.xml\r\nETwo\r\n[空\r\n");
    EXPECT_EQ(WriteFeedList(catalogue), expected);

    CCatalogue loaded;
    ReadFeedList(expected, loaded);
    EXPECT_EQ(Describe(loaded), "新闻{BBC 中文|https://a.example/rss|-12.xml}{Two||7.xml};空;");
    EXPECT_EQ(WriteFeedList(loaded), expected);

    // An empty catalogue is written as the mark alone, not as an empty file.
    EXPECT_EQ(WriteFeedList(CCatalogue()), "\xFF\xFE");
}

// Writer and reader have different limits: 259 units of a node's text are written, but a read
// takes only 258 after the tag. Line breaks inside a text are written as they are, so they split
// it on load.
TEST(FeedListFile, WriterCutsNodeTextsAndLineBreaksCutOnLoad) {
    CCatalogue catalogue;
    auto* category = catalogue.AppendCategory(std::u16string(300, u'c'));
    catalogue.AppendFeed(category, u"Line one\nEtail", Entry(u"u", u"1.xml"));
    catalogue.AppendCategory(u"A\r\nB");
    std::string bytes = WriteFeedList(catalogue);
    // Searches with Le, as the line stands in the middle of the file; the CR LF in the pattern
    // proves that the text ends after 259 units.
    EXPECT_NE(bytes.find(Le(u"[" + std::u16string(259, u'c') + u"\r\n")), std::string::npos);

    CCatalogue loaded;
    ReadFeedList(bytes, loaded);
    // A read holds the tag and 258 units, so the 259th "c" is read as a line
    // of its own (unknown tag). The title's rest "tail" is read as an "E"
    // line without an open record, the category's rest "B" as a "B" line
    // without one: all dropped.
    EXPECT_EQ(Describe(loaded), std::string(258, 'c') + "{Line one|u|1.xml};A;");
}

// The reader's line rules. Input is the text after the byte-order mark.
TEST(FeedListFile, ReaderLineRules) {
    // The longest value that a single read holds behind its tag. The two cases built on it show
    // the limit from both sides: 258 units load whole, and what follows them, "[Z", opens a new
    // category while the address stays in the open record.
    const std::u16string x258(258, u'x');
    const std::string x258u8(258, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"byte-order mark only", Bom(u""), ""},
        {"empty file", "", ""},
        {"CR LF", Bom(u"[C\r\nAu\r\nBf\r\nEt\r\n"), "C{t|u|f};"},
        {"CR CR LF", Bom(u"[C\r\r\nAu\r\r\nBf\r\r\nEt\r\r\n"), "C{t|u|f};"},
        {"lone LF, no final line end", Bom(u"[C\nAu\nBf\nEt"), "C{t|u|f};"},
        {"a lone CR does not end a line", Bom(u"[C\r[D\r\n"), "C;"},
        {"value cut at NUL", Bom(std::u16string(u"[C\0D\r\n", 6)), "C;"},
        {"empty title drops the feed", Bom(u"[C\r\nAu\r\nBf\r\nE\r\nAv\r\nBg\r\nEt\r\n"),
         "C{t|v|g};"},
        {"B and E without A", Bom(u"[C\r\nBf\r\nEt\r\n"), "C;"},
        {"feeds before the first category", Bom(u"Au\r\nBf\r\nEt\r\n[C\r\n"), "C;"},
        {"A without E is replaced", Bom(u"[C\r\nAu\r\nAv\r\nEt\r\n"), "C{t|v|};"},
        {"empty category line keeps the current one", Bom(u"[C\r\n[\r\nAu\r\nBf\r\nEt\r\n"),
         "C{t|u|f};"},
        {"unknown tags and blank lines", Bom(u"#x\r\n\r\n[C\r\n\n"), "C;"},
        {"duplicate categories stay apart", Bom(u"[C\r\n[C\r\n"), "C;C;"},
        {"no byte-order mark loses the first character", Le(u"[A\r\n[B\r\n"), "B;"},
        {"258-unit address loads whole", Bom(u"[C\r\nA" + x258 + u"\r\nBf\r\nEt\r\n"),
         "C{t|" + x258u8 + "|f};"},
        {"the rest of a longer line is a line of its own",
         Bom(u"[C\r\nA" + x258 + u"[Z\r\nBf\r\nEt\r\n"), "C;Z{t|" + x258u8 + "|f};"},
        {"odd trailing byte", Bom(u"[C\r\n") + "\x41", "C;"},
    };
    // Malformed input is not reported by the reader as these cases use it; it shows only in what
    // was dropped or split.
    for (const auto& c : cases) {
        CCatalogue catalogue;
        ReadFeedList(c.bytes, catalogue);
        EXPECT_EQ(Describe(catalogue), c.expected) << c.what;
    }
}

// Covers three states of the file: missing (load returns false), filled, and holding only the mark
// (load succeeds with an empty catalogue and no selection).
TEST(FeedListFile, LoadSelectsFirstNodeAndFindOrAppendTakesFirstDuplicate) {
    test::CTempFolder dir;
    CCatalogue missing;
    EXPECT_FALSE(CFeedListFile().LoadFeedList(missing));

    test::WriteFileBytes(FeedListPath(), Bom(u"[C\r\nAu\r\nBf\r\nEt\r\n[C\r\n"));
    CCatalogue catalogue;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(catalogue));
    ASSERT_EQ(catalogue.Categories().size(), 2u);
    EXPECT_EQ(catalogue.Selected(), catalogue.Categories()[0].get());
    // With two categories "C" the first is returned and none is added; "c" matches neither and
    // becomes the third.
    EXPECT_EQ(catalogue.FindOrAppendCategory(u"C"), catalogue.Categories()[0].get());
    EXPECT_EQ(catalogue.FindOrAppendCategory(u"c")->text, u"c");  // case-sensitive
    EXPECT_EQ(catalogue.Categories().size(), 3u);

    test::WriteFileBytes(FeedListPath(), Bom(u""));
    CCatalogue empty;
    ASSERT_TRUE(CFeedListFile().LoadFeedList(empty));
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Selected(), nullptr);
}

TEST(FeedListFile, FailedSaveLeavesOldFileWhole) {
    test::CTempFolder dir;
    CCatalogue catalogue;
    catalogue.AppendCategory(u"Old");
    ASSERT_TRUE(CFeedListFile().SaveFeedList(catalogue));
    const std::string old = test::ReadFileBytes(FeedListPath());
    EXPECT_EQ(old, Bom(u"[Old\r\n"));

    // A folder where the temporary file would go makes the save fail (this
    // works as root too, unlike a read-only folder).
    std::filesystem::path temp = FeedListPath();
    // Must be exactly the name the save uses for its temporary file, process number included. With
    // another name the save would succeed.
    temp += ".saving." + std::to_string(getpid());
    std::filesystem::create_directory(temp);
    // Changes only the catalogue in memory, so the file shows whether any part of the failed save
    // reached it.
    catalogue.AppendCategory(u"New");
    EXPECT_FALSE(CFeedListFile().SaveFeedList(catalogue));
    EXPECT_EQ(test::ReadFileBytes(FeedListPath()), old);
}

// Pins down the supplied list. The numbers depend on one another: 7 categories and 25 feeds of
// three lines each make 7 + 75 = 82 lines, so adding or removing a feed changes the line count,
// its category's count and one of the two name groups.
TEST(FeedListFile, DefaultFeedList) {
    const std::string bytes = test::ReadFileBytes(VANTREL_DEFAULT_FEEDLIST);
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // The casts to unsigned char matter where char is signed: a byte such as 0xB0 would
        // otherwise extend to a negative number and overwrite the high byte.
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    size_t lines = 0;
    // This list ends its lines with CR CR LF, which the reader takes as one line end. Stepping by
    // 3 continues behind the match.
    for (size_t at = text.find(u"\r\r\n"); at != std::u16string::npos;
         at = text.find(u"\r\r\n", at + 3)) {
        ++lines;
    }
    EXPECT_EQ(lines, 82u);
    EXPECT_TRUE(text.ends_with(u"\r\r\n"));

    CCatalogue catalogue;
    ReadFeedList(bytes, catalogue);
    std::vector<size_t> counts;
    std::set<std::string> small;
    int random = 0;
    // Seven to ten digits without a leading zero, with an optional minus sign. Shorter names such
    // as "1.xml" go to the other group.
    const std::regex randomName("-?[1-9][0-9]{6,9}\\.xml");
    for (const auto& category : catalogue.Categories()) {
        counts.push_back(category->Children().size());
        for (const auto& feed : category->Children()) {
            std::string name = Utf16ToUtf8(feed->entry->fileName);
            EXPECT_TRUE(Utf16ToUtf8(feed->entry->url).starts_with("https://")) << name;
            if (std::regex_match(name, randomName)) {
                ++random;
            } else {
                small.insert(name);
            }
        }
    }
    EXPECT_EQ(counts, (std::vector<size_t>{4, 3, 3, 12, 1, 1, 1}));
    // 20 random names and five small ones account for all 25 feeds. As a set would hide a repeated
    // small name, it is this sum that shows there is none.
    EXPECT_EQ(random, 20);
    EXPECT_EQ(small, (std::set<std::string>{"1.xml", "2.xml", "4.xml", "5.xml", "6.xml"}));
}

// Both ways of getting a name are called in turn and must give signed 32-bit numbers, with both
// signs occurring and no name twice.
TEST(FeedFileName, SignedRandomNumbers) {
    const std::regex format("-?[0-9]{1,10}\\.xml");
    std::set<std::u16string> seen;
    bool negative = false;
    bool positive = false;
    const CCatalogue catalogue;  // no item stores: a reserved name is the first candidate
    for (int i = 0; i < 200; ++i) {
        std::u16string name = i % 2 ? ReserveFeedFileName(catalogue) : RandomFeedFileName();
        std::string text = Utf16ToUtf8(name);
        ASSERT_TRUE(std::regex_match(text, format)) << text;
        // stoll stops at the dot, so "-12.xml" gives -12. It needs a 64-bit type, since ten digits
        // can exceed the 32-bit range that is checked next.
        long long value = std::stoll(text);
        EXPECT_GE(value, INT32_MIN);
        EXPECT_LE(value, INT32_MAX);
        (value < 0 ? negative : positive) = true;
        seen.insert(name);
    }
    EXPECT_TRUE(negative && positive);
    // If the numbers are spread evenly over 32 bits, 200 of them repeat by chance about once in
    // 200,000 runs.
    EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace vantrel
