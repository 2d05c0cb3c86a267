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
#include "update/FeedReader.h"
#include "update/Retention.h"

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
    // Paced (the default): a failure's status text is followed by the
    // failure sound where the failure calls for it and a pause, so that it
    // stays readable. Unpaced (the update worker): neither; the next feed's
    // status replaces it and the worker sounds once per update.
    void SetPaced(bool on) { paced = on; }

    // True when a feed was downloaded and read (RSS, Atom or JSON Feed),
    // whatever it held; also when it was damaged but its title or some
    // complete items could be read (damaged is then set, and its status text
    // shown for a moment). A failure sends its status text to notifyWindow
    // (40010 for the network, 40300 when the feed could not be written to
    // the local disk, 40012 for a document from which nothing can be read,
    // 40302 for one that is no feed), may play the failure sound, pauses the
    // calling thread and returns false with title and items unchanged; a
    // stopped download returns false without a report. Also removes the
    // temporary files that downloads to the same scratch file left when
    // their process was killed.
    bool Refresh(const std::u16string& url, const std::u16string& storeName, bool useGateway);
    // Where Refresh downloads the feed; empty (the default): the update's
    // scratch file. The title fetch and the command-line tool use their own,
    // so they never take the place of an update's feed.
    void SetScratchFile(const std::u16string& path) { scratchFile = path; }
    // The second half of Refresh on a feed file already on disk: read and
    // map it, or report a data-source failure (errorText tells why). Relative
    // addresses resolve against the source's address, and the source's
    // charset stands in for an encoding the document does not declare.
    bool LoadFeedFile(const std::u16string& path);
    // Where the next LoadFeedFile's file came from; Refresh sets it from the
    // download.
    void SetSource(const CFeedSource& newSource) { source = newSource; }
    const CFeedSource& Source() const { return source; }
    // Saves each item's linked page for offline reading (only after a
    // download), advancing progress on window by 100 / items per item.
    void SaveOfflinePages(CNotifyWindow* window);

    // Item operations (the item store). StoreItems returns 0 when the
    // volume could not be written (a full disk): none of the feed's new
    // items is stored then, and what was stored before stays. After a
    // successful store it applies retention (ApplyRetention), and the
    // tombstones of items the feed no longer lists are dropped (not after a
    // damaged feed, which may list only some of its items).
    int StoreItems();
    int GetItemCount(const std::u16string& name);
    CNewsItem ReadItem(const std::u16string* name, uint32_t position);
    std::u16string ReadDescription(const std::u16string& name, uint32_t position);
    int SetReadState(const std::u16string& name, uint32_t position, ReadState state);
    int AddToFavourites(const CNewsItem& item);
    // The same as ReadDescription and SetReadState, for the record with this
    // id (CNewsItem::recordId): the item the user chose, even when an update
    // has shifted positions since the list was read. Same reports.
    std::u16string ReadDescriptionById(const std::u16string& name, int64_t recordId);
    int SetReadStateById(const std::u16string& name, int64_t recordId, ReadState state);
    // Every item of the database in position order (newest first), as ReadItem
    // reads them and with their record ids, in one pass: what the item list
    // shows. Returns the number of items, or -1 (with GetItemCount's reports)
    // when the database cannot be opened.
    int ReadItems(const std::u16string& name, std::vector<CNewsItem>& out);

    // The read items StoreItems keeps after storing (the settings' limits,
    // set by whoever updates); keep all by default.
    CRetention retention;
    CItemStore itemStore;
    std::u16string storeName;
    CNotifyWindow* notifyWindow = nullptr;
    std::u16string title;
    std::vector<CNewsItem> items;
    // The items the last StoreItems wrote that were not stored before (0
    // when it stored nothing).
    int newItems = 0;
    bool downloaded = false;
    bool useGateway = false;
    // Why the last failed Refresh could not download, and the parser's error
    // text of the last feed that could not be parsed (diagnostics).
    std::string downloadError;
    std::u16string errorText;
    // What the last LoadFeedFile read: the feed's format, and for a damaged
    // feed the first problem the parser met (damaged set); for a document
    // that is no feed, what it is instead, and whether it is a web page
    // (whose feeds FindFeedLinks may find).
    FeedFormat format = FeedFormat::None;
    bool damaged = false;
    std::u16string damage;
    std::string notAFeedReason;
    bool webPage = false;

private:
    void ReportFailure(int stringId, bool sound, int pauseMs);

    const std::atomic<bool>* stopFlag = nullptr;
    bool paced = true;
    std::u16string scratchFile;
    CFeedSource source;
};

// The scratch files: the update's (AppFolder()/LocalFeeds/temp.xml) and the
// title fetch's, in the same folder.
std::u16string UpdateScratchFile();
std::u16string TitleScratchFile();

// The publication time of a pubDate text as a UTC file time (100 ns units
// since 1601-01-01), the sort key of the item store; the host's clock
// (Host().NowFileTime()) when the text holds no date. See ParsePubDate.
int64_t PubDateToFileTime(std::u16string_view pubDate);

}  // namespace vantrel
