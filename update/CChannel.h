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
class CXmlDoc;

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

    // True when a document was downloaded and parsed, whatever it held. A
    // failure sends its status text to notifyWindow (40010 for the network,
    // 40300 when the feed could not be written to the local disk, 40012 for
    // a document that cannot be parsed), may play the failure sound, pauses
    // the calling thread and returns false with title and items unchanged; a
    // stopped download returns false without a report. Also removes the
    // temporary files that downloads to the same scratch file left when
    // their process was killed.
    bool Refresh(const std::u16string& url, const std::u16string& storeName, bool useGateway);
    // Where Refresh downloads the feed; empty (the default): the update's
    // scratch file. The title fetch and the command-line tool use their own,
    // so they never take the place of an update's feed.
    void SetScratchFile(const std::u16string& path) { scratchFile = path; }
    // The second half of Refresh on a feed file already on disk: parse and
    // map it, or report a data-source failure (errorText tells why).
    bool LoadFeedFile(const std::u16string& path);
    // Saves each item's linked page for offline reading (only after a
    // download), advancing progress on window by 100 / items per item.
    void SaveOfflinePages(CNotifyWindow* window);

    // Item operations (the item store). StoreItems returns 0 when the
    // volume could not be written (a full disk): none of the feed's new
    // items is stored then, and what was stored before stays.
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
    // Why the last failed Refresh could not download, and the parser's error
    // text of the last feed that could not be parsed (diagnostics).
    std::string downloadError;
    std::u16string errorText;

private:
    void ReportFailure(int stringId, bool sound, int pauseMs);

    const std::atomic<bool>* stopFlag = nullptr;
    std::u16string scratchFile;
};

// The scratch files: the update's (AppFolder()/LocalFeeds/temp.xml) and the
// title fetch's, in the same folder.
std::u16string UpdateScratchFile();
std::u16string TitleScratchFile();

// Maps a parsed RSS document (0.9x, 1.0 or 2.0) onto a channel title and
// items, appended to items in document order, each given storeName. A
// document without a channel gives nothing; title is set only when the
// channel has one. Shared by Refresh and the command-line tool.
void MapRssDocument(CXmlDoc& doc, const std::u16string& storeName, std::u16string& title,
                    std::vector<CNewsItem>& items);

// The publication time of a pubDate text as a UTC file time (100 ns units
// since 1601-01-01), the sort key of the item store; the host's clock
// (Host().NowFileTime()) when the text holds no date. See ParsePubDate.
int64_t PubDateToFileTime(std::u16string_view pubDate);

}  // namespace vantrel
