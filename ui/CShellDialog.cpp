/*
 * Builds a dialog as a content area above a soft-key bar, and brings soft keys, menu entries, the
 * back key and window closing together in the virtual OnCommand, which ends the dialog through
 * done. A subclass changes what a command does by overriding OnCommand and passing on those it
 * does not keep. Controls registered for stretching are laid out again at each resize of the
 * content area, which the dialog watches through an event filter.
 */
#include "ui/CShellDialog.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/Commands.h"

namespace vantrel {

CShellDialog::CShellDialog(int softKeyBar, QWidget* owner)
    : QDialog(owner ? owner : QApplication::activeWindow()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content = new QWidget(this);
    content->setObjectName(QStringLiteral("content"));
    content->installEventFilter(this);
    softKeys = new CSoftKeyBar(this);
    softKeys->Load(softKeyBar);
    layout->addWidget(content, 1);
    layout->addWidget(softKeys);
    connect(softKeys, &CSoftKeyBar::Command, this, [this](int command) { OnCommand(command); });
    connect(softKeys, &CSoftKeyBar::MenuAboutToShow, this,
            [this](QMenu* menu) { OnMenuAboutToShow(menu); });
    keys = new CShellKeys(this, [this] { OnCommand(CMD_CANCEL); });
    keys->SetSoftKeyBar(softKeys);
}

void CShellDialog::RegisterRightEdge(QWidget* control, int margin) {
    stretched.push_back({control, nullptr, margin});
    // Run at once, because the content area may already have its final size and no resize need
    // follow.
    StretchControls();
}

void CShellDialog::RegisterSpin(QWidget* spin, QWidget* buddy, int margin) {
    stretched.push_back({spin, buddy, margin});
    StretchControls();
}

// QDialog's own reject would end with 0; this way the result is 2, and an override of OnCommand
// can act first or keep the dialog open.
void CShellDialog::reject() {
    OnCommand(CMD_CANCEL);
}

void CShellDialog::OnCommand(int command) {
    if (command == CMD_OK || command == CMD_CANCEL) {
        done(command);
    }
}

void CShellDialog::showEvent(QShowEvent* event) {
    // Only the first show sets the geometry; a dialog hidden and shown again keeps the size it
    // had.
    if (!sized) {
        sized = true;
        FillOwnerArea();
    }
    QDialog::showEvent(event);
}

void CShellDialog::FillOwnerArea() {
    if (QWidget* owner = parentWidget()) {
        setGeometry(owner->window()->geometry());
        return;
    }
    if (QScreen* screen = this->screen()) {
        setGeometry(screen->availableGeometry());
    }
}

bool CShellDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content && event->type() == QEvent::Resize) {
        StretchControls();
    }
    return QDialog::eventFilter(watched, event);
}

void CShellDialog::StretchControls() {
    const int right = content->width();
    for (const CStretch& entry : stretched) {
        QWidget* control = entry.control;
        // The positions below are relative to the content area, so a control moved to another
        // parent would be placed wrongly.
        if (!control || control->parentWidget() != content) {
            continue;
        }
        const QRect box = control->geometry();
        if (!entry.buddy) {
            control->setGeometry(box.x(), box.y(), right - entry.margin - box.x(), box.height());
            continue;
        }
        // With content 240 wide, margin 3 and a spin 20 wide, spinLeft is 217; a buddy at x 7 then
        // becomes 210 wide.
        const int spinLeft = right - entry.margin - box.width();
        control->move(spinLeft, box.y());
        QWidget* buddy = entry.buddy;
        if (buddy->parentWidget() == content) {
            const QRect buddyBox = buddy->geometry();
            buddy->setGeometry(buddyBox.x(), buddyBox.y(), spinLeft - buddyBox.x(),
                               buddyBox.height());
        }
    }
}

}  // namespace vantrel
