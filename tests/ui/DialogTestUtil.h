#pragma once
// Helpers of the dialog tests: acting on a modal dialog while the code under
// test waits in its exec(), finding controls by number, a quiet host, and
// guards that keep every address of the tests on this machine.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "net/DownloadToFile.h"
#include "platform/Host.h"
#include "platform/Text.h"
#include "tests/HttpTestServer.h"
#include "ui/CNetworkDialog.h"

namespace vantrel::test {

// Runs action on the first modal dialog of type T that opens while the
// driver lives (polling the modal stack every 10 ms), so a test can act on a
// dialog while the code under test waits in its exec(). So that a test that
// went wrong fails instead of hanging: a dialog the action left open is
// closed (with 2) once timeoutMs have passed, and so is any other modal
// dialog still open then when none of type T came.
template <typename T>
class CDialogDriver {
public:
    explicit CDialogDriver(std::function<void(T*)> action, int timeoutMs = 5000)
        : action(std::move(action)), ticksLeft(timeoutMs / 10) {
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start(10);
    }
    CDialogDriver(const CDialogDriver&) = delete;
    CDialogDriver& operator=(const CDialogDriver&) = delete;

    bool Ran() const { return ran; }

private:
    void Tick() {
        const bool timeUp = --ticksLeft <= 0;
        if (!ran) {
            QWidget* modal = QApplication::activeModalWidget();
            if (T* dialog = qobject_cast<T*>(modal); dialog && dialog->isVisible()) {
                ran = true;
                handled = dialog;
                action(dialog);
                return;
            }
            if (timeUp) {
                timer.stop();
                if (modal && modal->isVisible()) {
                    modal->close();
                }
            }
            return;
        }
        if (!handled || !handled->isVisible()) {
            timer.stop();
        } else if (timeUp) {
            timer.stop();
            handled->close();
        }
    }

    std::function<void(T*)> action;
    int ticksLeft;
    bool ran = false;
    QPointer<QWidget> handled;
    QTimer timer;
};

template <typename T = QWidget>
T* Control(const QWidget* window, int id) {
    return window->findChild<T*>(QString::number(id));
}

inline QPushButton* SoftKey(const QWidget* window, int command) {
    return window->findChild<QPushButton*>(QStringLiteral("cmd%1").arg(command));
}

// A host that plays nothing and does not pause, so failure paths run fast.
class CQuietHost : public CHost {
public:
    CQuietHost() { SetHost(this); }
    ~CQuietHost() override { SetHost(nullptr); }
    void PlayFailureSound() override { ++sounds; }
    void Pause(int) override {}
    int sounds = 0;
};

// While it lives, the built-in gateway and the connection test's host are a
// local port where nothing listens; a test that needs them sets its own.
class CLocalNetwork {
public:
    CLocalNetwork() {
        const std::u16string closed = Ascii("127.0.0.1:" + std::to_string(ClosedPort()));
        SetGatewayAddress(closed);
        SetConnectionTestUrl(u"http://" + closed + u"/bbs/image/wind/old.gif");
        SetTransferLimits({2000, 2000});
    }
    ~CLocalNetwork() { SetTransferLimits({}); }
};

}  // namespace vantrel::test
