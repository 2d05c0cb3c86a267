#include "net/DownloadToFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "net/CDataConnection.h"
#include "platform/HttpGet.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace vantrel {

namespace {

// The carrier's WAP gateway, reached as an HTTP proxy on port 80.
constexpr char16_t kDefaultGateway[] = u"10.0.0.172:80";

std::mutex settingsMutex;
CTransferLimits limits;

// Made on first use, so a setter running during static initialisation
// (a test environment) is never overwritten by the default.
std::u16string& Gateway() {
    static std::u16string address = kDefaultGateway;
    return address;
}

// Suffix of the temporary file; mkostemps fills in the six X.
constexpr char kTempSuffix[] = ".XXXXXX.temp";
constexpr int kTempSuffixFixed = 5;    // ".temp" after the X
constexpr size_t kTempUniquePart = 6;  // the X

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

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
    if (!overwrite && FileExists(target)) {
        return 1;
    }
    // A name of its own for every call, beside the target (same file system,
    // so the final rename is atomic): two downloads never share it.
    std::string targetPath = Utf16ToUtf8(target);
    std::string tempPath = targetPath + kTempSuffix;
    int fd = mkostemps(tempPath.data(), kTempSuffixFixed, O_CLOEXEC);
    if (fd < 0) {
        return Fail(options, "cannot create the temporary file for " + targetPath, true);
    }

    CTransferLimits current = TransferLimits();
    CHttpRequest request;
    request.url = Utf16ToUtf8(url);
    if (useGateway) {
        request.proxy = Utf16ToUtf8(gateway);
    }
    request.userAgent = kUserAgent;
    request.interfaceName = ConnectedInterface();
    request.failOnErrorStatus = !options.acceptAnyStatus;
    request.connectTimeoutMs = current.connectMs;
    request.stallTimeoutMs = current.stallMs;
    request.stop = options.stopFlag;

    int writeError = 0;  // errno of a failed write, before the transfer's own calls change it
    CHttpResult result = HttpGet(request, [fd, &writeError](const char* data, size_t size) {
        if (WriteAll(fd, data, size)) {
            return true;
        }
        writeError = errno;
        return false;
    });

    bool ok = result.outcome == HttpOutcome::Complete;
    std::string reason = result.errorText;
    bool localWrite = false;
    if (result.outcome == HttpOutcome::ErrorStatus) {
        reason = "HTTP status " + std::to_string(result.status);
    } else if (result.outcome == HttpOutcome::WriteFailed) {
        reason = "cannot write " + tempPath + ": " + std::strerror(writeError);
        localWrite = true;
    }
    // The file is flushed to the disk before it takes the target's place, so
    // a crash never leaves a kept page empty.
    if (ok && options.durable && fsync(fd) != 0) {
        ok = false;
        reason = "cannot write " + tempPath + ": " + std::strerror(errno);
        localWrite = true;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        reason = "cannot write " + tempPath + ": " + std::strerror(errno);
        localWrite = true;
    }
    // rename replaces the target in one step: until then the old copy stays.
    if (ok && std::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        ok = false;
        reason = "cannot move the download to " + targetPath;
        localWrite = true;
    }
    if (!ok) {
        unlink(tempPath.c_str());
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

std::string ContentTypeCharset(std::string_view contentType) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    size_t at = contentType.find(';');
    while (at != std::string_view::npos) {
        size_t i = at + 1;
        while (i < contentType.size() && (contentType[i] == ' ' || contentType[i] == '\t')) {
            ++i;
        }
        constexpr std::string_view kKey = "charset=";
        bool match = contentType.size() - i >= kKey.size();
        for (size_t k = 0; match && k < kKey.size(); ++k) {
            match = lower(contentType[i + k]) == kKey[k];
        }
        if (match) {
            std::string_view value = contentType.substr(i + kKey.size());
            value = value.substr(0, value.find(';'));
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
                value.remove_suffix(1);
            }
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
    const std::filesystem::path path = ToPath(target);
    const std::string prefix = path.filename().string() + ".";
    const std::string_view suffix(kTempSuffix + 1 + kTempUniquePart);
    std::error_code ec;
    std::filesystem::directory_iterator it(path.parent_path(), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == prefix.size() + kTempUniquePart + suffix.size() &&
            name.starts_with(prefix) && name.ends_with(suffix)) {
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

}  // namespace vantrel
