/*
 * Streams the answer to an HTTP request into a temporary file that replaces the target only once
 * the whole transfer has succeeded. The transfer limits and the gateway address are shared by the
 * whole process under one mutex. A download copies the limits as it starts, but takes its gateway
 * from the caller rather than from the stored setting. Results are 1 or 0, with details passed
 * through the optional pointers in the options.
 */
#include "net/DownloadToFile.h"

#include <mutex>
#include <string_view>

#include "net/CDataConnection.h"
#include "platform/CReplacingFile.h"
#include "platform/HttpGet.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// The carrier's WAP gateway, reached as an HTTP proxy on port 80.
constexpr char16_t kDefaultGateway[] = u"10.0.0.172:80";

// Guards both limits and the string behind Gateway(); hold it for every access to either.
std::mutex settingsMutex;
CTransferLimits limits;

// Made on first use, so a setter running during static initialisation
// (a test environment) is never overwritten by the default.
std::u16string& Gateway() {
    static std::u16string address = kDefaultGateway;
    return address;
}

// Returns 0 so that a caller can report and return in one statement. localWrite tells a failure to
// write the file from a failure of the transfer.
int Fail(const CDownloadOptions& options, const std::string& reason, bool localWrite) {
    if (options.errorText) {
        *options.errorText = reason;
    }
    if (options.localWriteFailed) {
        *options.localWriteFailed = localWrite;
    }
    return 0;
}

}  // namespace

CTransferLimits TransferLimits() {
    std::lock_guard lock(settingsMutex);
    return limits;
}

void SetTransferLimits(const CTransferLimits& newLimits) {
    std::lock_guard lock(settingsMutex);
    limits = newLimits;
}

// Returns a copy, since a reference would be read after the lock is gone.
std::u16string GatewayAddress() {
    std::lock_guard lock(settingsMutex);
    return Gateway();
}

void SetGatewayAddress(const std::u16string& address) {
    std::lock_guard lock(settingsMutex);
    Gateway() = address;
}

int DownloadToFile(bool useGateway, const std::u16string& url, const std::u16string& target,
                   bool overwrite, const std::u16string& gateway, const CDownloadOptions& options) {
    // An existing target counts as success: no request is made and the options' outputs stay
    // untouched.
    if (!overwrite && FileExists(target)) {
        return 1;
    }
    // A name of its own for every call, beside the target (same file system,
    // so the final rename is atomic): two downloads never share it.
    std::string targetPath = Utf16ToUtf8(target);
    CReplacingFile file(targetPath);
    if (!file.IsOpen()) {
        return Fail(options, file.ErrorText(), true);
    }

    CTransferLimits current = TransferLimits();
    CHttpRequest request;
    request.url = Utf16ToUtf8(url);
    if (useGateway) {
        request.proxy = Utf16ToUtf8(gateway);
    }
    request.userAgent = kUserAgent;
    // Read once per download, so a later Connect or Release does not change this request; empty
    // means the system's routing.
    request.interfaceName = ConnectedInterface();
    request.failOnErrorStatus = !options.acceptAnyStatus;
    request.connectTimeoutMs = current.connectMs;
    request.stallTimeoutMs = current.stallMs;
    request.stop = options.stopFlag;

    CHttpResult result =
        HttpGet(request, [&file](const char* data, size_t size) { return file.Write(data, size); });

    bool ok = result.outcome == HttpOutcome::Complete;
    std::string reason = result.errorText;
    bool localWrite = false;
    if (result.outcome == HttpOutcome::ErrorStatus) {
        reason = "HTTP status " + std::to_string(result.status);
    } else if (result.outcome == HttpOutcome::WriteFailed) {
        // The cause lies in the file, so its error text replaces the one from the transfer.
        reason = file.ErrorText();
        localWrite = true;
    }
    // The test of ok comes first, so a partial body never reaches Commit.
    if (ok && !file.Commit(options.durable ? CReplacingFile::Flush::Durable
                                           : CReplacingFile::Flush::NoFlush)) {
        ok = false;
        reason = file.ErrorText();
        localWrite = true;
    }
    if (!ok) {
        file.Discard();
        return Fail(options, reason, localWrite);
    }
    if (options.contentType) {
        *options.contentType = result.contentType;
    }
    if (options.effectiveUrl) {
        *options.effectiveUrl = result.effectiveUrl;
    }
    return 1;
}

// Walks the parameters after each ';' and compares the key without regard to ASCII case. For
// text/xml; Charset="gb2312" ; x=1 the value is cut at the next ';', trimmed and unquoted to
// gb2312. Gives an empty string when no parameter matches.
std::string ContentTypeCharset(std::string_view contentType) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        size_t i = at + 1;
        while (i < contentType.size() && (contentType[i] == ' ' || contentType[i] == '\t')) {
            ++i;
        }
        constexpr std::string_view kKey = "charset=";
        // Keeps contentType[i + k] in range; i never exceeds the size, so the subtraction cannot
        // wrap.
        bool match = contentType.size() - i >= kKey.size();
        for (size_t k = 0; match && k < kKey.size(); ++k) {
            match = lower(contentType[i + k]) == kKey[k];
        }
        if (match) {
            std::string_view value = contentType.substr(i + kKey.size());
            value = value.substr(0, value.find(';'));
            // Trimmed before the quote test, or a trailing blank would hide the closing quote.
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
            // A lone quote is both front and back; without the size check, size() - 2 would wrap.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
        at = contentType.find(';', at + 1);
    }
    return {};
}

void RemoveDownloadLeftovers(const std::u16string& target) {
    RemoveReplacingLeftovers(ToPath(target));
}

}  // namespace vantrel
