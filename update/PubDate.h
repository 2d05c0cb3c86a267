#pragma once
// Publication dates of items and file times (100 ns units since 1601-01-01
// UTC), the sort key `pubTime` of the item store. A date is read with its
// zone and stored as UTC, so that items of feeds written in different zones
// sort by the moment they were published.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

struct CCalendarTime {
    int year = 1601;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// False (fileTime unchanged) when the fields do not form a valid date and
// time between the years 1601 and 30827. No zone is applied: the fields of a
// UTC time give a UTC file time.
bool CalendarToFileTime(const CCalendarTime& time, int64_t& fileTime);
// The calendar time of a file time; negative values give 1601-01-01.
CCalendarTime FileTimeToCalendar(int64_t fileTime);
// "YYYY-MM-DDTHH:MM:SS.mmm"
std::string FormatCalendarTime(const CCalendarTime& time);

// Reads the date of a pubDate text and returns it as a UTC file time. The
// forms read, all with stray spaces around their parts:
//   - as mail headers write dates: "Tue, 05 Sep 2006 06:36:04 GMT", the day
//     name optional, day of 1 or 2 digits, month names abbreviated or in
//     full and in any letter case, years of 2 digits (00-49 are 20xx) or 4,
//     seconds optional, a zone of GMT, UT, UTC, Z, a US zone name (EST, EDT,
//     CST, CDT, MST, MDT, PST, PDT), +hhmm, +hh:mm or +hh, and a trailing
//     "(comment)"; any other zone name of letters is taken as UTC;
//   - year first: "2006-09-05T06:36:04.250Z", with 'T' or a space before the
//     time, seconds, their fraction (milliseconds kept) and the zone all
//     optional, zones as above; also "2006/09/05" and "2006年9月5日 06:36".
// A date without a zone is a time of the machine's local zone (TZ): a feed
// that names no zone mostly writes for readers in its own zone. A date
// without a time of day is at midnight. False, utcFileTime unchanged, when
// the text holds no date: empty, another form, a field out of range (month
// 13, 31 February, hour 24), text after the date, or a time before 1601.
bool ParsePubDate(std::u16string_view text, int64_t& utcFileTime);

// The UTC file time of the date in text; nowFileTime when it holds none, so
// that an item without a date sorts at the time it was first stored.
int64_t PubDateToFileTime(std::u16string_view text, int64_t nowFileTime);

}  // namespace vantrel
