#include "update/PubDate.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "platform/Host.h"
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

// A date's zone: an offset from UTC, or the machine's local zone.
struct CZone {
    bool local = true;
    int offsetMinutes = 0;  // east of UTC
};

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u00A0' || c == u'\u3000';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether word (ASCII letters) is name, ignoring letter case.
bool SameName(std::u16string_view word, std::string_view name) {
    if (word.size() != name.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        char16_t c = word[i] >= u'A' && word[i] <= u'Z' ? word[i] - u'A' + u'a' : word[i];
        if (c != static_cast<char16_t>(name[i])) {
            return false;
        }
    }
    return true;
}

// Reads a date text from left to right. Each read either takes what it
// asks for and moves on, or takes nothing.
class CDateScanner {
public:
    explicit CDateScanner(std::u16string_view text) : text(text) {}

    bool AtEnd() const { return pos >= text.size(); }
    char16_t Peek() const { return AtEnd() ? u'\0' : text[pos]; }
    // True when at least one space was skipped.
    bool SkipSpaces() {
        size_t start = pos;
        while (!AtEnd() && IsSpace(text[pos])) {
            ++pos;
        }
        return pos > start;
    }
    bool Take(char16_t c) {
        if (Peek() != c) {
            return false;
        }
        ++pos;
        return true;
    }
    // A run of digits whose length is between minDigits and maxDigits; a
    // longer or shorter run is not taken. digits, when given, receives the
    // run's length.
    bool Number(int minDigits, int maxDigits, int& value, int* digits = nullptr) {
        size_t end = pos;
        while (end < text.size() && IsDigit(text[end])) {
            ++end;
        }
        int count = static_cast<int>(end - pos);
        if (count < minDigits || count > maxDigits) {
            return false;
        }
        value = 0;
        for (; pos < end; ++pos) {
            value = value * 10 + (text[pos] - u'0');
        }
        if (digits) {
            *digits = count;
        }
        return true;
    }
    // The run of ASCII letters here (empty when there is none).
    std::u16string_view Letters() {
        size_t start = pos;
        while (!AtEnd() && IsLetter(text[pos])) {
            ++pos;
        }
        return text.substr(start, pos - start);
    }
    // A fraction of a second after its '.' or ',': its first three digits as
    // milliseconds, the digits after them read and dropped.
    bool Fraction(int& millisecond) {
        if (!IsDigit(Peek())) {
            return false;
        }
        millisecond = 0;
        int place = 0;
        for (; IsDigit(Peek()); ++place, ++pos) {
            if (place < 3) {
                millisecond = millisecond * 10 + (text[pos] - u'0');
            }
        }
        for (; place < 3; ++place) {
            millisecond *= 10;
        }
        return true;
    }
    // A comment in parentheses, nested ones included, as mail dates end
    // with one ("+0800 (CST)").
    bool Comment() {
        if (Peek() != u'(') {
            return false;
        }
        size_t at = pos;
        int depth = 0;
        do {
            if (text[at] == u'(') {
                ++depth;
            } else if (text[at] == u')') {
                --depth;
            }
            ++at;
        } while (depth > 0 && at < text.size());
        if (depth != 0) {
            return false;
        }
        pos = at;
        return true;
    }

private:
    std::u16string_view text;
    size_t pos = 0;
};

int MonthOfName(std::u16string_view name) {
    static const char* const kNames[] = {"january",   "february", "march",    "april",
                                         "may",       "june",     "july",     "august",
                                         "september", "october",  "november", "december"};
    for (int m = 0; m < 12; ++m) {
        std::string_view full = kNames[m];
        if (SameName(name, full) || SameName(name, full.substr(0, 3))) {
            return m + 1;
        }
    }
    return SameName(name, "sept") ? 9 : 0;
}

bool IsDayName(std::u16string_view name) {
    static const char* const kNames[] = {"monday", "tuesday",  "wednesday", "thursday",
                                         "friday", "saturday", "sunday"};
    for (std::string_view full : kNames) {
        if (SameName(name, full) || SameName(name, full.substr(0, 3))) {
            return true;
        }
    }
    return false;
}

