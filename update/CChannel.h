#pragma once
// A CChannel stands for one feed while it is refreshed: Refresh downloads and
// maps the feed onto a title and items; the item operations store and read
// them. It is used by one thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "update/CItemStore.h"
#include "update/CNewsItem.h"

namespace vantrel {

class CNotifyWindow;

class CChannel {
public:
    CChannel();
    // Runs Refresh at once (the title fetch).
    CChannel(const std::u16string& url, const std::u16string& storeName, bool useGateway);
    virtual ~CChannel();

    void SetNotifyWindow(CNotifyWindow* window) { notifyWindow = window; }
    // Set by whoever may stop the work (the update worker's stop flag); a
    // transfer in progress ends promptly when it turns true.
    void SetStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

    // True when a document was downloaded and parsed, whatever it held.
    bool Refresh(const std::u16string& url, const std::u16string& storeName, bool useGateway);
    // Saves each item's linked page for offline reading (only after a
    // download), advancing progress on window by 100 / items per item.
    void SaveOfflinePages(CNotifyWindow* window);

    // Item operations (the item store).
    int StoreItems();
    int GetItemCount(const std::u16string& name);
    CNewsItem ReadItem(const std::u16string* name, uint32_t position);
    std::u16string ReadDescription(const std::u16string& name, uint32_t position);
    int SetReadState(const std::u16string& name, uint32_t position, const std::u16string& state);
    int AddToFavourites(const CNewsItem& item);
    // The same as ReadDescription and SetReadState, for the record with this
    // id (CNewsItem::recordId): the item the user chose, even when an update
    // has shifted positions since the list was read. Same reports.
    std::u16string ReadDescriptionById(const std::u16string& name, int64_t recordId);
    int SetReadStateById(const std::u16string& name, int64_t recordId, const std::u16string& state);
    // Every item of the database in position order (newest first), as ReadItem
    // reads them and with their record ids, in one pass: what the item list
    // shows. Returns the number of items, or -1 (with GetItemCount's reports)
    // when the database cannot be opened.
    int ReadItems(const std::u16string& name, std::vector<CNewsItem>& out);

    CItemStore itemStore;
    std::u16string storeName;
    CNotifyWindow* notifyWindow = nullptr;
    std::u16string title;
    std::vector<CNewsItem> items;
    bool downloaded = false;
    bool useGateway = false;

private:
    const std::atomic<bool>* stopFlag = nullptr;
};

// The publication time of a pubDate text as a file time (100 ns units since
// 1601-01-01), the sort key of the item store.
int64_t PubDateToFileTime(std::u16string_view pubDate);

}  // namespace vantrel
