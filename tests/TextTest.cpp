/*
 * Checks the UTF-8 and UTF-16 conversions in both directions, on valid and malformed text, then
 * atomic file writing inside a temporary folder.
 */
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

TEST(Text, RoundTripsChineseAndAstralCharacters) {
    const std::string utf8 = "新闻 RSS \xF0\x9F\x98\x80";
    std::u16string u16 = Utf8ToUtf16(utf8);
    // U+1F600 does not fit in 16 bits: its four UTF-8 bytes become the surrogate pair D83D DE00.
    EXPECT_EQ(u16, u"新闻 RSS \U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u16), utf8);
}

TEST(Text, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},            // cut off
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", u"\uFFFD"},    // encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
    }
    // A lone high surrogate has no UTF-8 form; the expected bytes are U+FFFD encoded.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");
}

TEST(Paths, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    test::CTempFolder dir;
    auto file = dir.Path() / "config.conf";
    ASSERT_TRUE(WriteFileAtomic(file, "old"));
    ASSERT_TRUE(WriteFileAtomic(file, "new text"));
    EXPECT_EQ(test::ReadFileBytes(file), "new text");
    // One entry means neither write left a second file beside config.conf.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    // A folder in the way makes the write fail and keeps nothing half done.
    EXPECT_FALSE(WriteFileAtomic(dir.Path() / "missing" / "x", "y"));
    EXPECT_TRUE(FileExists(file.u16string()));
    // The folder exists, but it does not count as a file.
    EXPECT_FALSE(FileExists(dir.Path().u16string()));
}

}  // namespace
}  // namespace vantrel
