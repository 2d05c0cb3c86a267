// Fuzz target for feeds: the input is a downloaded feed file, read as an
// update reads it (RSS, Atom or JSON Feed; both text readings, and a damaged
// document's valid reading) and mapped onto a channel title and items, with
// relative addresses resolved against a feed address; then each item's
// publication date is converted for the store.
// The file lives in memory (memfd) and is reached through /proc/self/fd,
// so runs touch no disk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Host.h"
#include "platform/Text.h"
#include "update/CChannel.h"

namespace {

// A failed parse pauses so that its status text stays readable; not here.
class CQuietHost : public vantrel::CHost {
public:
    void Pause(int) override {}
};

int FeedFile() {
    static const int fd = [] {
        int f = memfd_create("feed.xml", 0);
        if (f < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        return f;
    }();
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CQuietHost host;
    vantrel::SetHost(&host);
    const int fd = FeedFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("feed file");
        std::abort();
    }
    static const std::u16string path = vantrel::Utf8ToUtf16("/proc/self/fd/" + std::to_string(fd));

    vantrel::CChannel channel;
    channel.storeName = u"1.xml";
    channel.SetSource({u"https://feeds.example.com/blog/feed.xml", {}});
    if (channel.LoadFeedFile(path)) {
        for (const vantrel::CNewsItem& item : channel.items) {
            if (item.storeName != channel.storeName) {
                std::fprintf(stderr, "feed: item without its store name\n");
                std::abort();
            }
            vantrel::PubDateToFileTime(item.pubDate);
        }
    } else if (!channel.items.empty()) {
        std::fprintf(stderr, "feed: a failed load gave items\n");
        std::abort();
    }
    return 0;
}
