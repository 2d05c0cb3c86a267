/*
 * Creates, accepts on and writes to AF_UNIX stream sockets. ListenLocalSocket prepares the socket
 * in a private folder and moves it to its final path as the last step that can fail, so a client
 * that finds the new file can connect at once. SendLocalMessage is the other end: it connects,
 * writes against a deadline through WaitFor and closes. CDescriptor closes the descriptor on each
 * early return.
 */
#include "platform/LocalSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace vantrel {

namespace {

constexpr int kBacklog = 8;

// The address for path; false when path (with its closing zero) does not fit.
bool MakeAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The size must stay below that of sun_path so that one of the zeros set above ends the path:
    // with the 108 bytes Linux has, 107 fit and 108 do not. An embedded zero would cut the path
    // short, and a leading one would name an abstract socket instead of a file.
    if (path.empty() || path.size() >= sizeof address.sun_path ||
        path.find('\0') != std::string::npos) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Reads errno, so it has to run before any clean-up call that could change it.
std::string Reason(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

// Sole owner of a descriptor; copying is off because two owners would close the same number twice.
// Release hands it to the caller and leaves -1, which the destructor ignores.
class CDescriptor {
public:
    explicit CDescriptor(int fd) : fd(fd) {}
    ~CDescriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return fd; }
    int Release() {
        const int kept = fd;
        fd = -1;
        return kept;
    }

private:
    int fd;
};

// Waits for events on fd until deadline; false on timeout or error.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out anew in each round, so interrupted waits do not add up beyond the deadline.
        // The cast drops fractions: 0.9 ms left becomes 0 and counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd one{fd, events, 0};
        const int ready = ::poll(&one, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            // poll also reports errors and hang-ups nobody asked for; if they come alone, the
            // descriptor is not ready.
            return (one.revents & events) != 0;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace

int ListenLocalSocket(const std::string& path, std::string& error) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        error = "the socket path is too long (" + std::to_string(path.size()) + " bytes, at most " +
                std::to_string(sizeof address.sun_path - 1) + ")";
        return -1;
    }
    const std::string::size_type slash = path.rfind('/');
    // The private folder goes beside path because rename cannot cross file systems. For
    // "/run/user/1000/x" this is "/run/user/1000/", slash included.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // A writable copy, since mkdtemp replaces the X's in place.
    std::vector<char> privateFolder(folder.begin(), folder.end());
    for (char c : std::string_view(".vantrel-socket-XXXXXX")) {
        privateFolder.push_back(c);
    }
    privateFolder.push_back('\0');
    if (::mkdtemp(privateFolder.data()) == nullptr) {  // mode 0700
        error = Reason("mkdtemp");
        return -1;
    }
    const std::string bound = std::string(privateFolder.data()) + "/s";
    auto cleanUp = [&] {
        ::unlink(bound.c_str());
        ::rmdir(privateFolder.data());
    };
    sockaddr_un boundAddress;
    // The temporary name adds 24 bytes to the folder, so it can be too long where path is not:
    // with a folder of 100 bytes and a name of 5, path has 105 bytes but this one 124.
    if (!MakeAddress(bound, boundAddress)) {
        cleanUp();
        error = "the socket path is too long";
        return -1;
    }
    CDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) {
        error = Reason("socket");
        cleanUp();
        return -1;
    }
    const char* failed = nullptr;
    if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&boundAddress), sizeof boundAddress) !=
        0) {
        failed = "bind";
    } else if (::chmod(bound.c_str(), S_IRUSR | S_IWUSR) != 0) {
        failed = "chmod";
    } else if (::listen(fd.Get(), kBacklog) != 0) {
        failed = "listen";
    }
    if (failed != nullptr) {
        error = Reason(failed);
        cleanUp();
        return -1;
    }
    // rename() replaces a socket file left at path in one step.
    if (::rename(bound.c_str(), path.c_str()) != 0) {
        error = Reason("rename");
        cleanUp();
        return -1;
    }
    ::rmdir(privateFolder.data());
    // The caller owns the descriptor from here on and must close it.
    return fd.Release();
}

int AcceptLocalConnection(int listenFd) {
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        // Only an interrupted call is repeated; with no connection waiting, accept4 fails with
        // EAGAIN and its -1 is passed on.
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

bool SendLocalMessage(const std::string& path, std::string_view message, int timeoutMs) {
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        return false;
    }
    CDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) {
        return false;
    }
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A listener whose queue is full answers EAGAIN: no one is taking
        // connections now, as when nothing listens.
        if (errno != EINPROGRESS && errno != EINTR) {
            return false;
        }
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        int failure = 0;
        socklen_t size = sizeof failure;
        if (!WaitFor(fd.Get(), POLLOUT, std::chrono::steady_clock::now() + timeout) ||
            ::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &failure, &size) != 0 || failure != 0) {
            return false;
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!message.empty()) {
        // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error, where SIGPIPE would by
        // default kill the process. A partial write just shortens the view, and the loop sends the
        // rest.
        const ssize_t written = ::send(fd.Get(), message.data(), message.size(), MSG_NOSIGNAL);
        if (written > 0) {
            message.remove_prefix(static_cast<size_t>(written));
        } else if (written < 0 && errno == EINTR) {
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd.Get(), POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    ::shutdown(fd.Get(), SHUT_WR);
    return true;
}

}  // namespace vantrel
