/*
 * Keeps the data folder's path and replaces files in one step. The folder is shared state behind a
 * mutex, worked out at first use unless SetAppFolder came earlier. WriteFileAtomic clears
 * leftovers of dead processes, writes and flushes a temporary file, renames it over the target and
 * then flushes the folder; the order is what protects the old content.
 */
#include "platform/Paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/Text.h"

namespace vantrel {

namespace {
std::mutex folderMutex;
std::u16string folder;

std::u16string DefaultFolder() {
    std::string base;
    // A relative XDG_DATA_HOME is ignored, as the folder would otherwise depend on the current
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return Utf8ToUtf16(base + "/vantrel");
}
constexpr char kSavingMark[] = ".saving.";

// Removes the temporary files that saves of path left when their process
// was killed before the rename: "<name>.saving.<pid>" of a process that no
// longer exists. Each kill would otherwise leave one more for good. A file
// of a living process (one saving the same file just now) stays.
void RemoveDeadSaves(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + kSavingMark;
    std::error_code ec;
    std::filesystem::path folder = path.parent_path();
    // A bare file name has no parent path; its leftovers are in the current folder.
    if (folder.empty()) {
        folder = ".";
    }
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Something must follow the prefix, and it must be digits only: for "a.json",
        // "a.json.saving.412" goes on to the process test, while "a.json.saving." and
        // "a.json.saving.4x" are left alone.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        // Only ESRCH proves that the process is gone; EPERM would mean a living process of another
        // user, whose file must stay.
        if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            unlink(it->path().c_str());
        }
    }
}

// Makes a rename in folder survive a power loss; where the file system
// cannot do it, the rename stands all the same.
void SyncFolder(const std::filesystem::path& folder) {
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

const std::u16string& AppFolder() {
    std::lock_guard lock(folderMutex);
    // Empty means not yet worked out, so setting an empty folder brings the default back at the
    // next call.
    if (folder.empty()) {
        folder = DefaultFolder();
        std::error_code ec;
        std::filesystem::create_directories(ToPath(folder), ec);
    }
    return folder;
}

void SetAppFolder(const std::u16string& newFolder) {
    std::lock_guard lock(folderMutex);
    folder = newFolder;
    // Stops at one character so that the root "/" stays itself.
    while (folder.size() > 1 && folder.back() == u'/') {
        folder.pop_back();
    }
    std::error_code ec;
    std::filesystem::create_directories(ToPath(folder), ec);
}

std::filesystem::path ToPath(std::u16string_view path) {
    return std::filesystem::path(Utf16ToUtf8(path));
}

bool FileExists(std::u16string_view path) {
    std::string p = Utf16ToUtf8(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    // Opening the file tests the read permission, which stat does not.
    int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
    RemoveDeadSaves(path);
    std::filesystem::path temp = path;
    // The process number keeps two programs saving the same file apart and lets RemoveDeadSaves
    // find the owner later.
    temp += kSavingMark + std::to_string(getpid());
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const char* data = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    // Must come before the rename; otherwise a power loss could leave the new name on a file whose
    // content never reached the disk.
    if (ok && fsync(fd) != 0) {
        ok = false;
    }
    // Runs after a failed write too, so the descriptor is not leaked; some file systems report a
    // write error only here.
    if (close(fd) != 0) {
        ok = false;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(path.parent_path());
    return true;
}

}  // namespace vantrel
