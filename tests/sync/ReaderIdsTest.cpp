/*
 * Checks the functions that translate between the spellings of item and stream ids. Item ids are
 * read into a 64-bit number and written back in a long hex or a short decimal form, with the long
 * form as the one to compare by. Stream ids are taken apart into label or state names, or escaped
 * for use in a request path. Text that does not fit gives no value, except in CanonicalItemId,
 * which returns it unchanged.
 */
#include <gtest/gtest.h>

#include "sync/ReaderIds.h"

namespace vantrel {
namespace {

// An empty value means that the text must be refused. The number is unsigned, so negative ids are
// listed as their two's complement.
struct IdCase {
    const char* text;
    std::optional<uint64_t> value;
};

// Both spellings, the signed short form the old servers wrote, and the
// near misses that must not be taken for an id.
TEST(ReaderIds, ItemIdValueReadsBothFormsAndRefusesTheRest) {
    // A negative short id stands for itself plus 2^64, so "-1" and "18446744073709551615" are the
    // same item. The hex form takes 1 to 16 digits; 17 are refused even when the extra one is a
    // zero.
    const IdCase cases[] = {
        {"tag:google.com,2005:reader/item/0000000000000001", 1},
        {"tag:google.com,2005:reader/item/00062345a1b2c3d4", 0x00062345a1b2c3d4ULL},
        {"tag:google.com,2005:reader/item/FFFFFFFFFFFFFFFF", 0xFFFFFFFFFFFFFFFFULL},
        {"tag:google.com,2005:reader/item/abc", 0xabc},  // short hex: some servers drop zeros
        {"1729800000000000", 1729800000000000ULL},
        {"0", 0},
        {"18446744073709551615", 0xFFFFFFFFFFFFFFFFULL},
        {"-1", 0xFFFFFFFFFFFFFFFFULL},
        {"-9223372036854775808", 0x8000000000000000ULL},
        {"-6044291005219096579", 0xAC1E5D5AD2D3B7FDULL},
        {"18446744073709551616", std::nullopt},  // 2^64
        {"-9223372036854775809", std::nullopt},  // below the signed range
        {"tag:google.com,2005:reader/item/00000000000000001", std::nullopt},  // 17 digits
        {"tag:google.com,2005:reader/item/", std::nullopt},
        {"tag:google.com,2005:reader/item/12g4", std::nullopt},
        {"tag:google.com,2005:reader/item/5d0cfa30d4a7a1f7c2000001", std::nullopt},  // 24 hex
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {"12 ", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const IdCase& c : cases) {
        EXPECT_EQ(ItemIdValue(c.text), c.value) << c.text;
    }
}

TEST(ReaderIds, LongAndShortFormsConvertBothWays) {
    // The edges: 0 and 1 need zero padding in hex, 0x7FFF... is the last value with a positive
    // short form, and 0x8000... the first with a negative one.
    for (uint64_t value :
         {uint64_t{0}, uint64_t{1}, uint64_t{1729800000123456}, uint64_t{0x7FFFFFFFFFFFFFFF},
          uint64_t{0x8000000000000000}, uint64_t{0xFFFFFFFFFFFFFFFF}}) {
        std::string longId = LongItemId(value);
        std::string shortId = ShortItemId(value);
        EXPECT_EQ(longId.size(), kLongItemIdPrefix.size() + 16) << longId;
        EXPECT_EQ(ItemIdValue(longId), value) << longId;
        EXPECT_EQ(ItemIdValue(shortId), value) << shortId;
        EXPECT_EQ(CanonicalItemId(shortId), longId);
        EXPECT_EQ(CanonicalItemId(longId), longId);
    }
    // Fixed texts are needed besides the round trips, which would also pass if writing and reading
    // were wrong in the same way.
    EXPECT_EQ(LongItemId(0xAC1E5D5AD2D3B7FDULL),
              "tag:google.com,2005:reader/item/ac1e5d5ad2d3b7fd");
    EXPECT_EQ(ShortItemId(0xAC1E5D5AD2D3B7FDULL), "-6044291005219096579");
    // Upper-case digits from a server compare equal to ours.
    EXPECT_EQ(CanonicalItemId("tag:google.com,2005:reader/item/00062345A1B2C3D4"),
              "tag:google.com,2005:reader/item/00062345a1b2c3d4");
    // An id that is no 64-bit number passes through as it came.
    EXPECT_EQ(CanonicalItemId("tag:google.com,2005:reader/item/5d0cfa30d4a7a1f7c2000001"),
              "tag:google.com,2005:reader/item/5d0cfa30d4a7a1f7c2000001");
}

// The user part may be anything but empty, and the match starts at the beginning of the text, so a
// feed whose address contains "user/-/label/x" is no label. What follows "/label/" is taken whole,
// slashes included.
TEST(ReaderIds, LabelsAndStatesOfAnyUser) {
    EXPECT_EQ(LabelOfStream("user/-/label/News"), "News");
    EXPECT_EQ(LabelOfStream("user/1234/label/A/B"), "A/B");
    EXPECT_EQ(LabelOfStream("user/-/label/"), std::nullopt);
    EXPECT_EQ(LabelOfStream("user//label/x"), std::nullopt);
    EXPECT_EQ(LabelOfStream("user/-/labelx/y"), std::nullopt);
    EXPECT_EQ(LabelOfStream("feed/user/-/label/x"), std::nullopt);
    EXPECT_EQ(LabelOfStream("user/-/state/com.google/read"), std::nullopt);
    EXPECT_EQ(StateOfStream("user/-/state/com.google/read"), "read");
    EXPECT_EQ(StateOfStream("user/01723/state/com.google/starred"), "starred");
    EXPECT_EQ(StateOfStream("user/-/state/com.google/"), std::nullopt);
    EXPECT_EQ(StateOfStream("user/-/state/org.other/read"), std::nullopt);
    EXPECT_EQ(StateOfStream("user/-/label/read"), std::nullopt);
    // The space stays as it is: escaping is left to StreamPath.
    EXPECT_EQ(LabelStream("Tech news"), "user/-/label/Tech news");
}

// Slashes that divide the stream id are kept, while those inside a feed address or a label name
// become %2F, so the name stays one part of the path. Bytes outside ASCII are escaped one by one:
// the last case has two characters of three bytes each and gives six escapes.
TEST(ReaderIds, StreamPathKeepsAFeedAddressInOnePart) {
    EXPECT_EQ(StreamPath("feed/12"), "feed/12");
    EXPECT_EQ(StreamPath("feed/http://host:8080/a/b?x=1&y=2"),
              "feed/http%3A%2F%2Fhost%3A8080%2Fa%2Fb%3Fx%3D1%26y%3D2");
    EXPECT_EQ(StreamPath("user/-/state/com.google/reading-list"),
              "user/-/state/com.google/reading-list");
    EXPECT_EQ(StreamPath("user/-/label/Tech & Science/2024"),
              "user/-/label/Tech%20%26%20Science%2F2024");
    EXPECT_EQ(StreamPath("user/-/label/\xE6\x96\xB0\xE9\x97\xBB"),
              "user/-/label/%E6%96%B0%E9%97%BB");
}

}  // namespace
}  // namespace vantrel
