#include "ui/CMainFrame.h"

#include "resources/Strings.h"

namespace vantrel {

CMainFrame::CMainFrame(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QString::fromStdU16String(LoadString(IDS_APP_TITLE)));
}

}  // namespace vantrel
