#pragma once
// The keys the device shell handles for a window: Escape is the back key,
// F1 and F2 press the left and right soft keys.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/CSoftKeyBar.h"

namespace vantrel {

// Watches the key events of every widget inside window (an application-wide
// filter, so the keys are seen before the focused control acts on them).
//
// Back key: when the control receiving it is an edit field (a line edit,
// spin box or text editor that accepts input), it acts as Backspace there,
// deleting a character. Otherwise its press, and the repeats while it is
// held, do nothing, and onBack runs when it is released.
class CShellKeys : public QObject {
    Q_OBJECT
public:
    CShellKeys(QWidget* window, std::function<void()> onBack);
    ~CShellKeys() override;

    // The bar whose keys F1 and F2 press; may change with the screen.
    void SetSoftKeyBar(CSoftKeyBar* bar) { softKeys = bar; }

    // True for widgets that take the back key as Backspace.
    static bool IsEditField(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    std::function<void()> onBack;
    QPointer<CSoftKeyBar> softKeys;
};

}  // namespace vantrel
