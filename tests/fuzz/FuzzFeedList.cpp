// Fuzz target for the feed list file: the input is read as feedlist.lst,
// the catalogue written back and the written bytes read again. What was read
// must survive the round trip unchanged, and writing is then stable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"

using vantrel::CCatalogue;
using vantrel::CCatalogueNode;

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "feed list round trip: %s\n", what);
    std::abort();
}

void ExpectSame(const CCatalogue& a, const CCatalogue& b) {
    if (a.Categories().size() != b.Categories().size()) {
        Fail("category count differs");
    }
    for (size_t c = 0; c < a.Categories().size(); ++c) {
        const CCatalogueNode& ca = *a.Categories()[c];
        const CCatalogueNode& cb = *b.Categories()[c];
        if (ca.text != cb.text || ca.Children().size() != cb.Children().size()) {
            Fail("category differs");
        }
        for (size_t f = 0; f < ca.Children().size(); ++f) {
            const CCatalogueNode& fa = *ca.Children()[f];
            const CCatalogueNode& fb = *cb.Children()[f];
            if (!fa.entry || !fb.entry) {
                Fail("feed without entry");
            }
            if (fa.text != fb.text || fa.entry->url != fb.entry->url ||
                fa.entry->fileName != fb.entry->fileName) {
                Fail("feed differs");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CCatalogue first;
    vantrel::ReadFeedList(bytes, first);
    const std::string written = vantrel::WriteFeedList(first);

    CCatalogue second;
    vantrel::ReadFeedList(written, second);
    ExpectSame(first, second);
    if (vantrel::WriteFeedList(second) != written) {
        Fail("second write differs");
    }
    return 0;
}
