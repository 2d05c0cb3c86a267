// PubDateToFileTime: the token rules, with a fixed "now" for the fields a
// text does not set.
#include <gtest/gtest.h>

#include "update/CChannel.h"
#include "update/PubDate.h"

namespace vantrel {
namespace {

const CCalendarTime kNow{2024, 7, 15, 13, 45, 30, 123};

std::string Read(std::u16string_view text) {
    return FormatCalendarTime(FileTimeToCalendar(PubDateToFileTime(text, kNow)));
}

TEST(PubDateTest, TokenRules) {
    struct Row {
        std::u16string_view text;
        const char* time;
    } rows[] = {
        // RFC 822: day name and zone ignored; current millisecond kept.
        {u"Tue, 05 Sep 2006 06:36:04 GMT", "2006-09-05T06:36:04.123"},
        {u"Wed, 12 Apr 2006 08:00:00 +0800", "2006-04-12T08:00:00.123"},
        {u"Wed, 12 apr 2006 08:00:00 GMT", "2006-07-12T08:00:00.123"},  // case counts
        {u"Sun, 1 Jan 2006", "2006-01-01T13:45:30.123"},                // no time
        // Year first: seconds not read.
        {u"2006-09-05 06:36", "2006-09-05T06:36:30.123"},
        {u"2006-09-05", "2006-09-05T13:45:30.123"},
        {u"2010-02-28 23:59:59", "2010-02-28T23:59:30.123"},
        // Empty, or a single space: now.
        {u"", "2024-07-15T13:45:30.123"},
        {u" ", "2024-07-15T13:45:30.123"},
        // A separator right after a skipped one starts the next token; the
        // wide-string conversion skips the leading space of " 05".
        {u"Tue,  05 Sep 2006 06:36:04", "2006-09-05T06:36:04.123"},
        {u"Tue, 05 Sep 2006 06::04", "2006-09-05T06:00:30.123"},
        // Fields that are no valid date: now (sorted as an undated item).
        {u"2006-09-05T06:36:00Z", "2024-07-15T13:45:30.123"},  // "05T06" is day 5, hour 36
        {u"Fri, 31 Feb 2006 00:00:00 GMT", "2024-07-15T13:45:30.123"},
        {u"Mon, 01 Jan 1500 00:00:00 GMT", "2024-07-15T13:45:30.123"},
        {u"nonsense", "2024-07-15T13:45:30.123"},
        {u"Thu, 29 Feb 2024 12:00:00 GMT", "2024-02-29T12:00:00.123"},  // leap day
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(Read(row.text), row.time);
    }
}

TEST(PubDateTest, FileTimeCountsFrom1601WithoutZone) {
    EXPECT_EQ(PubDateToFileTime(u"Mon, 01 Jan 1601 00:00:00 GMT", {1601, 1, 1, 0, 0, 0, 0}), 0);
    // The Unix epoch is 11644473600 s after 1601-01-01.
    EXPECT_EQ(PubDateToFileTime(u"Thu, 01 Jan 1970 00:00:00 GMT", {2000, 1, 1, 0, 0, 0, 0}),
              116444736000000000);
    EXPECT_EQ(PubDateToFileTime(u"Thu, 01 Jan 1970 00:00:00 +0800", {2000, 1, 1, 0, 0, 0, 0}),
              116444736000000000);
    // Later dates sort after earlier ones.
    EXPECT_LT(PubDateToFileTime(u"2006-09-05 06:36", kNow),
              PubDateToFileTime(u"2006-09-05 06:37", kNow));
}

TEST(PubDateTest, EmptyTextGivesTheCurrentTime) {
    int64_t before = 0, after = 0;
    ASSERT_TRUE(CalendarToFileTime(CurrentLocalTime(), before));
    int64_t value = PubDateToFileTime(u"");
    ASSERT_TRUE(CalendarToFileTime(CurrentLocalTime(), after));
    EXPECT_LE(before, value);
    EXPECT_LE(value, after);
}

}  // namespace
}  // namespace vantrel
