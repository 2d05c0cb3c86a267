// Triage over 200 feeds and 100,000 items: search for a two-character
// Chinese word and for an English word through the index, beside a plain
// LIKE scan of titles and descriptions; reading every feed's unread count as
// the tree does (kept by triggers) beside a recount, and after marking one
// item; retention of one feed of 100,000 read items down to 1,000, with the
// file's size before and after.
//
// Prints its figures, then one line per target:
//   target <name>: <measured> (goal <goal>) PASS|FAIL
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/CSqliteDb.h"
#include "platform/CSqliteStatement.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ItemSearch.h"
#include "update/ItemVolume.h"
#include "update/Retention.h"
#include "update/StoreTriage.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFeeds = 200;
constexpr int kPerFeed = 500;
constexpr int kBig = 100000;
constexpr int kKeep = 1000;
constexpr int kRounds = 7;

const char16_t* const kChinese[] = {u"智能", u"经济", u"天气", u"体育", u"科技", u"教育",
                                    u"市场", u"政策", u"健康", u"旅游", u"文化", u"交通"};
const char* const kEnglish[] = {"update", "market",  "weather", "science", "policy",  "travel",
                                "health", "culture", "traffic", "sports",  "economy", "school"};
constexpr int kWords = 12;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The median of rounds runs of work, in seconds.
double Median(const std::function<void()>& work, int rounds = kRounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(Seconds(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Item k: two of the Chinese words inside a longer title, an English word,
// and a description of markup around more of both.
CNewsItem Item(int k) {
    CNewsItem item;
    const int a = k % kWords;
    const int b = (k / kWords) % kWords;
    item.link = Ascii("https://news.example.org/" + std::to_string(k) + ".html");
    item.title = std::u16string(kChinese[a]) + kChinese[b] + u"新闻 " + Ascii(kEnglish[b]) +
                 u" report " + Ascii(std::to_string(k));
    item.description = u"<p class=\"lead\">今日" + std::u16string(kChinese[(a + 3) % kWords]) +
                       u"报道：<b>" + Ascii(kEnglish[(a + 5) % kWords]) +
                       u"</b> news &amp; more.</p><p>" + std::u16string(120, u'文') + u"</p>";
    if (k % 10000 == 7) {  // ten items with rare words
        item.title += u" 飞艇";
        item.description += u"<p>zeppelin</p>";
    }
    const std::time_t when = 1700000000 + static_cast<std::time_t>(k) * 60;
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    item.pubDate = Ascii(text);
    return item;
}

std::u16string FeedName(int feed) {
    return Ascii(std::to_string(feed + 1) + ".xml");
}

// Fills feed's store with items first .. first + count - 1 in batches of 50,
// as updates store them.
// Indexes the whole search backlog, 500 items a batch as the window does.
bool IndexBacklog() {
    int64_t left = SearchBacklog();
    while (left > 0) {
        left = IndexSearchBacklog(500);
    }
    return left == 0;
}

bool StoreFeed(const std::u16string& name, int first, int count) {
    CChannel channel;
    channel.storeName = name;
    for (int begin = first; begin < first + count; begin += 50) {
        channel.items.clear();
        for (int k = std::min(begin + 50, first + count) - 1; k >= begin; --k) {
            channel.items.push_back(Item(k));
        }
        if (channel.StoreItems() != 1) {
            return false;
        }
    }
    return true;
}

uintmax_t FileSize(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// The volume's file, with its log folded back into it first.
uintmax_t VolumeSize(const fs::path& file) {
    CSqliteDb db;
    if (ConnectVolume(db)) {
        db.Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    return FileSize(file);
}

size_t LikeScan(CSqliteDb& db, const std::u16string& word) {
    CSqliteStatement query(db,
                           "SELECT r.id FROM records r WHERE r.title LIKE ?1 OR "
                           "r.description LIKE ?1 ORDER BY r.pubTime DESC, r.id DESC LIMIT ?2");
    query.Bind(1, u"%" + word + u"%").Bind(2, static_cast<int64_t>(kSearchLimit));
    size_t rows = 0;
    while (query.Step() == SQLITE_ROW) {
        ++rows;
    }
    return rows;
}

struct Target {
    std::string name;
    double measured;
    double goal;
    const char* unit;
};

int Run() {
    char pattern[] = "/tmp/vantrel-bench-triage-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path file = folder / "RSSBASE.dbs";
    if (!MountVolume(Utf8ToUtf16(file.string()))) {
        std::fprintf(stderr, "cannot mount the volume\n");
        return 1;
    }
    std::vector<Target> targets;

    // 200 feeds of 500 items.
    auto start = Clock::now();
    for (int feed = 0; feed < kFeeds; ++feed) {
        if (!StoreFeed(FeedName(feed), feed * kPerFeed, kPerFeed)) {
            std::fprintf(stderr, "cannot store feed %d\n", feed);
            return 1;
        }
    }
    std::printf("store %d feeds of %d items (their ids queued for the index): %.2f s\n", kFeeds,
                kPerFeed, Seconds(start));
    // The indexer, as the window runs it after an update, in its batches.
    start = Clock::now();
    if (!IndexBacklog()) {
        std::fprintf(stderr, "cannot index the search backlog\n");
        return 1;
    }
    std::printf("index the backlog, 500 items a batch: %.2f s, %.1f MB\n", Seconds(start),
                VolumeSize(file) / 1048576.0);

    // Search.
    CSqliteDb plain;
    ConnectVolume(plain);
    const std::pair<const char*, std::u16string> searches[] = {
        {"Chinese word 智能 (25% of items)", u"智能"},
        {"English word market (8%)", u"market"},
        {"Chinese word 飞艇 (10 items)", u"飞艇"},
        {"English word zeppelin (10 items)", u"zeppelin"},
    };
    for (const auto& [what, word] : searches) {
        std::vector<CNewsItem> found;
        const double index = Median([&] { SearchItems(word, {}, kSearchLimit, found); });
        size_t likeRows = 0;
        const double like = Median([&] { likeRows = LikeScan(plain, word); }, 3);
        std::printf("search %s: index %.1f ms (%zu results), LIKE scan %.1f ms (%zu rows)\n", what,
                    index * 1e3, found.size(), like * 1e3, likeRows);
        targets.push_back({std::string("search ") + what, index * 1e3, 100, " ms"});
    }

    // Counts.
    std::vector<CStoreCounts> counts;
    const double kept = Median([&] { ReadStoreCounts(counts); });
    const double recount = Median([&] {
        CSqliteStatement query(plain,
                               "SELECT store, sum(readState = 'UnRead'), count(*) FROM records "
                               "GROUP BY store");
        while (query.Step() == SQLITE_ROW) {
        }
    });
    CChannel channel;
    std::vector<CNewsItem> items;
    channel.ReadItems(FeedName(17), items);
    const auto markStart = Clock::now();
    channel.SetReadStateById(FeedName(17), items[42].recordId, ReadState::Read);
    ReadStoreCounts(counts);
    const double markAndRead = Seconds(markStart);
    std::printf(
        "unread counts of %zu stores: %.3f ms kept by triggers, %.1f ms by a recount; "
        "mark one item and read the counts again: %.3f ms\n",
        counts.size(), kept * 1e3, recount * 1e3, markAndRead * 1e3);
    targets.push_back({"counts without recount", kept * 1e3, 10, " ms"});

    // Retention: a feed of 100,000 read items down to 1,000, in a volume of
    // its own so that the file sizes are its own.
    plain.Close();
    const fs::path bigFile = folder / "big" / "RSSBASE.dbs";
    fs::create_directories(bigFile.parent_path());
    if (!MountVolume(Utf8ToUtf16(bigFile.string())) || !StoreFeed(u"big.xml", 0, kBig) ||
        !MarkStoresRead({u"big.xml"}) || !IndexBacklog()) {
        std::fprintf(stderr, "cannot fill the retention volume\n");
        return 1;
    }
    const uintmax_t before = VolumeSize(bigFile);
    start = Clock::now();
    const VacuumSwitch vacuum = EnsureIncrementalVacuum();
    const double vacuumTime = Seconds(start);
    start = Clock::now();
    const int64_t pruned = ApplyRetention(u"big.xml", {0, kKeep}, 0, nullptr);
    const double pruneTime = Seconds(start);
    const uintmax_t after = VolumeSize(bigFile);
    std::printf(
        "retention %d -> %d items: switch to incremental vacuum (once) %.2f s%s, "
        "prune %lld items %.2f s; file %.1f MB before, %.1f MB after\n",
        kBig, kKeep, vacuumTime, vacuum == VacuumSwitch::Done ? "" : " (FAILED)",
        static_cast<long long>(pruned), pruneTime, before / 1048576.0, after / 1048576.0);

    fs::remove_all(folder);
    bool pass = pruned == kBig - kKeep;
    for (const Target& t : targets) {
        const bool ok = t.measured <= t.goal;
        pass = pass && ok;
        std::printf("target %s: %.2f%s (goal <= %.0f%s) %s\n", t.name.c_str(), t.measured, t.unit,
                    t.goal, t.unit, ok ? "PASS" : "FAIL");
    }
    return pass ? 0 : 1;
}

}  // namespace
}  // namespace vantrel

int main() {
    return vantrel::Run();
}
