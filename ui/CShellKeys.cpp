/*
 * Filters the key events of the whole application, keeps those aimed at widgets of one window, and
 * turns them into soft-key presses, a Backspace or the back callback. Handled keys are swallowed
 * on press and release alike, so the focused control gets neither half.
 */
#include "ui/CShellKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantrel {

CShellKeys::CShellKeys(QWidget* window, std::function<void()> onBack)
    : QObject(window), window(window), onBack(std::move(onBack)) {
    qApp->installEventFilter(this);
}

CShellKeys::~CShellKeys() {
    // qApp is null once the application object is gone, and there is then no filter left to
    // remove.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

bool CShellKeys::IsEditField(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return !edit->isReadOnly();
    }
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return !spin->isReadOnly();
    }
    if (auto* text = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    return false;
}

bool CShellKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return false;
    }
    // Key events also pass through objects that are no widgets, such as the QWindow; these go on
    // untouched and the key is handled at the widget.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (key->key()) {
        case Qt::Key_F1:
        case Qt::Key_F2:
            if (type == QEvent::KeyPress && !key->isAutoRepeat() && softKeys) {
                key->key() == Qt::Key_F1 ? softKeys->PressLeft() : softKeys->PressRight();
            }
            return true;
        case Qt::Key_Escape:
            break;
        default:
            return false;
    }
    if (IsEditField(target)) {
        if (type == QEvent::KeyPress) {
            // This event passes through the filter again, but Backspace falls to the default case,
            // so it reaches the field and does not loop. Repeats of a held Escape each delete a
            // character.
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(target, &backspace);
        }
        return true;
    }
    // The call has this object as its context, so it is dropped if the window is destroyed before
    // it runs.
    if (type == QEvent::KeyRelease && !key->isAutoRepeat() && onBack) {
        // Queued, so that the window may close itself without the key
        // event still being delivered to it.
        QMetaObject::invokeMethod(
            this, [this] { onBack(); }, Qt::QueuedConnection);
    }
    // Swallowing the press as well keeps QDialog from closing on Escape by itself.
    return true;
}

}  // namespace vantrel
