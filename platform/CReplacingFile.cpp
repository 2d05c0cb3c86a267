#include "platform/CReplacingFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vantrel {

namespace {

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

}  // namespace

CReplacingFile::CReplacingFile(const std::string& targetPath)
    : targetPath(targetPath), tempPath(targetPath + kTempSuffix) {
    // A name of its own for every object: two writers never share it.
    fd = mkostemps(tempPath.data(), kTempSuffixFixed, O_CLOEXEC);
    if (fd < 0) {
        errorText = "cannot create the temporary file for " + targetPath;
        tempPath.clear();
    }
}

CReplacingFile::~CReplacingFile() {
    Discard();
}

bool CReplacingFile::Fail(const std::string& reason) {
    errorText = reason;
    Discard();
    return false;
}

bool CReplacingFile::Write(const char* data, size_t size) {
    if (fd < 0) {
        return false;
    }
    if (!WriteAll(fd, data, size)) {
        // Taken at once: later calls of the caller's own may change errno.
        errorText = "cannot write " + tempPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool CReplacingFile::Commit(Flush flush) {
    if (fd < 0) {
        return false;
    }
    if (flush == Flush::Durable && fsync(fd) != 0) {
        return Fail("cannot write " + tempPath + ": " + std::strerror(errno));
    }
    int closed = close(fd);
    fd = -1;
    if (closed != 0) {
        return Fail("cannot write " + tempPath + ": " + std::strerror(errno));
    }
    // rename replaces the target in one step: until then the old copy stays.
    if (std::rename(tempPath.c_str(), targetPath.c_str()) != 0) {
        return Fail("cannot move the download to " + targetPath);
    }
    tempPath.clear();  // now the target's name: nothing left to discard
    return true;
}

void CReplacingFile::Discard() {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    if (!tempPath.empty()) {
        unlink(tempPath.c_str());
        tempPath.clear();
    }
}

void RemoveReplacingLeftovers(const std::filesystem::path& target) {
    const std::string prefix = target.filename().string() + ".";
    const std::string_view suffix(kTempSuffix + 1 + kTempUniquePart);
    std::error_code ec;
    std::filesystem::directory_iterator it(target.parent_path(), ec);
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
