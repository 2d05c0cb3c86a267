// Fills a data folder for the start-up benchmark (bench-startup.sh):
//
//   vantrel_bench_catalogue FOLDER FEEDS ITEMS
//
// FEEDS > 0: feedlist.lst with FEEDS feeds in categories of 20, each feed's
// store filled with ITEMS items (benchmarks/BenchItems.h), all unread.
// FEEDS = 0: the default catalogue stays (the program writes it at its first
// start) and its first feed's store, 1.xml, gets ITEMS items, so that the
// first item page can be opened. Either way the search index is brought up
// to date, as it is after any session of the window, so that the window has
// no indexing to do at start. Exits 1 with a message when a step fails.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchItems.h"
#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/CChannel.h"
#include "update/ItemSearch.h"
#include "update/ItemVolume.h"

namespace vantrel {
namespace {

constexpr int kFeedsPerCategory = 20;

// Stores count items of feed in batches of 50, oldest first, as updates do.
bool StoreFeed(const std::u16string& name, int first, int count) {
    CChannel channel;
    channel.storeName = name;
    for (int begin = first; begin < first + count; begin += 50) {
        channel.items.clear();
        for (int k = std::min(begin + 50, first + count) - 1; k >= begin; --k) {
            channel.items.push_back(bench::MakeItem(k));
        }
        if (channel.StoreItems() != 1) {
            return false;
        }
    }
    return true;
}

int Run(const std::string& folder, int feeds, int items) {
    SetAppFolder(Utf8ToUtf16(folder));
    if (!MountVolume(AppFolder() + u"/RSSBASE.dbs")) {
        std::fprintf(stderr, "cannot mount the volume in %s\n", folder.c_str());
        return 1;
    }
    if (feeds == 0) {
        if (!StoreFeed(u"1.xml", 0, items)) {
            std::fprintf(stderr, "cannot store the items of 1.xml\n");
            return 1;
        }
    } else {
        CCatalogue catalogue;
        CCatalogueNode* category = nullptr;
        for (int feed = 0; feed < feeds; ++feed) {
            if (feed % kFeedsPerCategory == 0) {
                category = catalogue.AppendCategory(
                    u"分类 " + Ascii(std::to_string(feed / kFeedsPerCategory + 1)));
            }
            auto entry = std::make_shared<CFeedEntry>();
            const std::string number = std::to_string(feed + 1);
            entry->url = Ascii("http://127.0.0.1:9/feeds/" + number + ".xml");
            entry->fileName = Ascii(number + ".xml");
            const std::u16string name = entry->fileName;
            catalogue.AppendFeed(category, u"新闻源 " + Ascii(number), std::move(entry));
            if (!StoreFeed(name, feed * items, items)) {
                std::fprintf(stderr, "cannot store the items of %s\n", number.c_str());
                return 1;
            }
        }
        if (!CFeedListFile().SaveFeedList(catalogue)) {
            std::fprintf(stderr, "cannot write the feed list in %s\n", folder.c_str());
            return 1;
        }
    }
    int64_t left = SearchBacklog();
    while (left > 0) {
        left = IndexSearchBacklog(500);
    }
    if (left < 0) {
        std::fprintf(stderr, "cannot index the search backlog\n");
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vantrel_bench_catalogue FOLDER FEEDS ITEMS\n");
        return 2;
    }
    return vantrel::Run(argv[1], std::atoi(argv[2]), std::atoi(argv[3]));
}
