// The item store under a large feed: storing 100,000 items in batches of 50
// as the update does (duplicate test included), listing them newest first as
// the item list does, and opening and marking items at positions spread over
// the feed; beside a plain SQLite program that makes the same inserts and the
// same select on one connection, without the store's layers.
//
// Prints its figures, then one line per target:
//   target <name>: <measured> (goal <goal>) PASS|FAIL
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "benchmarks/BenchItems.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 100000;
constexpr int kBatch = 50;
constexpr int kSmall = 10000;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Time(const std::function<void()>& work) {
    auto start = Clock::now();
    work();
    return Seconds(start);
}

// The batch that ends with item `end` - 1, listed as a feed lists it: newest
// first.
std::vector<CNewsItem> Batch(const std::vector<CNewsItem>& all, int begin, int end) {
    return std::vector<CNewsItem>(all.rbegin() + (kItems - end), all.rbegin() + (kItems - begin));
}

// The plain program: one connection, the same table layout, indexes and
// settings, no store layers.
class CPlain {
public:
    explicit CPlain(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec("PRAGMA mmap_size=1073741824");
        Exec(
            "CREATE TABLE items(id INTEGER PRIMARY KEY, feed INTEGER, title TEXT, "
            "link TEXT, pubDate TEXT, readState TEXT, pubTime INTEGER, description TEXT)");
        Exec("CREATE INDEX itemsByLink ON items(feed, link)");
        Exec("CREATE INDEX itemsByTime ON items(feed, pubTime, id)");
        sqlite3_prepare_v2(db, "SELECT 1 FROM items WHERE feed = 1 AND link = ?", -1, &find,
                           nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO items(feed, title, description, link, pubDate, "
                           "readState, pubTime) VALUES(1, ?, ?, ?, ?, 'UnRead', ?)",
                           -1, &insert, nullptr);
    }
    ~CPlain() {
        sqlite3_finalize(find);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    static void Bind(sqlite3_stmt* s, int i, const std::u16string& text) {
        sqlite3_bind_text16(s, i, text.c_str(), static_cast<int>(text.size() * 2),
                            SQLITE_TRANSIENT);
    }
    bool Exists(const std::u16string& link) {
        Bind(find, 1, link);
        bool found = sqlite3_step(find) == SQLITE_ROW;
        sqlite3_reset(find);
        return found;
    }
    void Store(const std::vector<CNewsItem>& feed) {
        Exec("BEGIN IMMEDIATE");
        for (auto it = feed.rbegin(); it != feed.rend(); ++it) {
            if (Exists(it->link)) {
                continue;
            }
            Bind(insert, 1, it->title);
            Bind(insert, 2, it->description);
            Bind(insert, 3, it->link);
            Bind(insert, 4, it->pubDate);
            sqlite3_bind_int64(insert, 5, PubDateToFileTime(it->pubDate));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        Exec("COMMIT");
    }
    struct Row {
        int64_t id;
        std::u16string title, link, pubDate, readState;
    };
    std::vector<Row> List() {
        std::vector<Row> rows;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, title, link, pubDate, readState FROM items WHERE feed = 1 "
                           "ORDER BY pubTime DESC, id DESC",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            Row& row = rows.emplace_back();
            row.id = sqlite3_column_int64(s, 0);
            row.title = Text(s, 1);
            row.link = Text(s, 2);
            row.pubDate = Text(s, 3);
            row.readState = Text(s, 4);
        }
        sqlite3_finalize(s);
        return rows;
    }
    // The id at a position by OFFSET: what a store without a position index does.
    int64_t IdAtByOffset(int position) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id FROM items WHERE feed = 1 ORDER BY pubTime DESC, id DESC "
                           "LIMIT 1 OFFSET ?",
                           -1, &s, nullptr);
        sqlite3_bind_int(s, 1, position);
        int64_t id = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        return id;
    }

private:
    static std::u16string Text(sqlite3_stmt* s, int column) {
        auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
        return std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(s, column)) / 2);
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;
};

struct Target {
    std::string name;
    double measured;
    double goal;
    std::string unit;
};

