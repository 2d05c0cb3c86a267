#include "shell/CSingleInstance.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/InstanceLock.h"
#include "platform/LocalSocket.h"
#include "platform/Paths.h"

namespace vantrel {

namespace {
constexpr char kRestoreRequest[] = "restore\n";
constexpr int kIoTimeoutMs = 1000;
// A later start writes one short line at once; a connection that sends
// nothing for this long, or more than kMaxLine bytes without a line end, is
// not one and is closed. At most kMaxConnections are open at a time: a new
// one closes the oldest, so silent peers never shut out a later start.
constexpr int kIdleTimeoutMs = 5000;
constexpr std::string::size_type kMaxLine = 64;
constexpr std::size_t kMaxConnections = 8;
// After an accept that failed for want of descriptors or memory, the
// socket is left alone this long: the waiting connection stays queued, and
// watching it at once would only fail again, round after round.
constexpr int kAcceptPauseMs = 500;

// Names in the runtime folder, the same as the command-line tool finds
// (InstanceLockBase).
QString BaseName(const QString& runtimeFolder, const QString& dataFolder) {
    return QString::fromStdString(
        InstanceLockBase(runtimeFolder.toStdString(), dataFolder.toStdString()));
}
}  // namespace

// One accepted connection: its descriptor, watched by the event loop, and
// the part of a line read so far.
class CSingleInstance::CConnection {
public:
    CConnection(int fd, QObject* owner)
        : fd(fd),
          notifier(new QSocketNotifier(fd, QSocketNotifier::Read, owner)),
          idle(new QTimer(owner)) {
        idle->setSingleShot(true);
        idle->setInterval(kIdleTimeoutMs);
    }
    ~CConnection() {
        // The notifier may be the sender of the signal being handled.
        notifier->setEnabled(false);
        notifier->deleteLater();
        idle->stop();
        idle->deleteLater();
        ::close(fd);
    }
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    int fd;
    QSocketNotifier* notifier;
    QTimer* idle;
    std::string pending;
};

CSingleInstance::CSingleInstance(const QString& runtimeFolder, const QString& dataFolder)
    : base(BaseName(runtimeFolder, dataFolder)), lock(LockPath()) {
    // The lock is held for the program's whole life, so it never goes stale
    // by age; a lock whose process is gone is still detected as stale.
    lock.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance() {
    connections.clear();
    if (listenFd >= 0) {
        delete listenNotifier;
        ::close(listenFd);
        // Still ours: no other start listens while we hold the lock.
        ::unlink(ServerPath().toStdString().c_str());
    }
}

QString CSingleInstance::DefaultRuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QString::fromStdU16String(AppFolder());
    }
    return folder;
}

CSingleInstance::Result CSingleInstance::Check(int attempts, int retryWaitMs) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (lock.tryLock(0)) {
            return Result::First;
        }
        if (lock.error() != QLockFile::LockFailedError) {
            return Result::Failed;
        }
        if (SignalRunning()) {
            return Result::SignalledOther;
        }
        QThread::msleep(static_cast<unsigned long>(retryWaitMs));
        if (SignalRunning()) {
            return Result::SignalledOther;
        }
    }
    return Result::Failed;
}

bool CSingleInstance::SignalRunning() {
    return SendLocalMessage(ServerPath().toStdString(), kRestoreRequest, kIoTimeoutMs);
}

bool CSingleInstance::Listen() {
    if (listenFd >= 0) {
        return true;
    }
    std::string error;
    listenFd = ListenLocalSocket(ServerPath().toStdString(), error);
    if (listenFd < 0) {
        std::fprintf(stderr, "vantrel: %s\n", error.c_str());
        return false;
    }
    listenNotifier = new QSocketNotifier(listenFd, QSocketNotifier::Read, this);
    connect(listenNotifier, &QSocketNotifier::activated, this, &CSingleInstance::OnConnection);
    return true;
}

void CSingleInstance::OnConnection() {
    for (;;) {
        const int fd = AcceptLocalConnection(listenFd);
        if (fd < 0) {
            if (errno == ECONNABORTED) {
                continue;  // that peer left before the accept; others may wait
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                PauseAccepting();
            }
            return;
        }
        if (connections.size() >= kMaxConnections) {
            connections.erase(connections.begin());
        }
        connections.push_back(std::make_unique<CConnection>(fd, this));
        CConnection* connection = connections.back().get();
        connect(connection->notifier, &QSocketNotifier::activated, this,
                [this, connection] { OnReadable(connection); });
        connect(connection->idle, &QTimer::timeout, this, [this, connection] { Drop(connection); });
        connection->idle->start();
        // A start that wrote and closed before this accept is read now.
        OnReadable(connection);
    }
}

void CSingleInstance::PauseAccepting() {
    listenNotifier->setEnabled(false);
    QTimer::singleShot(kAcceptPauseMs, this, [this] { listenNotifier->setEnabled(true); });
}

bool CSingleInstance::Accepting() const {
    return listenNotifier && listenNotifier->isEnabled();
}

void CSingleInstance::OnReadable(CConnection* connection) {
    char buffer[256];
    // A few reads at a time: a peer that keeps writing cannot hold the event
    // loop; the notifier fires again for the rest.
    for (int reads = 0; reads < 4; ++reads) {
        const ssize_t got = ::read(connection->fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;  // wait for more
        }
        if (got <= 0) {
            Drop(connection);  // closed by the peer, or failed
            return;
        }
        connection->pending.append(buffer, static_cast<std::size_t>(got));
        std::string::size_type end;
        while ((end = connection->pending.find('\n')) != std::string::npos) {
            const bool restore = connection->pending.compare(0, end + 1, kRestoreRequest) == 0;
            connection->pending.erase(0, end + 1);
            if (restore) {
                emit RestoreRequested();
            }
        }
        if (connection->pending.size() > kMaxLine) {
            Drop(connection);
            return;
        }
    }
}

void CSingleInstance::Drop(CConnection* connection) {
    auto found = std::find_if(connections.begin(), connections.end(),
                              [connection](const auto& one) { return one.get() == connection; });
    if (found != connections.end()) {
        connections.erase(found);
    }
}

}  // namespace vantrel
