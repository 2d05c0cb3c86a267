#pragma once
// Calendar times and file times (100 ns units since 1601-01-01) for the
// publication dates of items. No time zone is applied anywhere: the clock
// time a feed writes is kept as written, and the current time stands for
// missing fields as the user's local clock shows it.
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

// The local clock now.
CCalendarTime CurrentLocalTime();

// False (fileTime unchanged) when the fields do not form a valid date and
// time between the years 1601 and 30827.
bool CalendarToFileTime(const CCalendarTime& time, int64_t& fileTime);
// The calendar time of a file time; negative values give 1601-01-01.
CCalendarTime FileTimeToCalendar(int64_t fileTime);
// "YYYY-MM-DDTHH:MM:SS.mmm"
std::string FormatCalendarTime(const CCalendarTime& time);

// PubDateToFileTime with now for the fields the text does not set. The
// text's tokens are read either year-first ("2006-09-05 06:36") or in the
// order of RFC 822 dates ("Tue, 05 Sep 2006 06:36:04 GMT"), the zone
// dropped. When the fields read do not form a valid date and time, the
// result is now: such an item sorts as one without a date.
int64_t PubDateToFileTime(std::u16string_view pubDate, const CCalendarTime& now);

}  // namespace vantrel