// The offsets of zone names, in minutes east of UTC. Besides the names mail
// dates use (UT, GMT and the US zones), a few that are not ambiguous and that
// feeds read here are known to write.
struct CZoneName {
    const char* name;
    int offsetMinutes;
};
// "CST" is China Standard Time here, not the US Central of mail dates: the
// feeds this reader is made for write it so (servers in China print their
// zone's name), while US feeds write numeric offsets or GMT. CDT stays US.
const CZoneName kZoneNames[] = {
    {"z", 0},         {"ut", 0},        {"utc", 0},        {"gmt", 0},        {"est", -5 * 60},
    {"edt", -4 * 60}, {"cst", 8 * 60},  {"cdt", -5 * 60},  {"mst", -7 * 60},  {"mdt", -6 * 60},
    {"pst", -8 * 60}, {"pdt", -7 * 60}, {"wet", 0},        {"west", 60},      {"cet", 60},
    {"cest", 2 * 60}, {"eet", 2 * 60},  {"eest", 3 * 60},  {"hkt", 8 * 60},   {"sgt", 8 * 60},
    {"jst", 9 * 60},  {"kst", 9 * 60},  {"aest", 10 * 60}, {"aedt", 11 * 60},
};

// "+hhmm", "+hh:mm", "+hh" or "+h" (and with '-'), the sign included.
bool ReadOffset(CDateScanner& s, int& offsetMinutes) {
    int sign = s.Take(u'+') ? 1 : s.Take(u'-') ? -1 : 0;
    if (sign == 0) {
        return false;
    }
    int value = 0;
    int digits = 0;
    if (!s.Number(1, 4, value, &digits) || digits == 3) {
        return false;
    }
    int hours = digits == 4 ? value / 100 : value;
    int minutes = digits == 4 ? value % 100 : 0;
    if (digits <= 2 && s.Take(u':') && !s.Number(2, 2, minutes)) {
        return false;
    }
    if (hours > 23 || minutes > 59) {
        return false;
    }
    offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

// The zone after a date or time, when there is one: a numeric offset (a
// name after it, as in "+0800 CST", is read and ignored), a known name
// (UTC, UT and GMT may carry an offset: "GMT+8"), or some other name of up
// to five letters, taken as UTC as mail dates take zones they do not know.
// False when what follows is no zone.
bool ReadZone(CDateScanner& s, CZone& zone) {
    if (s.Peek() == u'+' || s.Peek() == u'-') {
        if (!ReadOffset(s, zone.offsetMinutes)) {
            return false;
        }
        zone.local = false;
        s.SkipSpaces();
        std::u16string_view name = s.Letters();
        return name.size() <= 5;
    }
    std::u16string_view name = s.Letters();
    if (name.empty()) {
        return true;  // no zone
    }
    zone.local = false;
    zone.offsetMinutes = 0;
    for (const CZoneName& known : kZoneNames) {
        if (SameName(name, known.name)) {
            zone.offsetMinutes = known.offsetMinutes;
            if (zone.offsetMinutes == 0 && (s.Peek() == u'+' || s.Peek() == u'-')) {
                return ReadOffset(s, zone.offsetMinutes);
            }
            return true;
        }
    }
    return name.size() <= 5;
}

// "h:mm", "hh:mm:ss" and "hh:mm:ss.fff". Checks no ranges.
bool ReadTime(CDateScanner& s, CCalendarTime& t) {
    if (!s.Number(1, 2, t.hour) || !s.Take(u':') || !s.Number(2, 2, t.minute)) {
        return false;
    }
    if (s.Take(u':')) {
        if (!s.Number(2, 2, t.second)) {
            return false;
        }
        if ((s.Take(u'.') || s.Take(u',')) && !s.Fraction(t.millisecond)) {
            return false;
        }
    }
    return true;
}

// What may follow the time of day (or the date when there is no time): a
// zone, a comment, spaces, then the end of the text.
bool ReadEnd(CDateScanner& s, CZone& zone) {
    s.SkipSpaces();
    if (!ReadZone(s, zone)) {
        return false;
    }
    s.SkipSpaces();
    if (s.Comment()) {
        s.SkipSpaces();
    }
    return s.AtEnd();
}

// "Tue, 05 Sep 2006 06:36:04 GMT" and its variants (see ParsePubDate).
bool ReadMailDate(std::u16string_view text, CCalendarTime& t, CZone& zone) {
    CDateScanner s(text);
    s.SkipSpaces();
    std::u16string_view dayName = s.Letters();
    if (!dayName.empty()) {
        if (!IsDayName(dayName)) {
            return false;
        }
        s.SkipSpaces();
        s.Take(u',');
        s.SkipSpaces();
    }
    if (!s.Number(1, 2, t.day)) {
        return false;
    }
    auto separator = [&] {
        s.SkipSpaces();
        if (s.Take(u'-')) {
            s.SkipSpaces();
        }
    };
    separator();
    t.month = MonthOfName(s.Letters());
    if (t.month == 0) {
        return false;
    }
    separator();
    // Years of two digits, as old mail dates write them; three digits are
    // more likely a year cut off than one of those.
    int digits = 0;
    if (!s.Number(2, 4, t.year, &digits) || digits == 3) {
        return false;
    }
    if (digits == 2) {
        t.year += t.year < 50 ? 2000 : 1900;
    }
    if (s.SkipSpaces() && IsDigit(s.Peek()) && !ReadTime(s, t)) {
        return false;
    }
    return ReadEnd(s, zone);
}

// "2006-09-05T06:36:04Z" and the other year-first forms (see ParsePubDate).
bool ReadYearFirstDate(std::u16string_view text, CCalendarTime& t, CZone& zone) {
    CDateScanner s(text);
    s.SkipSpaces();
    if (!s.Number(4, 4, t.year)) {
        return false;
    }
    bool chinese = s.Take(u'年');
    if (chinese) {
        if (!s.Number(1, 2, t.month) || !s.Take(u'月') || !s.Number(1, 2, t.day)) {
            return false;
        }
        s.Take(u'日');
    } else {
        char16_t separator = s.Peek();
        if ((separator != u'-' && separator != u'/') || !s.Take(separator) ||
            !s.Number(1, 2, t.month) || !s.Take(separator) || !s.Number(1, 2, t.day)) {
            return false;
        }
    }
    bool spaced = s.SkipSpaces();
    if (s.AtEnd()) {
        return true;  // a date alone: midnight
    }
    bool timeFollows = s.Take(u'T') || s.Take(u't') || spaced || chinese;
    if (!timeFollows || !ReadTime(s, t)) {
        return false;
    }
    return ReadEnd(s, zone);
}

// The UTC file time of the local time t, as the machine's zone (TZ) has it
// on that day.
bool LocalToFileTime(const CCalendarTime& t, int64_t& fileTime) {
    std::tm local{};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;  // as the zone's rules have it on that day
    local.tm_wday = -1;   // stays so when mktime fails
    std::time_t seconds = std::mktime(&local);
    if (local.tm_wday < 0) {
        return false;
    }
    fileTime = (static_cast<int64_t>(seconds) + kDaysTo1970 * 86400) * kTicksPerSecond +
               t.millisecond * kTicksPerMillisecond;
    return true;
}
}  // namespace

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

