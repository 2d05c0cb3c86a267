// The program as a process: default files of the data folder, one instance
// per user and data folder. Each test gives the program its own data and
// runtime folders, so it never meets a real instance.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "shell/CSingleInstance.h"
#include "tests/TestUtil.h"
#include "tests/ui/UiTestUtil.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::CTempFolder;
using test::ReadFileBytes;

constexpr int kStartTimeoutMs = 20000;

// The folders one program run uses: XDG_DATA_HOME and XDG_RUNTIME_DIR.
class CProgramFolders {
public:
    CProgramFolders() : dataHome(CTempFolder::Use::Plain), runtime(CTempFolder::Use::Plain) {}
    fs::path DataFolder() const { return dataHome.Path() / "vantrel"; }
    QString RuntimeText() const { return QString::fromStdString(runtime.Path().string()); }
    QString DataFolderText() const { return QString::fromStdString(DataFolder().string()); }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.Path().string()));
        env.insert("XDG_RUNTIME_DIR", RuntimeText());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VANTREL_TEST_EVENTS", "1");
        return env;
    }

private:
    CTempFolder dataHome;
    CTempFolder runtime;  // mkdtemp makes it private (0700), as the program expects
};

// One run of the program; killed at the end of the test if still running.
class CProgramRun {
public:
    explicit CProgramRun(const CProgramFolders& folders) {
        process.setProcessEnvironment(folders.Environment());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(VANTREL_BIN, {});
    }
    ~CProgramRun() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits (bounded) for the line on standard output.
    bool WaitForLine(const QByteArray& line, int timeoutMs = kStartTimeoutMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            while (process.canReadLine()) {
                if (process.readLine().trimmed() == line) {
                    return true;
                }
            }
            if (process.state() == QProcess::NotRunning) {
                return false;
            }
            process.waitForReadyRead(100);
        }
        return false;
    }
    // Waits (bounded) for the end; the exit code, or -1 when it did not end
    // normally in time.
    int WaitForExit(int timeoutMs = kStartTimeoutMs) {
        if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process.exitCode();
    }
    qint64 Pid() const { return process.processId(); }
    void Kill() {
        process.kill();
        process.waitForFinished(5000);
    }

private:
    QProcess process;
};

struct CFileState {
    std::string bytes;
    fs::file_time_type time;
    bool operator==(const CFileState&) const = default;
};

const char* const kDefaultFiles[] = {"feedlist.lst",     "Frame/qy2.gif",   "Frame/qy.gif",
                                     "Frame/logo2.html", "Frame/logo.html", "opml.opml"};

std::map<std::string, CFileState> Snapshot(const fs::path& folder) {
    std::map<std::string, CFileState> files;
    for (const char* name : kDefaultFiles) {
        files[name] = {ReadFileBytes(folder / name), fs::last_write_time(folder / name)};
    }
    return files;
}

