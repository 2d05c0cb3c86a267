// Process entry of the window program: one instance per user and data
// folder, the main window until the exit command, exit code 0 on every path.
//
// Test hook: with the environment variable VANTREL_TEST_EVENTS set (to
// anything), the program prints "ready" on standard output once its window
// is up and answering later starts, and "restored" each time a later start
// has restored the window. The process tests wait for these lines.
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <cstdio>

#include "platform/Paths.h"
#include "platform/qt/QtHost.h"
#include "platform/qt/Resources.h"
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

// A phone's screen is filled; on a desktop the window starts phone-shaped.
void ShowMainWindow(vantrel::CMainFrame& frame) {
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
    vantrel::PreparePageViewer();
    QApplication app(argc, argv);
    Run();
    // Every way out ends with 0, as a second start or a failed start does.
    return 0;
}
