// Process entry of the window program: one instance per user and data
// folder, the main window until the exit command, exit code 0 on every path.
//
// Test hook: with the environment variable VANTREL_TEST_EVENTS set (to
// anything), the program prints "ready" on standard output once its window
// is up and answering later starts, "first-frame" once the window's first
// frame has been painted and handed to the window system, and "restored"
// each time a later start has restored the window, and "status TEXT" each
// time the status line shows TEXT (UTF-8). The process tests, the
// end-to-end test and the start-up benchmark wait for these lines.
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "platform/Paths.h"
#include "platform_qt/QtHost.h"
#include "platform_qt/Resources.h"
#include "shell/CSingleInstance.h"
#include "ui/CMainFrame.h"
#include "ui/CPageView.h"

namespace {

void ReportTestEvent(const char* event) {
    if (qEnvironmentVariableIsSet("VANTREL_TEST_EVENTS")) {
        std::printf("%s\n", event);
        std::fflush(stdout);
    }
}

// Reports "first-frame" after the first paint of window: the frame is
// flushed to the window system within the same update, before the timer.
class CFirstFrameWatch : public QObject {
public:
    explicit CFirstFrameWatch(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] { ReportTestEvent("first-frame"); });
        }
        return false;
    }
};

// A phone's screen is filled; on a desktop the window starts phone-shaped.
// The saved full-screen setting holds from the start.
void ShowMainWindow(vantrel::CMainFrame& frame) {
    if (frame.Settings().fullScreen) {
        frame.showFullScreen();
        return;
    }
    const QScreen* screen = frame.screen();
    const QSize room = screen ? screen->availableSize() : QSize();
    const QSize preferred(420, 680);
    if (room.width() < preferred.width() + 100 || room.height() < preferred.height() + 60) {
        frame.showMaximized();
        return;
    }
    frame.resize(preferred);
    frame.show();
}

int Run() {
    vantrel::InitResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/vantrel.svg")));
    // Ties the window to its installed desktop entry (icon and name in
    // task bars that look the entry up, e.g. under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantrel.Vantrel"));

    vantrel::CSingleInstance instance(vantrel::CSingleInstance::DefaultRuntimeFolder(),
                                      QString::fromStdU16String(vantrel::AppFolder()));
    if (instance.Check() != vantrel::CSingleInstance::Result::First) {
        return 0;
    }

    vantrel::CQtHost host;
    vantrel::SetHost(&host);
    int code = 0;
    {
        vantrel::CMainFrame frame;
        if (frame.Usable()) {
            if (qEnvironmentVariableIsSet("VANTREL_TEST_EVENTS")) {
                new CFirstFrameWatch(&frame);
                QObject::connect(
                    &frame, &vantrel::CMainFrame::StatusShown, [](const QString& text) {
                        ReportTestEvent(("status " + text.simplified()).toUtf8().constData());
                    });
                // The first line of a shown item page: its title.
                QObject::connect(&frame, &vantrel::CMainFrame::PageShown, [](const QString& text) {
                    const QString title = text.section(QLatin1Char('\n'), 0, 0).simplified();
                    ReportTestEvent(("page " + title).toUtf8().constData());
                });
            }
            ShowMainWindow(frame);
            QObject::connect(&instance, &vantrel::CSingleInstance::RestoreRequested, &frame,
                             [&frame] {
                                 frame.RestoreFromBackground();
                                 ReportTestEvent("restored");
                             });
            if (!instance.Listen()) {
                std::fprintf(stderr,
                             "vantrel: cannot listen on %s; a second start will not "
                             "find this window\n",
                             qPrintable(instance.ServerPath()));
            }
            ReportTestEvent("ready");
            code = QApplication::exec();
        }
    }
    vantrel::SetHost(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // The web engine's sandbox cannot run as root; only then it is switched off.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The windows draw without OpenGL, and the item page's web engine then
    // renders in software. Otherwise the mere presence of the web engine
    // makes Qt open an OpenGL context as the application starts, loading the
    // graphics driver (about 45 MB and a third of a second) long before any
    // page is shown. Setting either variable brings OpenGL back.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION") &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    vantrel::PreparePageViewer();
    QApplication app(argc, argv);
    Run();
    // Every way out ends with 0, as a second start or a failed start does.
    return 0;
}
