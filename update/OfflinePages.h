#pragma once
// Offline copies of the pages items link to, saved after an update when the
// settings ask for it: AppFolder()/OfflinePages/<store>/<name>.htm, the body
// exactly as received.
#include <atomic>
#include <string>
#include <string_view>

#include "update/CNewsItem.h"

namespace vantrel {

// The file name (without ".htm") of the page of an item titled title: the
// title with \ ? < > | / * : and the double quote replaced by the full-width
// look-alikes 、？〈〉｜／＊：“ and a NUL by U+FFFD. A title whose name would not
// leave room for ".htm" and a temporary suffix within the file system's
// 255 bytes is cut at a character boundary and ends in "~" and 8 hex digits
// of a hash of the whole title, so long titles keep distinct names. The name
// never holds '/', so with ".htm" added it stays inside its folder.
std::u16string OfflinePageName(std::u16string_view title);

// The folder of a feed's pages: AppFolder()/OfflinePages/ + the store name
// made a safe folder name (as OfflinePageName, and never "", "." or "..").
std::u16string OfflinePageFolder(std::u16string_view storeName);

// The saved page of an item, whether it exists or not: what SaveOfflinePage
// writes and what the item page links to.
std::u16string OfflinePagePath(std::u16string_view storeName, std::u16string_view title);

// Saves the page at item.link to OfflinePagePath(item.storeName, item.title)
// unless that file exists already. True when the file exists afterwards,
// false when the download failed (nothing is written then). Runs on the
// update worker thread; stopFlag ends a transfer in progress.
bool SaveOfflinePage(const CNewsItem& item, bool useGateway,
                     const std::atomic<bool>* stopFlag = nullptr);

}  // namespace vantrel
