/*
 * Derives the lock's name from the data folder and finds out whether a live process holds it.
 * InstanceLockHeld asks for the flock first and falls back on the process number written in the
 * file.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vantrel {

std::string InstanceLockBase(const std::string& runtimeFolder, const std::string& dataFolder) {
    // Works on the text alone: "/data/./a/" and "/data/a" get the same digest, but symbolic links
    // are not followed and a relative path stays relative.
    std::string clean = std::filesystem::path(dataFolder).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') {
        clean.pop_back();
    }
    // FNV-1a, 64 bits: a name, not a secret.
    uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char c : clean) {
        hash = (hash ^ c) * 0x100000001b3u;
    }
    char digits[17] = {};
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return (std::filesystem::path(runtimeFolder) / ("vantrel-" + std::string(digits))).string();
}

std::string DefaultRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        return runtime;
    }
    const char* temp = std::getenv("TMPDIR");
    std::string folder = temp && *temp ? temp : "/tmp";
    const passwd* user = getpwuid(getuid());
    return folder + "/runtime-" + (user && user->pw_name ? user->pw_name : "user");
}

bool InstanceLockHeld(const std::string& lockPath) {
    int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool held = false;
    // A shared request is refused only while someone holds the lock exclusively, so two programs
    // probing at once do not take each other for the holder.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        held = errno == EWOULDBLOCK;
    } else {
        flock(fd, LOCK_UN);
    }
    if (!held) {
        char text[32] = {};
        ssize_t size = read(fd, text, sizeof text - 1);
        long pid = size > 0 ? std::strtol(text, nullptr, 10) : 0;
        // Signal 0 tests for existence without sending anything; EPERM means the process exists
        // but belongs to another user.
        held =
            pid > 0 && pid != getpid() && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    }
    close(fd);
    return held;
}

}  // namespace vantrel