std::string ResourceBytes(const QString& name) {
    QFile file(":/defaults/" + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll().toStdString();
}

// Starts the program, waits for its window's first frame, and ends it.
void StartAndStop(const CProgramFolders& folders) {
    CProgramRun run(folders);
    ASSERT_TRUE(run.WaitForLine("ready"));
    ASSERT_TRUE(run.WaitForLine("first-frame"));
    run.Kill();
}

// The web engine comes with the first item page (tests/ui/PageModuleTest.cpp),
// libcurl with the first download (platform/CurlOnUse.cpp): the started
// window program has mapped neither.
TEST(Startup, WindowComesUpWithoutTheWebEngineOrLibcurl) {
    CProgramFolders folders;
    CProgramRun run(folders);
    ASSERT_TRUE(run.WaitForLine("first-frame"));
    QFile maps(QStringLiteral("/proc/%1/maps").arg(run.Pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Widgets"));
    EXPECT_FALSE(mapped.contains("libQt6WebEngine"));
    EXPECT_FALSE(mapped.contains("libcurl"));
}

TEST(Startup, WritesMissingDefaultFilesAndNeverOverwrites) {
    CProgramFolders folders;
    const fs::path data = folders.DataFolder();
    StartAndStop(folders);

    for (const char* folder : {"LocalFeeds", "Frame", "OfflinePages"}) {
        EXPECT_TRUE(fs::is_directory(data / folder)) << folder;
    }
    for (const char* name : kDefaultFiles) {
        EXPECT_EQ(ReadFileBytes(data / name), ResourceBytes(name)) << name;
    }
    EXPECT_NE(ReadFileBytes(data / "Frame/logo.html").find("src=\"qy.gif\""), std::string::npos);
    EXPECT_NE(ReadFileBytes(data / "Frame/logo2.html").find("src=\"qy2.gif\""), std::string::npos);

    // Old times make any rewrite visible, however quick.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const char* name : kDefaultFiles) {
        fs::last_write_time(data / name, old);
    }
    const auto before = Snapshot(data);
    StartAndStop(folders);
    EXPECT_EQ(Snapshot(data), before);

    // A deleted feed list comes back; an edited logo page and an empty feed
    // list stay as they are.
    fs::remove(data / "feedlist.lst");
    test::WriteFileBytes(data / "Frame/logo.html", "<html>mine</html>");
    StartAndStop(folders);
    EXPECT_EQ(ReadFileBytes(data / "feedlist.lst"), ResourceBytes("feedlist.lst"));
    EXPECT_EQ(ReadFileBytes(data / "Frame/logo.html"), "<html>mine</html>");

    test::WriteFileBytes(data / "feedlist.lst", "");
    StartAndStop(folders);
    EXPECT_EQ(ReadFileBytes(data / "feedlist.lst"), "");
}

TEST(Startup, SecondStartRestoresTheFirstAndEnds) {
    CProgramFolders folders;
    CProgramRun first(folders);
    ASSERT_TRUE(first.WaitForLine("ready"));

    CProgramRun second(folders);
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(first.WaitForLine("restored"));

    // A program on another data folder is not the same instance.
    CProgramFolders other;
    CProgramRun third(other);
    EXPECT_TRUE(third.WaitForLine("ready"));
}

TEST(Startup, LockOfAKilledProgramDoesNotBlock) {
    CProgramFolders folders;
    {
        CProgramRun first(folders);
        ASSERT_TRUE(first.WaitForLine("ready"));
        first.Kill();  // leaves its lock file and socket behind
    }
    CSingleInstance names(folders.RuntimeText(), folders.DataFolderText());
    ASSERT_TRUE(QFile::exists(names.LockPath()));

    CProgramRun next(folders);
    EXPECT_TRUE(next.WaitForLine("ready"));
    // The socket file the killed program left was replaced: a later start
    // reaches the new window.
    CProgramRun later(folders);
    EXPECT_EQ(later.WaitForExit(), 0);
    EXPECT_TRUE(next.WaitForLine("restored"));
}

// The socket is for this user only, as Qt's UserAccessOption made it.
TEST(Startup, SocketIsForThisUserOnly) {
    CProgramFolders folders;
    CProgramRun first(folders);
    ASSERT_TRUE(first.WaitForLine("ready"));
    CSingleInstance names(folders.RuntimeText(), folders.DataFolderText());
    const fs::file_status status = fs::status(names.ServerPath().toStdString());
    EXPECT_EQ(status.type(), fs::file_type::socket);
    EXPECT_EQ(status.permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// Peers that connect and send nothing (a hung start, another program) do not
// hold up the window: it still answers a real second start, also when they
// are more than it keeps open at once.
TEST(Startup, SilentPeersDoNotBlockTheWindow) {
    for (int silent : {1, 20}) {
        SCOPED_TRACE(silent);
        CProgramFolders folders;
        CProgramRun first(folders);
        ASSERT_TRUE(first.WaitForLine("ready"));
        CSingleInstance names(folders.RuntimeText(), folders.DataFolderText());
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        for (int i = 0; i < silent; ++i) {
            peers.push_back(std::make_unique<QLocalSocket>());
            peers.back()->connectToServer(names.ServerPath());
            ASSERT_TRUE(peers.back()->waitForConnected(5000));
        }
        CProgramRun second(folders);
        EXPECT_EQ(second.WaitForExit(), 0);
        EXPECT_TRUE(first.WaitForLine("restored"));
    }
}

// An older second start (Qt's local socket) is understood by the window.
TEST(Startup, WindowUnderstandsAnOlderSecondStart) {
    CProgramFolders folders;
    CProgramRun first(folders);
    ASSERT_TRUE(first.WaitForLine("ready"));
    CSingleInstance names(folders.RuntimeText(), folders.DataFolderText());
    QLocalSocket socket;
    socket.connectToServer(names.ServerPath());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write("restore\n");
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    socket.disconnectFromServer();
    EXPECT_TRUE(first.WaitForLine("restored"));
}

// Out of descriptors, the window cannot take a second start's connection:
// it stops watching the socket for a while instead of failing the accept
// over and over, and answers the start once descriptors are free again.
TEST(Startup, AcceptWithoutDescriptorsPausesAndRecovers) {
    CProgramFolders folders;
    CSingleInstance instance(folders.RuntimeText(), folders.DataFolderText());
    ASSERT_EQ(instance.Check(1, 0), CSingleInstance::Result::First);
    ASSERT_TRUE(instance.Listen());
    QSignalSpy restored(&instance, &CSingleInstance::RestoreRequested);
    QLocalSocket start;
    start.connectToServer(instance.ServerPath());
    ASSERT_TRUE(start.waitForConnected(5000));
    start.write("restore\n");
    ASSERT_TRUE(start.waitForBytesWritten(5000));

    // Every descriptor below a lowered limit taken.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 8);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    for (int fd = dup(STDERR_FILENO); fd >= 0; fd = dup(STDERR_FILENO)) {
        taken.push_back(fd);
    }
    const bool paused = test::WaitUntil([&] { return !instance.Accepting(); }, 2000);
    for (int fd : taken) {
        close(fd);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(paused);
    EXPECT_EQ(restored.count(), 0);

    EXPECT_TRUE(test::WaitUntil([&] { return restored.count() == 1; }));
    EXPECT_TRUE(instance.Accepting());
}

// A runtime folder so deep that the socket's path does not fit a socket
// address: the lock still works, listening fails with a message, and
// nothing crashes.
TEST(Startup, SocketPathTooLongFailsCleanly) {
    CTempFolder root(CTempFolder::Use::Plain);
    fs::path deep = root.Path() / std::string(120, 'd');
    fs::create_directories(deep);
    CSingleInstance instance(QString::fromStdString(deep.string()), "/data");
    ASSERT_EQ(instance.Check(1, 0), CSingleInstance::Result::First);
    EXPECT_FALSE(instance.Listen());
    EXPECT_FALSE(fs::exists(instance.ServerPath().toStdString()));
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1)
        << "only the lock file: no private folder left behind";
}

// While the first instance holds the lock but does not answer yet, a second
// start keeps trying; it signals the first as soon as it answers.
TEST(Startup, SecondStartWaitsForAFirstStillStarting) {
    CProgramFolders folders;
    CSingleInstance names(folders.RuntimeText(), folders.DataFolderText());
    QLockFile lock(names.LockPath());
    ASSERT_TRUE(lock.tryLock(0));

    CProgramRun second(folders);
    QLocalServer server;
    // Answer only after the second start has looked a few times.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_TRUE(server.listen(names.ServerPath()));
    ASSERT_TRUE(server.waitForNewConnection(10000));
    std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
    ASSERT_TRUE(socket);
    while (!socket->canReadLine() && socket->waitForReadyRead(5000)) {
    }
    EXPECT_EQ(socket->readLine(), "restore\n");
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(folders.DataFolder() / "feedlist.lst"));
}

TEST(Startup, SecondStartGivesUpWhenTheFirstNeverAnswers) {
    CProgramFolders folders;
    CSingleInstance names(folders.RuntimeText(), folders.DataFolderText());
    QLockFile lock(names.LockPath());
    ASSERT_TRUE(lock.tryLock(0));

    // After its attempts it ends without a window.
    CProgramRun second(folders);
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(folders.DataFolder() / "feedlist.lst"));
}

}  // namespace
}  // namespace vantrel