bool ParsePubDate(std::u16string_view text, int64_t& utcFileTime) {
    CCalendarTime t;
    CZone zone;
    if (!ReadYearFirstDate(text, t, zone)) {
        t = CCalendarTime();
        zone = CZone();
        if (!ReadMailDate(text, t, zone)) {
            return false;
        }
    }
    if (t.second == 60) {
        t.second = 59;  // a leap second, kept in its minute
    }
    int64_t fields = 0;
    if (!CalendarToFileTime(t, fields)) {
        return false;  // a field out of range
    }
    int64_t fileTime = 0;
    if (zone.local) {
        if (!LocalToFileTime(t, fileTime)) {
            return false;
        }
    } else {
        fileTime = fields - zone.offsetMinutes * 60 * kTicksPerSecond;
    }
    if (fileTime < 0) {
        return false;  // before 1601 in UTC
    }
    utcFileTime = fileTime;
    return true;
}

int64_t PubDateToFileTime(std::u16string_view text, int64_t nowFileTime) {
    int64_t fileTime = 0;
    return ParsePubDate(text, fileTime) ? fileTime : nowFileTime;
}

int64_t PubDateToFileTime(std::u16string_view pubDate) {
    int64_t fileTime = 0;
    return ParsePubDate(pubDate, fileTime) ? fileTime : Host().NowFileTime();
}

}  // namespace vantrel
