// Publication dates: the forms feeds write, read with their zone into UTC
// file times; and the volume patch that recomputes the times stored before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/PubDate.h"
#include "update/ShownDate.h"

namespace vantrel {
namespace {

using test::CLocalZone;

// The UTC time of a text as "YYYY-MM-DDTHH:MM:SS.mmm", or "no date".
std::string Read(std::u16string_view text) {
    int64_t fileTime = -1;
    if (!ParsePubDate(text, fileTime)) {
        EXPECT_EQ(fileTime, -1) << "left unchanged";
        return "no date";
    }
    return FormatCalendarTime(FileTimeToCalendar(fileTime));
}

int64_t FileTime(const CCalendarTime& utc) {
    int64_t fileTime = -1;
    EXPECT_TRUE(CalendarToFileTime(utc, fileTime));
    return fileTime;
}

struct Case {
    std::u16string_view text;
    const char* utc;  // or "no date"
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        EXPECT_EQ(Read(c.text), c.utc);
    }
}

// Local time for the texts without a zone: eight hours east of UTC.
class PubDateTest : public ::testing::Test {
protected:
    CLocalZone zone{"CST-8"};
};

TEST_F(PubDateTest, MailDates) {
    Check({
        {u"Tue, 05 Sep 2006 06:36:04 GMT", "2006-09-05T06:36:04.000"},
        {u"05 Sep 2006 06:36:04 GMT", "2006-09-05T06:36:04.000"},
        {u"Tue, 5 Sep 2006 06:36:04 GMT", "2006-09-05T06:36:04.000"},
        {u"tue, 05 sep 2006 06:36:04 gmt", "2006-09-05T06:36:04.000"},
        {u"Tuesday, 05 SEPTEMBER 2006 06:36:04 UT", "2006-09-05T06:36:04.000"},
        {u"Tue 05 Sept 2006 6:36:04 UTC", "2006-09-05T06:36:04.000"},
        {u"05-Sep-2006 06:36:04 Z", "2006-09-05T06:36:04.000"},
        {u"  Tue ,  05   Sep  2006   06:36:04   GMT  ", "2006-09-05T06:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36 GMT", "2006-09-05T06:36:00.000"},
        {u"Sun, 1 Jan 2006 GMT", "2006-01-01T00:00:00.000"},
        // Two-digit years: 00-49 are this century's, 50-99 the last one's.
        {u"Tue, 05 Sep 06 06:36:04 GMT", "2006-09-05T06:36:04.000"},
        {u"Fri, 01 Jan 99 00:00:00 GMT", "1999-01-01T00:00:00.000"},
        {u"Tue, 05 Sep 2006 06:36:04 +0000", "2006-09-05T06:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 -0000", "2006-09-05T06:36:04.000"},
        {u"Wed, 12 Apr 2006 08:00:00 +0800", "2006-04-12T00:00:00.000"},
        {u"Wed, 12 Apr 2006 08:00:00 +08:00", "2006-04-12T00:00:00.000"},
        {u"Tue, 05 Sep 2006 06:36:04 -0530", "2006-09-05T12:06:04.000"},
        {u"Tue, 05 Sep 2006 14:36:04 GMT+8", "2006-09-05T06:36:04.000"},
        {u"Tue, 05 Sep 2006 14:36:04 +0800 (CST)", "2006-09-05T06:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 GMT (a (nested) note)", "2006-09-05T06:36:04.000"},
        // The US zones.
        {u"Tue, 05 Sep 2006 06:36:04 EST", "2006-09-05T11:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 EDT", "2006-09-05T10:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 CST", "2006-09-04T22:36:04.000"},  // China
        {u"Tue, 05 Sep 2006 06:36:04 CDT", "2006-09-05T11:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 MST", "2006-09-05T13:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 mdt", "2006-09-05T12:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 PST", "2006-09-05T14:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 PDT", "2006-09-05T13:36:04.000"},
        // A few other names; a name not known is UTC, as mail dates have it.
        {u"Tue, 05 Sep 2006 15:36:04 JST", "2006-09-05T06:36:04.000"},
        {u"Tue, 05 Sep 2006 06:36:04 XYZ", "2006-09-05T06:36:04.000"},
        // The zone moves the date across a day, a month and a year.
        {u"Sat, 31 Dec 2005 23:30:00 -0100", "2006-01-01T00:30:00.000"},
        {u"Sun, 01 Jan 2006 00:30:00 +0100", "2005-12-31T23:30:00.000"},
        {u"Thu, 29 Feb 2024 12:00:00 GMT", "2024-02-29T12:00:00.000"},
        // A leap second stays in its minute.
        {u"Sat, 31 Dec 2016 23:59:60 GMT", "2016-12-31T23:59:59.000"},
        // No zone: local time; no time: midnight.
        {u"Tue, 05 Sep 2006 06:36:04", "2006-09-04T22:36:04.000"},
        {u"Sun, 1 Jan 2006", "2005-12-31T16:00:00.000"},
    });
}

TEST_F(PubDateTest, YearFirstDates) {
    Check({
        {u"2006-09-05T06:36:04Z", "2006-09-05T06:36:04.000"},
        {u"2006-09-05t06:36:04z", "2006-09-05T06:36:04.000"},
        {u"2006-09-05 06:36:04Z", "2006-09-05T06:36:04.000"},
        {u"  2006-09-05T06:36:04Z  ", "2006-09-05T06:36:04.000"},
        {u"2006-09-05T06:36:04.250Z", "2006-09-05T06:36:04.250"},
        {u"2006-09-05T06:36:04.5Z", "2006-09-05T06:36:04.500"},
        {u"2006-09-05T06:36:04,125Z", "2006-09-05T06:36:04.125"},
        {u"2006-09-05T06:36:04.123456789Z", "2006-09-05T06:36:04.123"},
        {u"2006-09-05T14:36:04+08:00", "2006-09-05T06:36:04.000"},
        {u"2006-09-05T14:36:04+0800", "2006-09-05T06:36:04.000"},
        {u"2006-09-05T01:36:04-05", "2006-09-05T06:36:04.000"},
        {u"2006-09-05T06:36Z", "2006-09-05T06:36:00.000"},
        {u"2006-09-05T02:36:04.5-04:00", "2006-09-05T06:36:04.500"},
        // As Go programs write it: the offset counts, the name after it not.
        {u"2006-09-05 14:36:04 +0800 CST", "2006-09-05T06:36:04.000"},
        {u"2006-09-05 06:36:04 GMT", "2006-09-05T06:36:04.000"},
        // No zone: local time (UTC+8 here); no time: local midnight.
        {u"2006-09-05 06:36", "2006-09-04T22:36:00.000"},
        {u"2006-09-05 06:36:04", "2006-09-04T22:36:04.000"},
        {u"2006-09-05T06:36:04", "2006-09-04T22:36:04.000"},
        {u"2006-9-5 6:36", "2006-09-04T22:36:00.000"},
        {u"2006/09/05 06:36", "2006-09-04T22:36:00.000"},
        {u"2006-09-05", "2006-09-04T16:00:00.000"},
        {u"2006年9月5日 06:36", "2006-09-04T22:36:00.000"},
        {u"2006年09月05日06:36:04", "2006-09-04T22:36:04.000"},
        {u"2006年9月5日", "2006-09-04T16:00:00.000"},
    });
}

TEST_F(PubDateTest, TextsThatHoldNoDate) {
    Check({
        {u"", "no date"},
        {u" ", "no date"},
        {u"nonsense", "no date"},
        {u"today", "no date"},
        {u"2006", "no date"},
        {u"Tue, 05 Sep", "no date"},
        {u"Tue, 05 Sep 200 06:36:04 GMT", "no date"},
        {u"Tue, 05 Foo 2006 06:36:04 GMT", "no date"},
        {u"Xyz, 05 Sep 2006 06:36:04 GMT", "no date"},
        {u"Sep 05 2006", "no date"},
        // Fields out of range.
        {u"2006-13-01", "no date"},
        {u"2006-00-10", "no date"},
        {u"2006-02-29", "no date"},
        {u"Fri, 31 Feb 2006 00:00:00 GMT", "no date"},
        {u"Tue, 32 Sep 2006 06:36:04 GMT", "no date"},
        {u"Tue, 00 Sep 2006 06:36:04 GMT", "no date"},
        {u"2006-09-05T24:00:00Z", "no date"},
        {u"2006-09-05T06:60:00Z", "no date"},
        {u"2006-09-05T06:36:61Z", "no date"},
        {u"2006-09-05T06:36:04+24:00", "no date"},
        {u"2006-09-05T06:36:04+08:60", "no date"},
        {u"2006-09-05T06:36:04+080", "no date"},
        // Cut off, or something after the date.
        {u"2006-09-05T", "no date"},
        {u"2006-09-05T06", "no date"},
        {u"2006-09-05T06:3", "no date"},
        {u"Tue, 05 Sep 2006 06::04 GMT", "no date"},
        {u"2006-09-05Z", "no date"},
        {u"Tue, 05 Sep 2006 06:36:04 +", "no date"},
        {u"Tue, 05 Sep 2006 06:36:04 +0800 (CST", "no date"},
        {u"Tue, 05 Sep 2006 06:36:04 GMT and more", "no date"},
        {u"2006-09-05T06:36:04Z 2006-09-06", "no date"},
        {u"20060905T063604Z", "no date"},
        // Before 1601 in UTC: no file time holds it.
        {u"Mon, 01 Jan 1500 00:00:00 GMT", "no date"},
        {u"1601-01-01T00:30:00+01:00", "no date"},
    });
}

TEST_F(PubDateTest, FileTimesCountFrom1601InUtc) {
    int64_t value = -1;
    ASSERT_TRUE(ParsePubDate(u"Mon, 01 Jan 1601 00:00:00 GMT", value));
    EXPECT_EQ(value, 0);
    // The Unix epoch is 11644473600 s after 1601-01-01.
    ASSERT_TRUE(ParsePubDate(u"Thu, 01 Jan 1970 00:00:00 GMT", value));
    EXPECT_EQ(value, 116444736000000000);
    ASSERT_TRUE(ParsePubDate(u"1970-01-01T08:00:00+08:00", value));
    EXPECT_EQ(value, 116444736000000000);
    ASSERT_TRUE(ParsePubDate(u"1970-01-01 08:00", value));  // local, UTC+8
    EXPECT_EQ(value, 116444736000000000);
}

TEST(PubDateZoneTest, LocalTimeFollowsTheZonesSummerTime) {
    CLocalZone zone("EST5EDT,M3.2.0,M11.1.0");
    Check({
        {u"2006-01-15 12:00", "2006-01-15T17:00:00.000"},
        {u"2006-07-15 12:00", "2006-07-15T16:00:00.000"},
        {u"Sat, 15 Jul 2006 12:00:00", "2006-07-15T16:00:00.000"},
    });
}

// Every beginning of a date is read without running past its end, and what
// is read from it is no date or lies within a day of the whole date. The
// mail date's year has two digits: a four-digit year cut to two is a year
// of its own ("20" is 2020).
TEST_F(PubDateTest, EveryCutOffText) {
    const std::u16string_view texts[] = {
        u"Tuesday, 05 September 06 06:36:04 +0800 (CST)",  // "0" is no year
        u"2006-09-05T06:36:04.123456+08:00",
        u"2006年9月5日 06:36",
    };
    constexpr int64_t kDay = 864000000000;
    for (std::u16string_view text : texts) {
        int64_t whole = 0;
        ASSERT_TRUE(ParsePubDate(text, whole));
        for (size_t length = 0; length <= text.size(); ++length) {
            std::u16string cut(text.substr(0, length));  // no characters after it to read
            int64_t value = 0;
            if (ParsePubDate(cut, value)) {
                EXPECT_LE(std::abs(value - whole), kDay) << Utf16ToUtf8(cut);
            }
        }
    }
}

TEST_F(PubDateTest, TextWithoutADateTakesNow) {
    const int64_t now = FileTime({2024, 7, 15, 13, 45, 30, 123});
    EXPECT_EQ(PubDateToFileTime(u"nonsense", now), now);
    EXPECT_EQ(PubDateToFileTime(u"", now), now);
    EXPECT_EQ(PubDateToFileTime(u"2006-09-05T06:36:04Z", now), FileTime({2006, 9, 5, 6, 36, 4, 0}));

    // The one-argument form asks the host's clock, and only for no date.
    class CClockHost : public CHost {
    public:
        int64_t NowFileTime() override {
            ++calls;
            return 42;
        }
        int calls = 0;
    } host;
    SetHost(&host);
    EXPECT_EQ(PubDateToFileTime(u"Tue, 05 Sep"), 42);
    EXPECT_EQ(PubDateToFileTime(u"Tue, 05 Sep 2006 06:36:04 GMT"),
              FileTime({2006, 9, 5, 6, 36, 4, 0}));
    EXPECT_EQ(host.calls, 1);
    SetHost(nullptr);

    // The default clock is the system's, in UTC.
    int64_t before = static_cast<int64_t>(std::time(nullptr)) * 10000000 + 116444736000000000;
    int64_t value = PubDateToFileTime(u"");
    int64_t after = static_cast<int64_t>(std::time(nullptr) + 1) * 10000000 + 116444736000000000;
    EXPECT_LE(before, value);
    EXPECT_LT(value, after);
}

// A volume of layout 1, as the program that wrote layout 1 made it.
const char* const kLayout1 = R"sql(
CREATE TABLE stores(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    sortTag INTEGER NOT NULL,
    sortFlags INTEGER NOT NULL,
    recordCount INTEGER NOT NULL DEFAULT 0,
    generation INTEGER NOT NULL DEFAULT 0);
CREATE TABLE records(
    id INTEGER PRIMARY KEY,
    store INTEGER NOT NULL,
    title TEXT,
    link TEXT,
    pubDate TEXT,
    readState TEXT,
    pubTime INTEGER,
    description TEXT);
CREATE INDEX recordsByTime ON records(store, pubTime, id);
CREATE INDEX recordsByLink ON records(store, link);
CREATE TRIGGER recordAdded AFTER INSERT ON records BEGIN
    UPDATE stores SET recordCount = recordCount + 1, generation = generation + 1
        WHERE id = NEW.store;
END;
CREATE TRIGGER recordRemoved AFTER DELETE ON records BEGIN
    UPDATE stores SET recordCount = recordCount - 1, generation = generation + 1
        WHERE id = OLD.store;
END;
CREATE TRIGGER recordMoved AFTER UPDATE OF pubTime ON records
    WHEN OLD.pubTime IS NOT NEW.pubTime BEGIN
    UPDATE stores SET generation = generation + 1 WHERE id = NEW.store;
END;
PRAGMA user_version = 1;
)sql";

