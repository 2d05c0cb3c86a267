// update.conf: what a hand edit may hold reads safely, and what is saved
// reads back the same.
#include <gtest/gtest.h>

#include "base/CUpdateOptions.h"
#include "tests/TestUtil.h"

namespace vantrel::test {
namespace {

// Ranges, spacing and unknown keys are tried on the reader alone; the file functions are then
// tried with one set of options that differ from the defaults.
TEST(UpdateOptionsTest, ReadsWhatItCanAndKeepsDefaultsForTheRest) {
    struct Case {
        const char* text;
        int maxFeedMb;
        int feedTimeLimitS;
        int autoUpdateMinutes;
        bool updateAtStart;
    };
    // A value that is refused costs only its own field: 45 minutes gives 0, and "8x" is not read
    // as 8 but leaves 32.
    const Case cases[] = {
        {"", 32, 120, 0, false},
        {"max-feed-mb=8\nfeed-time-limit-s=30\nauto-update-minutes=60\nupdate-at-start=1\n", 8, 30,
         60, true},
        {" max-feed-mb = 8 \r\nfeed-time-limit-s=30\r\n", 8, 30, 0, false},  // spaces, CR LF
        {"max-feed-mb=0\nfeed-time-limit-s=99999\nauto-update-minutes=45\nupdate-at-start=2\n", 32,
         120, 0, false},  // out of range or not offered
        {"max-feed-mb=8x\nfeed-time-limit-s=\nauto-update-minutes\nunknown=1\n=3\n", 32, 120, 0,
         false},
    };
    for (const Case& c : cases) {
        // Names the text in failure messages, since the checks below print only numbers.
        SCOPED_TRACE(c.text);
        CUpdateOptions read = ReadUpdateOptions(c.text);
        EXPECT_EQ(read.maxFeedMb, c.maxFeedMb);
        EXPECT_EQ(read.feedTimeLimitS, c.feedTimeLimitS);
        EXPECT_EQ(read.autoUpdateMinutes, c.autoUpdateMinutes);
        EXPECT_EQ(read.updateAtStart, c.updateAtStart);
    }

    // Has to exist before the first load, which expects to find no file.
    CTempFolder folder;
    EXPECT_EQ(LoadUpdateOptions().maxFeedMb, 32) << "no file";
    CUpdateOptions saved;
    saved.maxFeedMb = 5;
    saved.feedTimeLimitS = 7;
    saved.autoUpdateMinutes = 180;
    saved.updateAtStart = true;
    ASSERT_TRUE(SaveUpdateOptions(saved));
    CUpdateOptions loaded = LoadUpdateOptions();
    // Comparing the written texts covers each field the writer puts out. 180 minutes must be an
    // offered interval, or it would come back as 0.
    EXPECT_EQ(WriteUpdateOptions(loaded), WriteUpdateOptions(saved));
}

}  // namespace
}  // namespace vantrel::test
