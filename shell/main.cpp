// Process entry of the window program: one instance per user and data
// folder, the main window until the exit command, exit code 0 on every path.
//
// Test hook: with the environment variable VANTREL_TEST_EVENTS set (to
// anything), the program prints on standard output the lines of
// shell/CTestEvents.h ("ready", "first-frame", "screen 1 list", "menu-open
// 101 ...", ...). The process tests, the window-driving scripts
// (tests/scripts/) and the start-up benchmark wait for these lines.
#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "base/StartupMarks.h"
#include "platform/Paths.h"
#include "platform_qt/QtHost.h"
#include "platform_qt/Resources.h"
#include "shell/CSingleInstance.h"
#include "shell/CTestEvents.h"
#include "shell/DataFolder.h"
#include "ui/CMainFrame.h"
#include "ui/CPageView.h"
#include "ui/CWindowPlacement.h"

namespace {

// Fontconfig reads its configuration and font caches when the window needs
// its first font, on the way to the first frame. Asked on a thread of its
// own before the application object is made, that work overlaps the
// platform's start, and Qt's own first call finds it done. Fontconfig is
// there already (Qt's GUI library links it), so it is looked up, not linked.
std::thread WarmFontConfig() {
    using Init = int (*)();
    auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) {
        return {};
    }
    return std::thread(init);
}

// Makes call once the first paint of widget has been handled, from the event
// loop; then deletes itself.
class CAfterFirstPaint : public QObject {
public:
    CAfterFirstPaint(QWidget& widget, std::function<void()> call)
        : QObject(&widget), call(std::move(call)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                call();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> call;
};

// The window of the one running program. started: its data folder's
// preparation and the item store's mount, under way since before the
// application object was made.
int Run(vantrel::CSingleInstance& instance, vantrel::CDataFolderStart& started) {
    vantrel::StartupMark("application");
    // Ties the window to its installed desktop entry (icon and name in
    // task bars that look the entry up, e.g. under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantrel.Vantrel"));

    vantrel::CQtHost host;
    vantrel::SetHost(&host);
    int code = 0;
    {
        vantrel::CMainFrame frame(nullptr, &started);
        vantrel::StartupMark("window made");
        if (frame.Usable()) {
            std::unique_ptr<vantrel::CTestEvents> events = vantrel::CTestEvents::FromEnvironment();
            if (events) {
                events->Watch(frame);
            }
            // Maximised on a phone's screen, phone-shaped on a desktop, or as
            // the window was left; full screen from the start when saved so.
            frame.Placement()->ShowAtStart(frame.Settings().fullScreen);
            // The window icon is an SVG drawn at several sizes for the window
            // system (about 10 ms): it follows the first frame.
            new CAfterFirstPaint(frame, [] {
                QApplication::setWindowIcon(QIcon(QStringLiteral(":/artwork/vantrel.svg")));
                vantrel::StartupMark("window icon set");
            });
            QObject::connect(&instance, &vantrel::CSingleInstance::RestoreRequested, &frame,
                             [&frame, &events] {
                                 frame.RestoreFromBackground();
                                 if (events) {
                                     events->Report(QStringLiteral("restored"));
                                 }
                             });
            if (!instance.Listen()) {
                std::fprintf(stderr,
                             "vantrel: cannot listen on %s; a second start will not "
                             "find this window\n",
                             qPrintable(instance.ServerPath()));
            }
            vantrel::StartupMark("window shown");
            if (events) {
                events->Report(QStringLiteral("ready"));
            }
            code = QApplication::exec();
        }
    }
    vantrel::SetHost(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    vantrel::StartupMark("main");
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
    std::thread fonts = WarmFontConfig();
    vantrel::InitResources();
    // One program per user and data folder: a later start asks the running
    // one to restore its window and ends, without an application object and
    // without touching the data folder. The first one starts preparing its
    // data folder and item store at once, beside the application object's
    // start and the window's.
    auto instance =
        std::make_unique<vantrel::CSingleInstance>(vantrel::CSingleInstance::DefaultRuntimeFolder(),
                                                   QString::fromStdU16String(vantrel::AppFolder()));
    if (instance->Check() == vantrel::CSingleInstance::Result::First) {
        vantrel::StartupMark("single instance checked");
        vantrel::CDataFolderStart started;
        QApplication app(argc, argv);
        Run(*instance, started);
        instance.reset();  // its socket's watch ends with the application
    }
    if (fonts.joinable()) {
        fonts.join();
    }
    // Every way out ends with 0, as a second start or a failed start does.
    return 0;
}
