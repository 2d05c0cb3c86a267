// Process entry of the program.
#include <QApplication>

#include "platform/qt/QtHost.h"
#include "ui/CMainFrame.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vantrel::CQtHost host;
    vantrel::SetHost(&host);
    vantrel::CMainFrame frame;
    frame.show();
    int code = app.exec();
    vantrel::SetHost(nullptr);
    return code == 0 ? 0 : 0;
}