class PubTimePatchTest : public PubDateTest {
protected:
    struct Row {
        std::optional<std::u16string> pubDate;  // nullopt: NULL
        CCalendarTime storedTime;               // as layout 1 stored it
        CCalendarTime patchedTime;              // UTC, after the patch
    };

    // Times as the earlier program stored them: the clock time written,
    // zone dropped, missing fields from the clock at the time
    // (2024-07-15 13:45:30.123).
    const std::vector<Row> rows = {
        {u"Tue, 05 Sep 2006 06:36:04 GMT", {2006, 9, 5, 6, 36, 4, 123}, {2006, 9, 5, 6, 36, 4, 0}},
        {u"Wed, 12 Apr 2006 08:00:00 +0800",
         {2006, 4, 12, 8, 0, 0, 123},
         {2006, 4, 12, 0, 0, 0, 0}},
        {u"2006-09-05 06:36", {2006, 9, 5, 6, 36, 30, 123}, {2006, 9, 4, 22, 36, 0, 0}},
        {u"Wed, 12 apr 2006 08:00:00 GMT", {2006, 7, 12, 8, 0, 0, 123}, {2006, 4, 12, 8, 0, 0, 0}},
        {u"2006-09-05T06:36:00Z", {2024, 7, 15, 13, 45, 30, 123}, {2006, 9, 5, 6, 36, 0, 0}},
        {u"", {2024, 7, 15, 13, 45, 30, 123}, {2024, 7, 15, 13, 45, 30, 123}},
        {u"nonsense", {2024, 7, 1, 9, 0, 0, 5}, {2024, 7, 1, 9, 0, 0, 5}},
        {std::nullopt, {2024, 7, 2, 9, 0, 0, 5}, {2024, 7, 2, 9, 0, 0, 5}},
    };

