#pragma once
// The base of every dialog of the program, shown the way the device shell
// shows its dialogs: it fills its owner's window (or the screen), has a
// soft-key bar at the bottom with a done button, and treats Escape as the
// back key.
//
// Commands from the bar, its menu and the done button reach OnCommand; by
// default command 1 ends the dialog with 1 and command 2 with 2. The back
// key (Escape, on release) sends command 2, except inside an edit field,
// where it deletes a character. Closing the window sends command 2.
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <vector>

#include "ui/CShellKeys.h"
#include "ui/CSoftKeyBar.h"

namespace vantrel {

class CShellDialog : public QDialog {
    Q_OBJECT
public:
    // softKeyBar: the number of the dialog's bar (ui/Commands.h). owner: the
    // window the dialog belongs to; null takes the window that is active now.
    explicit CShellDialog(int softKeyBar, QWidget* owner = nullptr);

    // The area above the bar that holds the dialog's controls. Controls are
    // placed in it by position, or by a layout the dialog sets on it.
    QWidget* Content() const { return content; }
    CSoftKeyBar* SoftKeyBar() const { return softKeys; }

    // Registers a control of Content() whose right edge follows the right
    // edge of the content area, margin pixels inside, whenever it changes
    // size; its left, top and height stay. A spin control keeps its width
    // instead: it is moved so that its right edge lies margin pixels inside,
    // and buddy (the control it steps) is stretched to end where it begins.
    // Controls that are gone or no direct child of Content() are skipped.
    void RegisterRightEdge(QWidget* control, int margin = kRightEdgeMargin);
    void RegisterSpin(QWidget* spin, QWidget* buddy, int margin = kRightEdgeMargin);

    static constexpr int kRightEdgeMargin = 3;

    // Sends command through the dialog as if it came from the bar.
    void SendCommand(int command) { OnCommand(command); }

public slots:
    void reject() override;

protected:
    virtual void OnCommand(int command);
    // The bar's menu is about to open.
    virtual void OnMenuAboutToShow(QMenu* menu) {}

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CStretch {
        QPointer<QWidget> control;
        QPointer<QWidget> buddy;  // spin controls only
        int margin;
    };
    void FillOwnerArea();
    void StretchControls();

    QWidget* content;
    CSoftKeyBar* softKeys;
    CShellKeys* keys;
    std::vector<CStretch> stretched;
    bool sized = false;
};

}  // namespace vantrel
