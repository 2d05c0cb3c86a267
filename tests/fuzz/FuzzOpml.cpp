// Fuzz target for OPML import: the input is parsed as an OPML file through
// the XML DOM and read into categories and feeds. The lists must agree with
// each other and the dialog's orderings must be sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "catalogue/COpmlReader.h"

using vantrel::COpmlReader;

namespace {

// The abort is what makes the fuzzer record the input as a crash.
void Fail(const char* what) {
    std::fprintf(stderr, "opml: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COpmlReader reader;
    const COpmlReader::Result result =
        reader.ReadFromMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    // The checks below run after a failed read too, with one category and no feeds: lastCategory
    // must then be 0.
    if (result != COpmlReader::Result::Ok &&
        (reader.categories.size() != 1 || !reader.feeds.empty())) {
        Fail("a failed read left entries");
    }
    // An empty category list fails here as well, since no index is below a size of 0.
    if (reader.lastCategory < 0 ||
        static_cast<size_t>(reader.lastCategory) >= reader.categories.size()) {
        Fail("lastCategory out of range");
    }
    std::vector<int32_t> counted(reader.categories.size(), 0);
    for (const auto& feed : reader.feeds) {
        // Must precede the increment, which would otherwise write outside counted.
        if (feed.category < 0 || static_cast<size_t>(feed.category) >= reader.categories.size()) {
            Fail("feed category out of range");
        }
        ++counted[static_cast<size_t>(feed.category)];
    }
    // Feeds in categories 0, 2, 2 of three give counts 1, 0, 2.
    for (size_t i = 0; i < counted.size(); ++i) {
        if (counted[i] != reader.categories[i].feedCount) {
            Fail("feedCount does not match the feeds");
        }
    }
    const std::vector<size_t> order = reader.FeedsInDialogOrder();
    std::vector<bool> seen(reader.feeds.size(), false);
    if (order.size() != reader.feeds.size()) {
        Fail("dialog order is not a permutation");
    }
    for (size_t index : order) {
        // With the sizes equal, no repeat means no feed is missing: for three feeds, 0, 2, 2 stops
        // at the second 2.
        if (index >= seen.size() || seen[index]) {
            Fail("dialog order is not a permutation");
        }
        seen[index] = true;
    }
    for (size_t index : reader.ShownCategories()) {
        // feedCount was matched against the feeds above, so zero here means a really empty
        // category.
        if (index >= reader.categories.size() || reader.categories[index].feedCount == 0) {
            Fail("shown category without feeds");
        }
    }
    return 0;
}
