#include "update/CChannel.h"

#include <filesystem>

#include "base/Messages.h"
#include "base/Strings.h"
#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "update/OfflinePages.h"

namespace vantrel {

namespace {

// Pauses after a failure, so that its status text stays readable.
constexpr int kPauseAfterFailureMs = 1000;
constexpr int kPauseAfterParseFailureMs = 3000;

std::u16string LocalFeedsFolder() {
    return AppFolder() + u"/LocalFeeds";
}

}  // namespace

std::u16string UpdateScratchFile() {
    return LocalFeedsFolder() + u"/temp.xml";
}

std::u16string TitleScratchFile() {
    return LocalFeedsFolder() + u"/title.xml";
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
    if (!paced) {
        return;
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
    std::string contentType;
    std::string effectiveUrl;
    options.contentType = &contentType;
    options.effectiveUrl = &effectiveUrl;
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
    source.url = effectiveUrl.empty() ? url : Utf8ToUtf16(effectiveUrl);
    source.charset = ContentTypeCharset(contentType);
    return LoadFeedFile(target);
}

bool CChannel::LoadFeedFile(const std::u16string& path) {
    CFeedDocument feed = ReadFeedFile(path, source, storeName);
    format = feed.format;
    damaged = feed.outcome == FeedOutcome::ReadWithDamage;
    damage = feed.damage;
    notAFeedReason = feed.notAFeedReason;
    webPage = feed.webPage;
    errorText = feed.errorText;
    switch (feed.outcome) {
        case FeedOutcome::Unreadable:
            ReportFailure(IDS_DATA_SOURCE_ERROR, false, kPauseAfterParseFailureMs);
            return false;
        case FeedOutcome::NotAFeed:
            // The pause keeps the status text readable; without a window to show
            // it (the title fetch, which goes on to look for the page's feeds)
            // there is nothing to wait for.
            ReportFailure(IDS_NOT_A_FEED, false, notifyWindow ? kPauseAfterParseFailureMs : 0);
            return false;
        case FeedOutcome::ReadWithDamage:
            // What could be read is kept; the status says the rest was lost.
            if (notifyWindow) {
                notifyWindow->SendStatusText(LoadString(IDS_FEED_DAMAGED));
            }
            if (paced) {
                Host().Pause(kPauseAfterFailureMs);
            }
            break;
        case FeedOutcome::Read:
            break;
    }
    if (!feed.title.empty()) {
        title = std::move(feed.title);
    }
    items.insert(items.end(), std::make_move_iterator(feed.items.begin()),
                 std::make_move_iterator(feed.items.end()));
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
