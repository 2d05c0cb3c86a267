/*
 * Shows the core's messages as modal Qt boxes: a text id is first looked up in the string table,
 * then both forms share one path that blocks until the box closes.
 */
#include "platform/qt/QtHost.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "resources/Strings.h"

namespace vantrel {

void CQtHost::ShowMessage(int textId, int captionId) {
    ShowMessageText(LoadString(textId), captionId);
}

void CQtHost::ShowMessageText(const std::u16string& text, int captionId) {
    QMessageBox box(QMessageBox::Information, QString::fromStdU16String(LoadString(captionId)),
                    QString::fromStdU16String(text), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void CQtHost::PlayFailureSound() {
    QApplication::beep();
}

}  // namespace vantrel
