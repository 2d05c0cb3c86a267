/*
 * The boxes here all go through ShowMessageBox, which either runs a modal QMessageBox or, while
 * activeAnswers points to a CMessageBoxAnswers, records the box there and takes the answer from
 * its queue. That object's constructor and destructor set and clear the pointer, so its lifetime
 * switches the mode.
 */
#include "platform_qt/MessageBox.h"

#include "base/Strings.h"
#include "platform_qt/QtText.h"

namespace vantrel {

namespace {
CMessageBoxAnswers* activeAnswers = nullptr;
}  // namespace

CMessageBoxAnswers::CMessageBoxAnswers() {
    activeAnswers = this;
}

CMessageBoxAnswers::~CMessageBoxAnswers() {
    // If a later object has taken over, its registration must stay.
    if (activeAnswers == this) {
        activeAnswers = nullptr;
    }
}

QMessageBox::StandardButton ShowMessageBox(QWidget* owner, QMessageBox::Icon icon,
                                           const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    if (activeAnswers) {
        activeAnswers->shown.push_back({owner, icon, caption, text});
        if (activeAnswers->answers.empty()) {
            return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
        }
        // Answers leave in the order queued: after Yes and No, the first box gets Yes, the second
        // No and a third its default.
        QMessageBox::StandardButton answer = activeAnswers->answers.front();
        activeAnswers->answers.erase(activeAnswers->answers.begin());
        return answer;
    }
    QMessageBox box(icon, caption, text, buttons, owner);
    // With NoButton, Qt picks the default button itself.
    if (defaultButton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultButton);
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowMessage(QWidget* owner, int textId, int captionId) {
    ShowMessageBox(owner, QMessageBox::Information, LoadQString(captionId), LoadQString(textId),
                   QMessageBox::Ok, QMessageBox::Ok);
}

void ShowMessageText(QWidget* owner, const std::u16string& text, int captionId) {
    ShowMessageBox(owner, QMessageBox::Information, LoadQString(captionId),
                   QString::fromStdU16String(text), QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace vantrel
