#include "platform_qt/QtHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <mutex>

#include "platform/Paths.h"
#include "platform_qt/MessageBox.h"

namespace vantrel {

namespace {

// Runs call on the user-interface thread and waits for it.
void RunOnUiThread(const std::function<void()>& call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
}

// The player and the sound file it plays, found once per process. Empty
// player: no player, use the bell.
struct CSoundPlayer {
    QString program;
    QString file;
};

const CSoundPlayer& SoundPlayer() {
    static CSoundPlayer player;
    static std::once_flag once;
    std::call_once(once, [] {
        QString aplay = QStandardPaths::findExecutable(QStringLiteral("aplay"));
        QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QFile sound(QStringLiteral(":/sounds/failure.wav"));
        if (aplay.isEmpty() || folder.isEmpty() || !sound.open(QIODevice::ReadOnly)) {
            return;
        }
        // The player reads a file, so the sound is written once into the
        // user's private runtime folder.
        QString file = QDir(folder).filePath(QStringLiteral("vantrel-failure.wav"));
        QByteArray bytes = sound.readAll();
        if (!QFile::exists(file) &&
            !WriteFileAtomic(file.toStdString(),
                             std::string_view(bytes.constData(), bytes.size()))) {
            return;
        }
        player.program = aplay;
        player.file = file;
    });
    return player;
}

}  // namespace

void CQtHost::ShowMessage(int textId, int captionId) {
    RunOnUiThread([&] { vantrel::ShowMessage(QApplication::activeWindow(), textId, captionId); });
}

void CQtHost::ShowMessageText(const std::u16string& text, int captionId) {
    RunOnUiThread([&] { vantrel::ShowMessageText(QApplication::activeWindow(), text, captionId); });
}

void CQtHost::PlayFailureSound() {
    const CSoundPlayer& player = SoundPlayer();
    if (!player.program.isEmpty()) {
        QProcess::startDetached(player.program, {QStringLiteral("-q"), player.file});
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [] { QApplication::beep(); }, Qt::QueuedConnection);
    }
}

}  // namespace vantrel