    test::CTempFolder folder;
    std::filesystem::path file = folder.Path() / "RSSBASE.dbs";

    // Writes a layout 1 volume of one database holding rows, links "0", "1"...
    void WriteLayout1Volume() {
        CSqliteDb db;
        ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWriteCreate), SQLITE_OK);
        ASSERT_EQ(db.Exec("PRAGMA journal_mode=WAL"), SQLITE_OK);
        ASSERT_EQ(db.Exec(kLayout1), SQLITE_OK);
        CSqliteStatement store(db, "INSERT INTO stores(name, sortTag, sortFlags) VALUES(?, ?, ?)");
        store.Bind(1, u"1.xml").Bind(2, int64_t{kPropPubTime}).Bind(3, int64_t{kSortDescending});
        ASSERT_EQ(store.Step(), SQLITE_DONE);
        int64_t storeId = db.LastInsertId();
        CSqliteStatement insert(db,
                                "INSERT INTO records(store, title, link, pubDate, readState, "
                                "pubTime, description) VALUES(?, 't', ?, ?, 'UnRead', ?, 'd')");
        for (size_t i = 0; i < rows.size(); ++i) {
            insert.Bind(1, storeId).Bind(2, Ascii(std::to_string(i)));
            if (rows[i].pubDate) {
                insert.Bind(3, *rows[i].pubDate);
            } else {
                insert.BindNull(3);
            }
            insert.Bind(4, FileTime(rows[i].storedTime));
            ASSERT_EQ(insert.Step(), SQLITE_DONE);
            insert.Reset();
        }
    }
};

