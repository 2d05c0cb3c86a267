// The core half of the full-disk test (full_disk.sh runs it on a small
// tmpfs). Qt-free: the same catalogue, settings, item store and download code
// the program runs, driven directly.
//
//   seed DATA WWW URL   writes the catalogue (two categories, feed "Full Disk
//                       News" at URL + "/news.xml" with store 1.xml), the
//                       settings (full screen on), the feed and a big page in
//                       WWW; updates the feed and marks every tenth item read
//   fill DATA FREE      fills the file system of DATA until at most FREE
//                       bytes are left (the file DATA/../filler)
//   full DATA URL       on a full disk: the feed list and settings saves are
//                       refused and leave the old files whole, storing a
//                       feed's items is rolled back, an offline page leaves
//                       nothing behind; after freeing the space the same
//                       saves succeed
//
// Each step prints "ok ..." lines with its counts, or "FAIL ..." and exits 1.
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/CSettings.h"
#include "base/Messages.h"
#include "base/Strings.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/TestUtil.h"
#include "update/CChannel.h"
#include "update/CItemStore.h"
#include "update/ItemVolume.h"
#include "update/OfflinePages.h"

namespace fs = std::filesystem;
using namespace vantrel;

namespace {

constexpr char16_t kStore[] = u"1.xml";
constexpr int kSeedItems = 120;
constexpr int kMoreItems = 60;

int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

class CStatusLog : public CNotifyWindow {
public:
    void SendStatusText(const std::u16string& text) override { texts.push_back(text); }
    void SendProgress(int, int64_t) override {}
    int Count(int textId) const {
        int n = 0;
        for (const auto& text : texts) {
            n += text == LoadString(textId) ? 1 : 0;
        }
        return n;
    }
    std::vector<std::u16string> texts;
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An RSS feed of count items from first on, each with a description of about
// 2 KB, so that a feed of 120 items needs some 300 KB on any disk.
std::string MakeFeed(int first, int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>Full Disk News</title>";
    const std::string filler(2000, 'x');
    for (int i = first + count - 1; i >= first; --i) {  // newest first, as feeds list them
        const std::string n = std::to_string(i);
        xml += "<item><title>Item " + n + "</title><link>http://127.0.0.1/item/" + n +
               "</link><description>" + n + " " + filler +
               "</description><pubDate>Tue, 05 Sep 2006 06:" + std::to_string(10 + i % 50) +
               ":00 GMT</pubDate></item>";
    }
    return xml + "</channel></rss>\n";
}

// The items of the store as "title=readState" lines, in list order.
std::string ItemsText(int& count) {
    CChannel channel;
    std::vector<CNewsItem> items;
    count = channel.ReadItems(kStore, items);
    std::string text;
    for (const CNewsItem& item : items) {
        text += Utf16ToUtf8(item.title) + "=" + Utf16ToUtf8(ReadStateText(item.readState)) + "\n";
    }
    return text;
}

int CountLeftovers(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        n += name.find(".saving.") != std::string::npos || name.ends_with(".temp") ? 1 : 0;
    }
    return n;
}

fs::path FillerPath(const fs::path& data) {
    return data.parent_path() / "filler";
}

uint64_t FreeBytes(const fs::path& data) {
    struct statvfs st {};
    return statvfs(data.c_str(), &st) == 0 ? uint64_t(st.f_bavail) * st.f_frsize : 0;
}

// Appends to the filler in ever smaller pieces until at most keep bytes are
// free (keep 0: until not even one byte fits).
void Fill(const fs::path& data, uint64_t keep) {
    int fd = open(FillerPath(data).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::string block(1 << 16, 'f');
    for (size_t piece = block.size(); piece > 0; piece /= 4) {
        for (int bound = 0; bound < 100000; ++bound) {
            const uint64_t free = FreeBytes(data);
            if (free <= keep || (keep > 0 && free - keep < piece)) {
                break;
            }
            if (write(fd, block.data(), piece) != ssize_t(piece)) {
                break;
            }
        }
    }
    close(fd);
}

int Seed(const fs::path& data, const fs::path& www, const std::string& url) {
    WriteBytes(www / "news.xml", MakeFeed(0, kSeedItems));
    WriteBytes(www / "page.html", "<html><body>" + std::string(400000, 'p') + "</body></html>");
    fs::create_directories(data / "LocalFeeds");
    WriteBytes(data / "LocalFeeds" / "more.xml", MakeFeed(0, kSeedItems + kMoreItems));

    CSettings settings;
    settings.fontSize = 2;
    settings.fullScreen = true;
    Check(SaveSettings(settings), "seed: settings saved");
    CCatalogue catalogue;
    CCatalogueNode* news = catalogue.AppendCategory(u"新闻");
    catalogue.AppendFeed(
        news, u"Full Disk News",
        std::make_shared<CFeedEntry>(CFeedEntry{Utf8ToUtf16(url + "/news.xml"), kStore}));
    CCatalogueNode* other = catalogue.AppendCategory(u"其他");
    catalogue.AppendFeed(
        other, u"Spare",
        std::make_shared<CFeedEntry>(CFeedEntry{Utf8ToUtf16(url + "/spare.xml"), u"2.xml"}));
    Check(CFeedListFile().SaveFeedList(catalogue), "seed: feed list saved");

    if (!MountVolume(ItemVolumePath())) {
        Check(false, "seed: the item volume mounts");
        return 1;
    }
    CChannel channel;
    channel.SetScratchFile(AppFolder() + u"/LocalFeeds/seed.xml");
    Check(
        channel.Refresh(Utf8ToUtf16(url + "/news.xml"), kStore, false) && channel.StoreItems() == 1,
        "seed: the feed is downloaded and stored");
    std::vector<CNewsItem> items;
    channel.ReadItems(kStore, items);
    int marked = 0;
    for (size_t i = 0; i < items.size(); i += 10) {
        marked += channel.SetReadStateById(kStore, items[i].recordId, ReadState::Read);
    }
    fs::remove(data / "LocalFeeds" / "seed.xml");
    Check(int(items.size()) == kSeedItems && marked == kSeedItems / 10,
          "seed: " + std::to_string(items.size()) + " items, " + std::to_string(marked) + " read");
    return failures == 0 ? 0 : 1;
}

int Full(const fs::path& data, const std::string& url) {
    test::CSilentHost host;
    SetHost(&host);
    // Mounted while there is room, as the program mounts it at start-up.
    if (!MountVolume(ItemVolumePath())) {
        Check(false, "full: the item volume mounts");
        return 1;
    }
    int itemsBefore = 0;
    const std::string itemsText = ItemsText(itemsBefore);
    const std::string feedListBytes = ReadBytes(FeedListPath());
    const std::string settingsBytes = ReadBytes(SettingsPath());

    Fill(data, 0);
    Check(FreeBytes(data) == 0, "full: the disk is full");

    // The saves: refused, the old files whole, no temporary file left.
    int refused = 0;
    CCatalogue catalogue;
    CFeedListFile().LoadFeedList(catalogue);
    catalogue.AppendCategory(u"满盘时新增的分类 " + std::u16string(200, u'长'));
    refused += CFeedListFile().SaveFeedList(catalogue) ? 0 : 1;
    CSettings settings;
    LoadSettings(settings);
    settings.fullScreen = false;
    settings.fontSize = 4;
    refused += SaveSettings(settings) ? 0 : 1;

    // The items: a feed of 60 new ones is stored in one transaction that
    // the full disk rolls back, reported with 40240.
    CStatusLog log;
    CChannel channel;
    channel.SetNotifyWindow(&log);
    channel.storeName = kStore;
    const bool loaded = channel.LoadFeedFile(AppFolder() + u"/LocalFeeds/more.xml");
    const int stored = channel.StoreItems();
    Check(loaded && stored == 0 && log.Count(IDS_WRITE_RECORD_FAILED) == 1,
          "full: storing 60 new items fails with 40240 (result " + std::to_string(stored) + ")");
    refused += stored == 0 ? 1 : 0;

    // An offline page: no file that could pass for a saved copy.
    CNewsItem page;
    page.title = u"Big page";
    page.link = Utf8ToUtf16(url + "/page.html");
    page.storeName = kStore;
    const bool pageSaved = SaveOfflinePage(page, false);
    const bool pageLeft = FileExists(OfflinePagePath(kStore, page.title));
    Check(!pageSaved && !pageLeft, "full: the offline page is not saved and leaves no file");
    refused += pageSaved ? 0 : 1;

    int damaged = 0;
    damaged += ReadBytes(FeedListPath()) == feedListBytes ? 0 : 1;
    damaged += ReadBytes(SettingsPath()) == settingsBytes ? 0 : 1;
    int itemsAfter = 0;
    damaged += ItemsText(itemsAfter) == itemsText ? 0 : 1;
    const int leftovers = CountLeftovers(data);
    Check(refused == 4 && damaged == 0 && leftovers == 0 && itemsAfter == itemsBefore,
          "full: " + std::to_string(refused) + " writes refused, " + std::to_string(damaged) +
              " files damaged, " + std::to_string(leftovers) + " temporary files left, " +
              std::to_string(itemsAfter) + " items and their read marks kept");

    // Space again: the same saves succeed, and the new items join the old.
    fs::remove(FillerPath(data));
    const bool savedLater = CFeedListFile().SaveFeedList(catalogue) && SaveSettings(settings);
    CCatalogue reread;
    CFeedListFile().LoadFeedList(reread);
    CSettings settingsReread;
    LoadSettings(settingsReread);
    CChannel again;
    again.storeName = kStore;
    again.LoadFeedFile(AppFolder() + u"/LocalFeeds/more.xml");
    int itemsLater = 0;
    const bool storedLater = again.StoreItems() == 1;
    const std::string laterText = ItemsText(itemsLater);
    // Every old item is there with its read mark.
    bool marksKept = true;
    for (size_t at = 0, end; (end = itemsText.find('\n', at)) != std::string::npos; at = end + 1) {
        marksKept =
            marksKept &&
            ("\n" + laterText).find("\n" + itemsText.substr(at, end - at + 1)) != std::string::npos;
    }
    Check(savedLater && reread.Categories().size() == 3 && settingsReread.fontSize == 4 &&
              storedLater && itemsLater == itemsBefore + kMoreItems && marksKept,
          "freed: saves succeed again, " + std::to_string(itemsLater) + " items");

    // Back to the seeded files for the window half of the test.
    WriteFileAtomic(FeedListPath(), feedListBytes);
    WriteFileAtomic(SettingsPath(), settingsBytes);
    SetHost(nullptr);
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: fulldisk_core seed|fill|full DATA ...\n");
        return 2;
    }
    const fs::path data = fs::absolute(args[1]);
    SetAppFolder(Utf8ToUtf16(data.string()));
    if (args[0] == "seed" && args.size() == 4) {
        return Seed(data, args[2], args[3]);
    }
    if (args[0] == "fill" && args.size() == 3) {
        Fill(data, std::stoull(args[2]));
        std::printf("ok filled: %llu bytes free\n", (unsigned long long)FreeBytes(data));
        return 0;
    }
    if (args[0] == "full" && args.size() == 3) {
        return Full(data, args[2]);
    }
    std::fprintf(stderr, "usage: fulldisk_core seed|fill|full DATA ...\n");
    return 2;
}
