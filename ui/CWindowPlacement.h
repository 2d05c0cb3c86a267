#pragma once
// Where the main window is and how large, over restarts and over the
// background: the size the window has when neither maximised nor full
// screen, whether it is maximised, and its position where the window system
// lets a program place its window (not under Wayland), kept in window.conf
// (base/CWindowState.h). Full screen stays a setting of config.conf.
//
// Maximising is a request the window system may ignore (a display without a
// window manager). Each time the window asks to be maximised it checks a
// moment later that it covers its screen's available area; when it does
// not, it takes that area itself, so that a kiosk or embedded display never
// shows a window of a few pixels.
#include <QObject>
#include <QRect>
#include <QSize>
#include <QTimer>

#include "base/CWindowState.h"

class QWidget;

namespace vantrel {

class CWindowPlacement : public QObject {
    Q_OBJECT
public:
    // The size of a new window on a desktop; a screen with less room than
    // this and the window frame's gives a maximised window.
    static constexpr QSize kDefaultSize{420, 680};
    // How long the window system may take to maximise before the window
    // takes the screen's available area itself.
    static constexpr int kMaximiseWaitMs = 400;

    // Watches window's size, position and state from now on; saves a change
    // once the window has been still for a moment, and at the end.
    explicit CWindowPlacement(QWidget& window);
    ~CWindowPlacement() override;

    // Shows the window for the first time: in full screen when fullScreen;
    // otherwise as window.conf says, or, without a usable file, maximised on
    // a small screen and at kDefaultSize elsewhere. A saved size larger than
    // the screen's available area is cut to it; a saved position is used
    // only where the platform allows it and a part of the window would be
    // on the screen.
    void ShowAtStart(bool fullScreen);
    // The window goes to the background (minimised); the state it leaves
    // with is saved and kept for FromBackground.
    void ToBackground();
    // Back from the background, in the state it left with: maximised stays
    // maximised (the check above included).
    void FromBackground();
    // Asks for a maximised window, with the check above.
    void ShowMaximised();

    // The state as it would be saved now.
    const CWindowState& State() const { return state; }
    // False where a program cannot place its window (Wayland).
    static bool CanPlace();
    // Whether a window of frame covers most of area: what a maximised window
    // does, with or without the decorations of a window manager.
    static bool Covers(const QRect& frame, const QRect& area);

signals:
    // window.conf has been written with state (user-interface thread).
    void Saved(const vantrel::CWindowState& state);
    // The window took the screen's available area itself, the window system
    // having left it smaller after a request to maximise.
    void MaximisedByHand(const QRect& geometry);
    // The window has been shown (at start or from the background) and the
    // check above has run: frame is where it is, maximised as Qt has it.
    void Placed(const QRect& frame, bool maximised);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Record();
    void Save();
    void CheckMaximised();
    QRect Available() const;

    QWidget& window;
    CWindowState state;
    QTimer saveTimer;
    QTimer maximiseCheck;
    bool started = false;       // nothing is recorded before ShowAtStart
    int maximiseRetries = 0;    // requests to maximise the check may repeat
    bool inBackground = false;  // from ToBackground until back; nothing is recorded
};

}  // namespace vantrel
