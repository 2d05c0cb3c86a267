#include "update/PubDate.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <vector>

#include "update/CChannel.h"

namespace vantrel {

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 1000 * kTicksPerMillisecond;
constexpr int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

int DaysInMonth(int year, int month) {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kMonthDays[month - 1];
}

// A token read the way the wide-string-to-integer conversion reads it:
// leading white space, a sign, then the leading digits; 0 without digits.
int ReadNumber(std::u16string_view token) {
    size_t i = 0;
    while (i < token.size() && (token[i] == u' ' || (token[i] >= u'\t' && token[i] <= u'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) {
        negative = token[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i) {
        value = value * 10 + (token[i] - u'0');
        if (value > INT_MAX) {
            value = INT_MAX;  // saturates; such a field is never valid anyway
        }
    }
    return static_cast<int>(negative ? -value : value);
}

// Splits the text at ' ', '-' and ':' (skipped) and at ", " (both skipped);
// a separator right after a skipped one starts the next token instead.
std::vector<std::u16string_view> Tokenize(std::u16string_view text) {
    std::vector<std::u16string_view> tokens;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (i + 1 >= text.size()) {
            tokens.push_back(text.substr(start, i + 1 - start));
            break;
        }
        char16_t next = text[i + 1];
        if (next == u' ' || next == u'-' || next == u':') {
            tokens.push_back(text.substr(start, i + 1 - start));
            i += 2;
            start = i;
        } else if (next == u',') {
            tokens.push_back(text.substr(start, i + 1 - start));
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    return tokens;
}

int MonthOfName(std::u16string_view name) {
    static const char16_t* const kMonthNames[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int m = 0; m < 12; ++m) {
        if (name == kMonthNames[m]) {
            return m + 1;
        }
    }
    return 0;
}

}  // namespace

CCalendarTime CurrentLocalTime() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    CCalendarTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    t.millisecond = static_cast<int>(ms.count() < 0 ? ms.count() + 1000 : ms.count());
    return t;
}

bool CalendarToFileTime(const CCalendarTime& t, int64_t& fileTime) {
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > DaysInMonth(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
        t.minute > 59 || t.second < 0 || t.second > 59 || t.millisecond < 0 ||
        t.millisecond > 999) {
        return false;
    }
    int64_t days = DaysFromCivil(t.year, t.month, t.day) + kDaysTo1970;
    fileTime = days * kTicksPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * kTicksPerSecond +
               t.millisecond * kTicksPerMillisecond;
    return true;
}

CCalendarTime FileTimeToCalendar(int64_t fileTime) {
    CCalendarTime t;
    if (fileTime < 0) {
        return t;
    }
    int64_t days = fileTime / kTicksPerDay;
    int64_t rest = fileTime % kTicksPerDay;
    CivilFromDays(days - kDaysTo1970, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / (3600 * kTicksPerSecond));
    t.minute = static_cast<int>(rest / (60 * kTicksPerSecond) % 60);
    t.second = static_cast<int>(rest / kTicksPerSecond % 60);
    t.millisecond = static_cast<int>(rest / kTicksPerMillisecond % 1000);
    return t;
}

std::string FormatCalendarTime(const CCalendarTime& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

int64_t PubDateToFileTime(std::u16string_view pubDate, const CCalendarTime& now) {
    int64_t nowTime = 0;
    CalendarToFileTime(now, nowTime);
    if (pubDate.empty() || pubDate == u" ") {
        return nowTime;
    }
    auto tokens = Tokenize(pubDate);
    auto set = [&](size_t index, int& field) {
        if (index < tokens.size()) {
            field = ReadNumber(tokens[index]);
        }
    };
    CCalendarTime t = now;
    if (pubDate[0] == u'2') {
        set(0, t.year);
        set(1, t.month);
        set(2, t.day);
        set(3, t.hour);
        set(4, t.minute);
    } else {
        set(1, t.day);
        if (tokens.size() > 2) {
            if (int month = MonthOfName(tokens[2])) {
                t.month = month;
            }
        }
        set(3, t.year);
        set(4, t.hour);
        set(5, t.minute);
        set(6, t.second);
    }
    int64_t fileTime = nowTime;
    CalendarToFileTime(t, fileTime);
    return fileTime;
}

int64_t PubDateToFileTime(std::u16string_view pubDate) {
    return PubDateToFileTime(pubDate, CurrentLocalTime());
}

}  // namespace vantrel