TEST_F(PubTimePatchTest, Layout2RecomputesStoredTimesFromTheirText) {
    WriteLayout1Volume();
    ASSERT_TRUE(MountVolume(Utf8ToUtf16(file.string())));

    CSqliteDb db;
    ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
    EXPECT_EQ(db.QueryInt("PRAGMA user_version", -1), kVolumeVersion);
    EXPECT_EQ(db.QueryInt("SELECT recordCount FROM stores", -1), 8);
    // Positions changed: the generation moved past the eight inserts.
    EXPECT_GT(db.QueryInt("SELECT generation FROM stores", -1), 8);
    CSqliteStatement read(db, "SELECT pubDate, pubTime FROM records WHERE link = ?");
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        read.Bind(1, Ascii(std::to_string(i)));
        ASSERT_EQ(read.Step(), SQLITE_ROW);
        if (rows[i].pubDate) {
            EXPECT_EQ(read.ColumnText(0), *rows[i].pubDate) << "the text stays as it was";
        } else {
            EXPECT_TRUE(read.ColumnIsNull(0));
        }
        EXPECT_EQ(FormatCalendarTime(FileTimeToCalendar(read.ColumnInt64(1))),
                  FormatCalendarTime(rows[i].patchedTime));
        read.Reset();
    }

    // The store lists by the new times, newest first.
    CItemStore store;
    CStoreProp sort = CStoreProp::SortOrder(kPropPubTime, kSortDescending);
    ASSERT_TRUE(store.Open(u"1.xml", &sort));
    std::u16string links;
    for (uint32_t position = 0; position < rows.size(); ++position) {
        CStoreRecord record;
        ASSERT_NE(store.SeekToIndex(position), 0u);
        ASSERT_TRUE(store.ReadRecord(record));
        links += record.Find(kPropLink)->Text();
    }
    EXPECT_EQ(links, u"57604231");
}

