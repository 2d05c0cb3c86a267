#pragma once
// One running program per user and data folder. The first start holds a
// lock file in the user's private runtime folder and, once its main window
// exists, listens on a local socket beside it. A later start finds the lock
// taken, asks the running program through the socket to restore its window,
// and ends. The socket is a plain AF_UNIX stream socket (platform/
// LocalSocket.h) watched by the event loop; its path and the one-line
// message are those the program has always used, so an older running
// window and a newer second start understand each other.
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vantrel {

class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Result {
        First,           // this is the only instance; it holds the lock
        SignalledOther,  // a running instance was asked to restore its window
        Failed,          // no lock and no running instance answered
    };

    // runtimeFolder: private per-user folder for the lock and the socket;
    // dataFolder: the data folder the instance works on, so that programs
    // on different data folders run side by side.
    CSingleInstance(const QString& runtimeFolder, const QString& dataFolder);
    ~CSingleInstance() override;

    // The user's runtime folder ($XDG_RUNTIME_DIR); the data folder when
    // the system offers none.
    static QString DefaultRuntimeFolder();

    QString LockPath() const { return base + QStringLiteral(".lock"); }
    QString ServerPath() const { return base + QStringLiteral(".socket"); }

    // Takes the lock, or asks the holder to restore its window. While the
    // holder is still starting (its socket not yet listening), tries again
    // up to attempts times, waiting retryWaitMs between looks. A lock left
    // by a process that no longer runs is taken over.
    Result Check(int attempts = 5, int retryWaitMs = 500);

    // Starts answering later starts; call once the main window exists.
    // False when the socket cannot listen: the program runs, but a second
    // start then finds no one to signal and ends after its attempts.
    bool Listen();
    // Whether the socket is watched now: it is not before Listen, nor for a
    // short while after an accept failed for want of descriptors or memory.
    bool Accepting() const;

signals:
    // A later start asked for the main window.
    void RestoreRequested();

private:
    class CConnection;

    bool SignalRunning();
    void OnConnection();
    void PauseAccepting();
    void OnReadable(CConnection* connection);
    void Drop(CConnection* connection);

    QString base;
    QLockFile lock;
    int listenFd = -1;
    QSocketNotifier* listenNotifier = nullptr;
    std::vector<std::unique_ptr<CConnection>> connections;
};

}  // namespace vantrel
