#pragma once
// Dates as people read them: the item list's short form and the item page's
// full one, in the machine's local zone (TZ), from the UTC file times the
// item store sorts by (update/PubDate.h). The store's date text, as the feed
// wrote it, is not touched.
#include <cstdint>
#include <string>

namespace vantrel {

// The item list's date of an item at utcFileTime, seen at nowFileTime (both
// UTC file times), by local calendar days:
//   the same day        "今天 09:30"
//   the day before      "昨天 21:00"
//   the same year       "12月28日"
//   any other year      "2025年12月28日"
// A time later than now (a feed's clock ahead of ours) reads the same way:
// today's with its hour, another day by its date. Empty for a time the
// machine cannot express in its local zone.
std::u16string ShortDate(int64_t utcFileTime, int64_t nowFileTime);

// The item page's date: "2026年12月28日 星期一 09:30"; empty as ShortDate.
std::u16string FullDate(int64_t utcFileTime);

}  // namespace vantrel