TEST_F(PubTimePatchTest, AFailedPatchLeavesTheVolumeAsItWas) {
    WriteLayout1Volume();
    {
        // Makes the update of the fourth record fail, after three have been
        // rewritten.
        CSqliteDb db;
        ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
        ASSERT_EQ(db.Exec("CREATE TRIGGER refuse BEFORE UPDATE OF pubTime ON records "
                          "WHEN OLD.link = '3' BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                  SQLITE_OK);
    }
    EXPECT_FALSE(MountVolume(Utf8ToUtf16(file.string())));

    CSqliteDb db;
    ASSERT_EQ(db.Open(file.string(), CSqliteDb::Mode::ReadWrite), SQLITE_OK);
    EXPECT_EQ(db.QueryInt("PRAGMA user_version", -1), 1);
    CSqliteStatement read(db, "SELECT pubTime FROM records WHERE link = ?");
    for (size_t i = 0; i < rows.size(); ++i) {
        read.Bind(1, Ascii(std::to_string(i)));
        ASSERT_EQ(read.Step(), SQLITE_ROW);
        EXPECT_EQ(read.ColumnInt64(0), FileTime(rows[i].storedTime)) << i;
        read.Reset();
    }
}

// The dates the item list and the item page show, read in the local zone
// against a fixed clock: the day boundaries are local midnights, not UTC
// ones, and "yesterday" crosses months and years.
TEST(ShownDateTest, ShortDatesByLocalDay) {
    struct Case {
        const char* zone;
        std::u16string_view now;   // local unless it names a zone
        std::u16string_view item;  // as a feed writes it
        std::u16string_view shown;
    } cases[] = {
        {"CST-8", u"2026-12-28 09:30", u"Mon, 28 Dec 2026 03:00:00 +0800", u"今天 03:00"},
        {"CST-8", u"2026-12-28 09:30", u"2026-12-28T01:30:00Z", u"今天 09:30"},
        {"CST-8", u"2026-12-28 09:30", u"2026-12-27T16:00:00Z", u"今天 00:00"},  // UTC's yesterday
        {"CST-8", u"2026-12-28 09:30", u"2026-12-27T15:59:59Z", u"昨天 23:59"},
        {"CST-8", u"2026-12-28 09:30", u"2026-12-27 00:00", u"昨天 00:00"},
        {"CST-8", u"2026-12-28 09:30", u"2026-12-26 23:59", u"12月26日"},
        {"CST-8", u"2026-12-28 09:30", u"2026-01-01 00:00", u"1月1日"},
        {"CST-8", u"2026-12-28 09:30", u"2025-12-28 09:30", u"2025年12月28日"},
        {"CST-8", u"2026-12-28 09:30", u"2026-12-28 18:00", u"今天 18:00"},  // ahead of our clock
        {"CST-8", u"2026-12-28 09:30", u"2026-12-29 08:00", u"12月29日"},
        {"CST-8", u"2027-01-01 00:10", u"2026-12-31 22:00", u"昨天 22:00"},  // across the year
        {"CST-8", u"2027-01-01 00:10", u"2026-12-30 22:00", u"2026年12月30日"},
        {"CST-8", u"2027-01-01 00:10", u"2027-01-01 00:05", u"今天 00:05"},
        {"CST-8", u"2028-03-01 08:00", u"2028-02-29 20:00", u"昨天 20:00"},  // a leap day
        {"CST-8", u"2026-03-01 08:00", u"2026-02-28 20:00", u"昨天 20:00"},
        {"EST5", u"2026-12-28T14:00:00Z", u"2026-12-28T03:00:00Z", u"昨天 22:00"},
        {"EST5", u"2027-01-01T03:00:00Z", u"2027-01-01T01:00:00Z", u"今天 20:00"},
    };
    for (const Case& c : cases) {
        CLocalZone zone(c.zone);
        int64_t now = 0;
        int64_t item = 0;
        ASSERT_TRUE(ParsePubDate(c.now, now));
        ASSERT_TRUE(ParsePubDate(c.item, item));
        EXPECT_EQ(Utf16ToUtf8(ShortDate(item, now)), Utf16ToUtf8(c.shown))
            << c.zone << " " << Utf16ToUtf8(c.item);
    }
}

TEST(ShownDateTest, FullDateOfTheItemPage) {
    CLocalZone zone("CST-8");
    EXPECT_EQ(Utf16ToUtf8(FullDate(FileTime({2026, 12, 27, 19, 5, 59, 999}))),
              "2026年12月28日 星期一 03:05");
    EXPECT_EQ(Utf16ToUtf8(FullDate(FileTime({2026, 12, 31, 16, 0, 0, 0}))),
              "2027年1月1日 星期五 00:00");
}

}  // namespace
}  // namespace vantrel
