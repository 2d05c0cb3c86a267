/*
 * Turns store names and item titles into file names and saves linked pages under them.
 * OfflinePageName does the replacing and shortening for both folder and page, and paths are
 * computed afresh from the two strings on each call, with no table kept. SaveOfflinePage and
 * OfflinePagePath therefore agree only while the naming stays deterministic; changing it orphans
 * pages already saved.
 */
#include "update/OfflinePages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>

#include "net/DownloadToFile.h"
#include "platform/Paths.h"

namespace vantrel {

namespace {

// Longest name in UTF-8 bytes: 255 less ".htm" and the download's temporary
// suffix (".XXXXXX.temp"), with room to spare.
constexpr size_t kMaxNameBytes = 200;
constexpr size_t kHashBytes = 9;  // "~" and 8 hex digits

// A surrogate without its partner falls in the last case and counts as 3.
size_t Utf8Bytes(char16_t unit, bool pair) {
    if (pair) {
        return 4;
    }
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

bool IsPairAt(std::u16string_view text, size_t i) {
    return text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

// Feeds each unit low byte first, so the result doesn't depend on the machine's byte order.
uint32_t Fnv1a(std::u16string_view text) {
    uint32_t hash = 2166136261u;
    for (char16_t unit : text) {
        hash = (hash ^ (unit & 0xFF)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    return hash;
}

// Characters a file name may not hold, each with its full-width look-alike;
// a NUL, which no file name can hold either, becomes U+FFFD.
struct CLookAlike {
    char16_t from;
    char16_t to;
};
constexpr CLookAlike kLookAlikes[] = {
    {u'\\', u'、'}, {u'?', u'？'}, {u'<', u'〈'}, {u'>', u'〉'}, {u'|', u'｜'},
    {u'/', u'／'},  {u':', u'：'}, {u'*', u'＊'}, {u'"', u'“'},  {u'\0', u'\uFFFD'},
};

}  // namespace

std::u16string OfflinePageName(std::u16string_view title) {
    std::u16string name;
    name.reserve(title.size());
    for (char16_t c : title) {
        const auto* look = std::find_if(std::begin(kLookAlikes), std::end(kLookAlikes),
                                        [c](const CLookAlike& entry) { return entry.from == c; });
        name += look == std::end(kLookAlikes) ? c : look->to;
    }
    // Measured after the replacement, which can lengthen the name: '?' is 1 byte, its look-alike
    // 3.
    size_t bytes = 0;
    size_t cut = std::u16string::npos;  // where the shortened name ends
    for (size_t i = 0; i < name.size();) {
        bool pair = IsPairAt(name, i);
        bytes += Utf8Bytes(name[i], pair);
        // The cut leaves room for the hash. With 70 characters of 3 bytes (210), the 64th reaches
        // 192, over 191, so 63 stay: 189 + 9 = 198 bytes.
        if (cut == std::u16string::npos && bytes > kMaxNameBytes - kHashBytes) {
            cut = i;
        }
        i += pair ? 2 : 1;
    }
    if (bytes <= kMaxNameBytes) {
        return name;
    }
    char hash[16];
    // Hashes the title, not the name, so long titles differing only in replaced characters still
    // differ.
    std::snprintf(hash, sizeof hash, "~%08x", Fnv1a(title));
    name.resize(cut);
    for (const char* p = hash; *p; ++p) {
        name += static_cast<char16_t>(*p);
    }
    return name;
}

std::u16string OfflinePageFolder(std::u16string_view storeName) {
    std::u16string folder = OfflinePageName(storeName);
    if (folder.empty() || folder == u"." || folder == u"..") {
        // ".." becomes "_..", which no longer means the parent folder.
        folder.insert(0, u"_");
    }
    return AppFolder() + u"/OfflinePages/" + folder;
}

std::u16string OfflinePagePath(std::u16string_view storeName, std::u16string_view title) {
    return OfflinePageFolder(storeName) + u"/" + OfflinePageName(title) + u".htm";
}

bool SaveOfflinePage(const CNewsItem& item, bool useGateway, const std::atomic<bool>* stopFlag) {
    std::error_code ec;
    std::filesystem::create_directories(ToPath(OfflinePageFolder(item.storeName)), ec);
    CDownloadOptions options;
    options.stopFlag = stopFlag;
    return DownloadToFile(useGateway, item.link, OfflinePagePath(item.storeName, item.title), false,
                          GatewayAddress(), options) == 1;
}

}  // namespace vantrel