int Run() {
    char pattern[] = "/tmp/vantrel-bench-store-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 2;
    }
    fs::path folder = pattern;
    if (!MountVolume(Utf8ToUtf16((folder / "RSSBASE.dbs").string()))) {
        std::fprintf(stderr, "cannot mount the volume\n");
        return 2;
    }
    CPlain plain((folder / "plain.db").string());

    std::vector<CNewsItem> all;
    all.reserve(kItems);
    for (int k = 0; k < kItems; ++k) {
        all.push_back(bench::MakeItem(k));
    }
    const std::u16string name = u"-123456789.xml";

    // Storing, batch by batch, in both; the listings at 10,000 on the way.
    double storeTime = 0;
    double plainStoreTime = 0;
    double listSmall = 0;
    double plainListSmall = 0;
    for (int begin = 0; begin < kItems; begin += kBatch) {
        std::vector<CNewsItem> batch = Batch(all, begin, begin + kBatch);
        CChannel channel;
        channel.storeName = name;
        channel.items = batch;
        storeTime += Time([&] { channel.StoreItems(); });
        plainStoreTime += Time([&] { plain.Store(batch); });
        if (begin + kBatch == kSmall) {
            std::vector<CNewsItem> items;
            listSmall = Time([&] { CChannel().ReadItems(name, items); });
            plainListSmall = Time([&] { plain.List(); });
        }
    }
    std::printf("store %d items in batches of %d: %.3f s (plain SQLite %.3f s)\n", kItems, kBatch,
                storeTime, plainStoreTime);

    // A second update with items already stored: the duplicate test alone.
    double dupTime = 0;
    {
        CItemStore store;
        store.Open(name, nullptr);
        dupTime = Time([&] {
            for (int k = 0; k < kItems; k += 10) {
                store.FindLink(all[k].link);
            }
        });
    }
    double plainDupTime = Time([&] {
        for (int k = 0; k < kItems; k += 10) {
            plain.Exists(all[k].link);
        }
    });
    std::printf("duplicate test: %.2f us per item (plain SQLite %.2f us)\n",
                dupTime / (kItems / 10) * 1e6, plainDupTime / (kItems / 10) * 1e6);

    std::vector<CNewsItem> items;
    double listLarge = Time([&] { CChannel().ReadItems(name, items); });
    double plainListLarge = Time([&] { plain.List(); });
    std::printf(
        "list newest first: %d items %.1f ms, %d items %.1f ms (plain SQLite %.1f ms, "
        "%.1f ms)\n",
        kSmall, listSmall * 1e3, kItems, listLarge * 1e3, plainListSmall * 1e3,
        plainListLarge * 1e3);
    if (items.size() != static_cast<size_t>(kItems) || items[0].link != all.back().link) {
        std::fprintf(stderr, "the list is wrong\n");
        return 2;
    }

    // Opening (description) and marking at positions spread over the feed,
    // each on its own handle as the item list does.
    const int positions[] = {0, 25000, 50000, 75000, kItems - 1};
    constexpr int kRepeats = 20;
    double openAt[5] = {};
    double markAt[5] = {};
    CChannel ui;
    {
        // A change of the feed makes the next position look-up read the
        // position list again: once.
        CChannel writer;
        writer.storeName = name;
        writer.items = {bench::MakeItem(kItems + 1)};
        writer.StoreItems();
        double cold = Time([&] { ui.ReadDescription(name, kItems / 2); });
        std::printf("first position look-up after a change: %.2f ms\n", cold * 1e3);
    }
    // The positions take turns and each keeps its median, so that the
    // occasional write-ahead log checkpoint of a mark (a few times the cost
    // of a mark) weighs on no position in particular.
    std::vector<double> opens[5], marks[5];
    for (int r = 0; r < kRepeats; ++r) {
        for (int p = 0; p < 5; ++p) {
            opens[p].push_back(Time([&] { ui.ReadDescription(name, positions[p]); }));
            marks[p].push_back(Time([&] {
                ui.SetReadState(name, positions[p], r % 2 ? ReadState::Unread : ReadState::Read);
            }));
        }
    }
    auto median = [](std::vector<double> times) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        return times[times.size() / 2];
    };
    for (int p = 0; p < 5; ++p) {
        openAt[p] = median(opens[p]);
        markAt[p] = median(marks[p]);
        std::printf("position %6d: open %.3f ms, mark %.3f ms\n", positions[p], openAt[p] * 1e3,
                    markAt[p] * 1e3);
    }
    double offsetFirst = Time([&] { plain.IdAtByOffset(0); });
    double offsetLast = Time([&] { plain.IdAtByOffset(kItems - 1); });
    std::printf("plain SQLite by OFFSET: position 0 %.3f ms, position %d %.3f ms\n",
                offsetFirst * 1e3, kItems - 1, offsetLast * 1e3);

    fs::remove_all(folder);

    double perRowSmall = listSmall / kSmall;
    double perRowLarge = listLarge / kItems;
    const Target targets[] = {
        {"store-vs-plain", storeTime / plainStoreTime, 2.0, "x"},
        {"list-vs-plain", listLarge / plainListLarge, 2.0, "x"},
        {"list-linear", perRowLarge / perRowSmall, 1.5, "x per row, 100000 vs 10000"},
        {"open-last-vs-first", openAt[4] / openAt[0], 2.0, "x"},
        {"mark-last-vs-first", markAt[4] / markAt[0], 2.0, "x"},
    };
    int failed = 0;
    for (const Target& t : targets) {
        bool pass = t.measured <= t.goal;
        failed += !pass;
        std::printf("target %s: %.2f%s (goal <= %.1f%s) %s\n", t.name.c_str(), t.measured,
                    t.unit.c_str(), t.goal, t.unit.c_str(), pass ? "PASS" : "FAIL");
    }
    return failed ? 1 : 0;
}

}  // namespace
}  // namespace vantrel

int main() {
    return vantrel::Run();
}
