/*
 * Turns UTC file times into Chinese date text in the machine's local zone. Both public functions
 * go through LocalTime first and return an empty string when it yields nothing. ShortDate then
 * picks its wording from the difference of two DayNumber values, while FullDate has one fixed
 * layout. Text is joined as UTF-8 and converted to UTF-16 once, at the end.
 */
#include "update/ShownDate.h"

#include <ctime>
#include <optional>

#include "platform/Text.h"

namespace vantrel {

namespace {

// 100 ns units from 1601-01-01 to 1970-01-01.
constexpr int64_t kTicksTo1970 = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

const char* const kWeekdays[] = {"星期日", "星期一", "星期二", "星期三",
                                 "星期四", "星期五", "星期六"};

// The local calendar time of a file time; whole seconds, rounded down.
std::optional<std::tm> LocalTime(int64_t fileTime) {
    int64_t ticks = fileTime - kTicksTo1970;
    int64_t seconds = ticks / kTicksPerSecond;
    // Division truncates toward zero, so a time before 1970 with a part second needs one less: -1
    // tick gives 0, corrected to second -1.
    if (ticks % kTicksPerSecond < 0) {
        --seconds;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) {
        return std::nullopt;
    }
    return local;
}

// Days from 1970-01-01 to the calendar day of local (proleptic Gregorian), so
// that "the day before" crosses months and years alike.
int64_t DayNumber(const std::tm& local) {
    int64_t year = int64_t(local.tm_year) + 1900;
    const int month = local.tm_mon + 1;
    // Years run from March here, putting the leap day last; January and February belong to the
    // year before. 1970-01-01 becomes year 1969, day 306, and the result is 0.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + local.tm_mday - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

std::string TwoDigits(int value) {
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

std::string Clock(const std::tm& local) {
    return TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min);
}

std::string MonthDay(const std::tm& local) {
    return std::to_string(local.tm_mon + 1) + "月" + std::to_string(local.tm_mday) + "日";
}

std::string YearMonthDay(const std::tm& local) {
    return std::to_string(int64_t(local.tm_year) + 1900) + "年" + MonthDay(local);
}

}  // namespace

std::u16string ShortDate(int64_t utcFileTime, int64_t nowFileTime) {
    const std::optional<std::tm> time = LocalTime(utcFileTime);
    const std::optional<std::tm> now = LocalTime(nowFileTime);
    if (!time || !now) {
        return {};
    }
    const int64_t days = DayNumber(*now) - DayNumber(*time);
    std::string text;
    // Day tests come before the year test, so 31 December seen on 1 January is still "昨天". A later
    // day gives a negative count and falls through to the dates.
    if (days == 0) {
        text = "今天 " + Clock(*time);
    } else if (days == 1) {
        text = "昨天 " + Clock(*time);
    } else if (time->tm_year == now->tm_year) {
        text = MonthDay(*time);
    } else {
        text = YearMonthDay(*time);
    }
    return Utf8ToUtf16(text);
}

std::u16string FullDate(int64_t utcFileTime) {
    const std::optional<std::tm> time = LocalTime(utcFileTime);
    if (!time) {
        return {};
    }
    // Keeps the index inside kWeekdays.
    const int weekday = time->tm_wday >= 0 && time->tm_wday < 7 ? time->tm_wday : 0;
    return Utf8ToUtf16(YearMonthDay(*time) + " " + kWeekdays[weekday] + " " + Clock(*time));
}

}  // namespace vantrel
