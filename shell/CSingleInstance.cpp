#include "shell/CSingleInstance.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include "platform/InstanceLock.h"
#include "platform/Paths.h"

namespace vantrel {

namespace {
constexpr char kRestoreRequest[] = "restore\n";
constexpr int kIoTimeoutMs = 1000;

// Names in the runtime folder, the same as the command-line tool finds
// (InstanceLockBase).
QString BaseName(const QString& runtimeFolder, const QString& dataFolder) {
    return QString::fromStdString(
        InstanceLockBase(runtimeFolder.toStdString(), dataFolder.toStdString()));
}
}  // namespace

CSingleInstance::CSingleInstance(const QString& runtimeFolder, const QString& dataFolder)
    : base(BaseName(runtimeFolder, dataFolder)), lock(LockPath()) {
    // The lock is held for the program's whole life, so it never goes stale
    // by age; a lock whose process is gone is still detected as stale.
    lock.setStaleLockTime(0);
    connect(&server, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
}

CSingleInstance::~CSingleInstance() {
    server.close();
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
    QLocalSocket socket;
    socket.connectToServer(ServerPath());
    if (!socket.waitForConnected(kIoTimeoutMs)) {
        return false;
    }
    socket.write(kRestoreRequest);
    const bool sent = socket.waitForBytesWritten(kIoTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(kIoTimeoutMs);
    }
    return sent;
}

bool CSingleInstance::Listen() {
    // We hold the lock, so a socket file left here belongs to a process that
    // ended without removing it.
    QLocalServer::removeServer(ServerPath());
    server.setSocketOptions(QLocalServer::UserAccessOption);
    return server.listen(ServerPath());
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == kRestoreRequest) {
                    emit RestoreRequested();
                }
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}

}  // namespace vantrel
