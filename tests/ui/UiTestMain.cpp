// Runs the window tests inside one QApplication (offscreen unless a display
// is asked for).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>

#include "platform_qt/Resources.h"
#include "ui/CPageView.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // As in the program: the web engine's sandbox cannot run as root (CI).
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    vantrel::PreparePageViewer();
    QApplication app(argc, argv);
    vantrel::InitResources();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
