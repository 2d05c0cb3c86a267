// The window's place in window.conf: what reads, what is refused as damaged,
// and that a save reads back.
#include <gtest/gtest.h>

#include <string>

#include "base/CWindowState.h"
#include "tests/TestUtil.h"

namespace vantrel {
namespace {

std::string Fields(const CWindowState& s) {
    return WriteWindowState(s);
}

TEST(WindowState, ReadsWholeLinesAndRefusesDamagedOnes) {
    struct Case {
        const char* file;
        const char* expected;  // the state read, or nullptr when refused
    } cases[] = {
        {"420,680,0\n", "420,680,0\n"},
        {"800,900,1,-5,12", "800,900,1,-5,12\n"},
        {" 480 , 800 ,1 \r\nrubbish", "480,800,1\n"},  // only the first line counts
        {"100,30000,0", "100,30000,0\n"},
        {"99,680,0", nullptr},  // smaller than any usable window (the 100 x 30 of old)
        {"420,30001,0", nullptr},
        {"420,680,2", nullptr},
        {"420,680", nullptr},
        {"420,680,0,5", nullptr},  // a position needs both coordinates
        {"420,680,0,5,40000", nullptr},
        {"420,680,0,", nullptr},
        {"420,,0", nullptr},
        {"4x0,680,0", nullptr},
        {"99999999999999999999,680,0", nullptr},
        {"", nullptr},
        {"\xE4\xB8\xAD,680,0", nullptr},
    };
    for (const Case& c : cases) {
        CWindowState state{1, 2, true, true, 3, 4};
        const bool read = ReadWindowState(c.file, state);
        EXPECT_EQ(read, c.expected != nullptr) << c.file;
        EXPECT_EQ(Fields(state), c.expected ? c.expected : "1,2,1,3,4\n") << c.file;
    }
}

TEST(WindowState, SavedStateLoadsAndAMissingFileLeavesTheDefault) {
    test::CTempFolder dir;
    CWindowState state;
    EXPECT_FALSE(LoadWindowState(state));
    EXPECT_EQ(state.width, 0);

    const CWindowState saved{640, 480, true, true, -20, 30};
    ASSERT_TRUE(SaveWindowState(saved));
    EXPECT_EQ(test::ReadFileBytes(WindowStatePath()), "640,480,1,-20,30\n");
    ASSERT_TRUE(LoadWindowState(state));
    EXPECT_EQ(Fields(state), Fields(saved));

    test::WriteFileBytes(WindowStatePath(), "garbage");
    CWindowState untouched;
    EXPECT_FALSE(LoadWindowState(untouched));
    EXPECT_EQ(untouched.width, 0);
}

}  // namespace
}  // namespace vantrel
