#pragma once
// The feed dialog's title fetch: the title of the feed at an address, and
// when the address is a web page that announces feeds, the first such feed's
// address and title instead.
#include <atomic>
#include <string>

namespace vantrel {

struct CTitleFetch {
    std::u16string url;       // the feed's address: the one asked, or the one the page announced
    std::u16string title;     // empty when none was found
    bool discovered = false;  // url is a feed the page at the asked address announced
};

// Downloads url into the title fetch's scratch file (never an update's) and
// reads the feed's title. A web page is searched for <link rel="alternate">
// feeds (RSS, Atom, JSON Feed); the first one is fetched for its title (the
// page's name for it when the feed itself has none). Runs on any thread; a
// raised stop flag ends it promptly with what it had.
CTitleFetch FetchFeedTitle(const std::u16string& url, bool useGateway,
                           const std::atomic<bool>* stop);

}  // namespace vantrel
