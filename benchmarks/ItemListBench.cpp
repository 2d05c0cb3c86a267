// Opening a feed of 10,000 items in the item list: FillFromStore (reading
// every row's record in one query) and the first paint of the list, in an
// off-screen window of 480 x 640, in a program that has already drawn text
// (its fonts are loaded, as in the running reader, whose feed tree is drawn
// before any feed is opened). Each run fills the list anew; the figure is the
// median of the runs, the slowest is printed beside it.
//
// Prints its figures, then one line per target:
//   target <name>: <measured> (goal <goal>) PASS|FAIL
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/BenchItems.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "ui/CItemList.h"
#include "update/CChannel.h"
#include "update/ItemVolume.h"

namespace vantrel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kItems = 10000;
constexpr int kRuns = 9;
// A response within a tenth of a second is felt as immediate.
constexpr double kGoalMs = 100;

class CQuietHost : public CHost {
public:
    void Pause(int) override {}
};

class CNoHost : public CItemListHost {
public:
    void ShowItem(std::unique_ptr<CNewsItem>) override {}
    void ShowScreen(Screen) override {}
    void ShowStatus(const std::u16string&) override {}
    void SetFavouritesView(bool) override {}
    void ShowListInsteadOfTree() override {}
};

int Run() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    SetAppFolder(Utf8ToUtf16(pattern));
    CQuietHost quiet;
    SetHost(&quiet);
    if (!MountVolume(AppFolder() + u"/RSSBASE.dbs")) {
        std::fprintf(stderr, "cannot mount the volume\n");
        return 1;
    }
    {
        CChannel channel;
        channel.storeName = u"1.xml";
        for (int k = kItems - 1; k >= 0; --k) {
            channel.items.push_back(bench::MakeItem(k));
        }
        channel.StoreItems();
    }

    CNoHost host;
    CItemList list(host);
    list.resize(480, 640);
    list.show();
    QApplication::processEvents();
    // The reader has drawn its tree and status line before a feed is opened.
    {
        QLabel warm(QStringLiteral("欢迎使用Vantrel 新闻标题 Mon, 14 Nov 2023 22:13:20 GMT"));
        warm.grab();
    }

    std::vector<double> runs;
    int rows = 0;
    for (int run = 0; run < kRuns; ++run) {
        list.Clear();
        QApplication::processEvents();
        const auto start = Clock::now();
        list.FillFromStore(CFeedEntry{u"", u"1.xml"});
        list.repaint();
        QApplication::processEvents();
        runs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        rows = list.RowCount();
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    SetHost(nullptr);

    std::printf("rows shown: %d\n", rows);
    std::printf("open %d items (ms):", kItems);
    for (double ms : runs) {
        std::printf(" %.1f", ms);
    }
    std::printf("\n");
    std::vector<double> sorted = runs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("slowest run: %.1f ms\n", sorted.back());
    const bool pass = rows == kItems && median <= kGoalMs;
    std::printf("target itemlist-open-10000: %.1f ms (goal <= %.0f ms) %s\n", median, kGoalMs,
                pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return vantrel::Run();
}
