#include "update/TitleFetch.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/HtmlLinks.h"
#include "platform/Paths.h"
#include "update/CChannel.h"

namespace vantrel {

namespace {

// Store name given to the fetched channel; no item store is touched.
constexpr char16_t kFetchStoreName[] = u"temp.xml";

// A web page is read only this far for its links: they stand in its head.
constexpr size_t kPageBytes = 1 << 20;

std::string ReadPage(const std::u16string& path) {
    std::ifstream in(ToPath(path), std::ios::binary);
    std::string bytes(kPageBytes, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

CTitleFetch FetchFeedTitle(const std::u16string& url, bool useGateway,
                           const std::atomic<bool>* stop) {
    CTitleFetch result;
    result.url = url;
    CChannel channel;
    channel.SetScratchFile(TitleScratchFile());
    channel.SetStopFlag(stop);
    if (channel.Refresh(url, kFetchStoreName, useGateway) || !channel.webPage ||
        (stop && stop->load())) {
        result.title = channel.title;
        return result;
    }
    const std::vector<CFeedLink> links =
        FindFeedLinks(ReadPage(TitleScratchFile()), channel.Source().charset, channel.Source().url);
    if (links.empty()) {
        return result;
    }
    // A plain application/json link is often no feed at all (a site's web
    // API announces itself so): any feed of a feed type comes first.
    auto chosen = std::find_if(links.begin(), links.end(), [](const CFeedLink& link) {
        return link.type != "application/json";
    });
    const CFeedLink& feed = chosen != links.end() ? *chosen : links.front();
    CChannel announced;
    announced.SetScratchFile(TitleScratchFile());
    announced.SetStopFlag(stop);
    announced.Refresh(feed.url, kFetchStoreName, useGateway);
    result.url = feed.url;
    result.discovered = true;
    result.title = announced.title.empty() ? feed.title : announced.title;
    return result;
}

}  // namespace vantrel
