#include "update/CChannel.h"

#include <filesystem>

#include "markup/CXmlDoc.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "resources/Strings.h"
#include "shell/Messages.h"
#include "update/OfflinePages.h"

namespace vantrel {

namespace {

// Pauses after a failure, so that its status text stays readable.
constexpr int kPauseAfterFailureMs = 1000;
constexpr int kPauseAfterParseFailureMs = 3000;

std::u16string LocalFeedsFolder() {
    return AppFolder() + u"/LocalFeeds";
}

// The decoded text of the first child element called name of the current
// element, or nothing; the child search starts again from the first child
// afterwards, so each field is found wherever it stands.
void ReadField(CXmlDoc& doc, std::u16string_view name, std::u16string& field) {
    if (doc.SeekChild(name)) {
        doc.Descend();
        field = doc.ElementText(doc.CurrentElement());
        doc.Ascend();
    }
    doc.SetCursor(doc.CurrentParent(), doc.CurrentElement(), 0);
}

}  // namespace

std::u16string UpdateScratchFile() {
    return LocalFeedsFolder() + u"/temp.xml";
}

std::u16string TitleScratchFile() {
    return LocalFeedsFolder() + u"/title.xml";
}

void MapRssDocument(CXmlDoc& doc, const std::u16string& storeName, std::u16string& title,
                    std::vector<CNewsItem>& items) {
    doc.SetCursor(0, 0, 0);
    if (!doc.SeekChild(u"channel")) {
        return;  // well formed, but not RSS
    }
    doc.Descend();
    if (doc.SeekChild(u"title")) {
        doc.Descend();
        title = doc.ElementText(doc.CurrentElement());
        doc.Ascend();
    }
    // The items of the channel (RSS 0.9x and 2.0); then, when the root holds
    // items after the channel (RSS 1.0), all items of the root.
    for (;;) {
        while (doc.SeekChild(u"item")) {
            doc.Descend();
            CNewsItem item;
            ReadField(doc, u"title", item.title);
            ReadField(doc, u"link", item.link);
            ReadField(doc, u"description", item.description);
            ReadField(doc, u"pubDate", item.pubDate);
            doc.Ascend();
            item.storeName = storeName;
            items.push_back(std::move(item));
        }
        doc.Ascend();  // fails harmlessly at the top level
        if (!doc.SeekChild(u"item")) {
            break;
        }
        doc.SetCursor(0, 0, 0);
    }
}

CChannel::CChannel() = default;

CChannel::CChannel(const std::u16string& url, const std::u16string& storeName, bool useGateway) {
    scratchFile = TitleScratchFile();
    Refresh(url, storeName, useGateway);
}

CChannel::~CChannel() = default;

void CChannel::ReportFailure(int stringId, bool sound, int pauseMs) {
    if (notifyWindow) {
        notifyWindow->SendStatusText(LoadString(stringId));
    }
    if (sound) {
        Host().PlayFailureSound();
    }
    Host().Pause(pauseMs);
}

bool CChannel::Refresh(const std::u16string& url, const std::u16string& newStoreName,
                       bool newUseGateway) {
    useGateway = newUseGateway;
    storeName = newStoreName;
    std::u16string target = scratchFile.empty() ? UpdateScratchFile() : scratchFile;
    std::error_code ec;
    std::filesystem::create_directories(ToPath(target).parent_path(), ec);
    RemoveDownloadLeftovers(target);

    CDownloadOptions options;
    options.stopFlag = stopFlag;
    options.errorText = &downloadError;
    options.durable = false;  // the scratch file is parsed at once, never kept
    bool localWriteFailed = false;
    options.localWriteFailed = &localWriteFailed;
    downloadError.clear();
    if (DownloadToFile(useGateway, url, target, true, GatewayAddress(), options) != 1) {
        if (stopFlag && stopFlag->load()) {
            return false;  // the user stopped: no failure to report
        }
        // A feed that arrived but could not be written here (a full disk) is
        // not the network's fault: the user is sent to the disk, not to the
        // network settings.
        ReportFailure(localWriteFailed ? IDS_SAVE_FAILED : IDS_UPDATE_FAILED, true,
                      kPauseAfterFailureMs);
        return false;
    }
    downloaded = true;
    return LoadFeedFile(target);
}

bool CChannel::LoadFeedFile(const std::u16string& path) {
    CXmlDoc doc;
    if (!doc.LoadFromFile(path)) {
        errorText = doc.ErrorText();
        ReportFailure(IDS_DATA_SOURCE_ERROR, false, kPauseAfterParseFailureMs);
        return false;
    }
    errorText.clear();
    MapRssDocument(doc, storeName, title, items);
    return true;
}

void CChannel::SaveOfflinePages(CNotifyWindow* window) {
    if (!downloaded || items.empty()) {
        return;
    }
    const int64_t step = 100 / static_cast<int64_t>(items.size());
    for (const CNewsItem& item : items) {
        if (stopFlag && stopFlag->load()) {
            return;
        }
        SaveOfflinePage(item, useGateway, stopFlag);
        if (window) {
            window->SendProgress(PROGRESS_STEP, step);
        }
    }
}

}  // namespace vantrel
