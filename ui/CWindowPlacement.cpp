#include "ui/CWindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace vantrel {

namespace {

// Room a window frame's title bar and borders take on a desktop.
constexpr QSize kFrameRoom{100, 60};

// A change is saved once the window has been still for this long, so that
// dragging an edge writes the file once.
constexpr int kSaveDelayMs = 500;

}  // namespace

CWindowPlacement::CWindowPlacement(QWidget& window) : QObject(&window), window(window) {
    saveTimer.setSingleShot(true);
    saveTimer.setInterval(kSaveDelayMs);
    connect(&saveTimer, &QTimer::timeout, this, &CWindowPlacement::Save);
    maximiseCheck.setSingleShot(true);
    maximiseCheck.setInterval(kMaximiseWaitMs);
    connect(&maximiseCheck, &QTimer::timeout, this, &CWindowPlacement::CheckMaximised);
    window.installEventFilter(this);
}

// The window may be half torn down here: only the recorded state is used.
CWindowPlacement::~CWindowPlacement() {
    if (saveTimer.isActive()) {
        SaveWindowState(state);
    }
}

bool CWindowPlacement::CanPlace() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool CWindowPlacement::Covers(const QRect& frame, const QRect& area) {
    return frame.width() * 10 >= area.width() * 9 && frame.height() * 10 >= area.height() * 9;
}

QRect CWindowPlacement::Available() const {
    const QScreen* screen = window.screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

void CWindowPlacement::ShowAtStart(bool fullScreen) {
    const QRect area = Available();
    CWindowState saved;
    const bool haveSaved = LoadWindowState(saved);
    QSize size = haveSaved ? QSize(saved.width, saved.height) : kDefaultSize;
    if (area.isValid()) {
        size = size.boundedTo(area.size());
    }
    // The size of the window when it is not maximised, set even when it
    // starts maximised: leaving the maximised state (or a window system that
    // loses it) then gives a usable window, never Qt's few pixels.
    window.resize(size);
    state.width = size.width();
    state.height = size.height();
    if (haveSaved && saved.hasPosition && CanPlace() &&
        (!area.isValid() || area.intersects(QRect(QPoint(saved.x, saved.y), size)))) {
        window.move(saved.x, saved.y);
        state.hasPosition = true;
        state.x = saved.x;
        state.y = saved.y;
    }
    const bool smallScreen =
        area.isValid() && (area.width() < size.width() + kFrameRoom.width() ||
                           area.height() < size.height() + kFrameRoom.height());
    state.maximised = haveSaved ? saved.maximised : smallScreen;
    started = true;
    if (fullScreen) {
        // Leaving full screen returns to the state under it.
        window.setWindowState(state.maximised ? Qt::WindowMaximized | Qt::WindowFullScreen
                                              : Qt::WindowFullScreen);
        window.show();
        maximiseCheck.start();
    } else if (state.maximised) {
        ShowMaximised();
    } else {
        window.show();
        maximiseRetries = 0;
        maximiseCheck.start();
    }
}

void CWindowPlacement::ShowMaximised() {
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    window.show();
    maximiseRetries = 1;
    maximiseCheck.start();
}

void CWindowPlacement::ToBackground() {
    Record();
    saveTimer.stop();
    Save();
    // On the way out a window manager may report passing states (openbox:
    // neither maximised nor minimised); none of them is the state it left
    // with.
    inBackground = true;
    window.showMinimized();
}

void CWindowPlacement::FromBackground() {
    // The recorded state is the one it left with, taken before the window
    // system reports the states it passes through on the way back; it may
    // drop the maximised state then, which the check asks for again.
    const bool maximised = state.maximised;
    inBackground = false;
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    if (maximised) {
        ShowMaximised();
    } else {
        maximiseRetries = 0;
        maximiseCheck.start();
    }
}

// A window asked to be maximised or full screen that does not cover its
// screen takes the area itself; then, in every case, the place is reported.
void CWindowPlacement::CheckMaximised() {
    const Qt::WindowStates now = window.windowState();
    if (now & Qt::WindowMinimized) {
        return;
    }
    if (maximiseRetries > 0 && !(now & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // Asked to be maximised and not: asked once more, through the
        // native window, whose idea of its state may differ from the
        // widget's after the window system's reports (a window given back
        // from the background).
        --maximiseRetries;
        if (QWindow* native = window.windowHandle()) {
            native->setWindowStates(now);
            native->setWindowStates(now | Qt::WindowMaximized);
        } else {
            window.setWindowState(now | Qt::WindowMaximized);
        }
        maximiseCheck.start();
        return;
    }
    maximiseRetries = 0;
    if (now & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        const QScreen* screen = window.screen();
        const QRect area =
            (now & Qt::WindowFullScreen) && screen ? screen->geometry() : Available();
        if (area.isValid() && !Covers(window.frameGeometry(), area)) {
            window.setGeometry(area);
            emit MaximisedByHand(area);
        }
    }
    emit Placed(window.frameGeometry(), (now & Qt::WindowMaximized) != 0);
}

bool CWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window) {
        switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::WindowStateChange:
                Record();
                break;
            case QEvent::ActivationChange:
                // Brought back by the window system (a task bar) rather than
                // by a second start.
                if (inBackground && window.isActiveWindow() &&
                    !(window.windowState() & Qt::WindowMinimized)) {
                    FromBackground();
                }
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// In the background the state the window left with stands; a maximised or
// full-screen window keeps the size it had before.
void CWindowPlacement::Record() {
    if (!started || inBackground || !window.isVisible()) {
        return;
    }
    const Qt::WindowStates now = window.windowState();
    if (now & Qt::WindowMinimized) {
        return;
    }
    if (!(now & Qt::WindowFullScreen)) {
        state.maximised = (now & Qt::WindowMaximized) != 0;
    }
    if (!(now & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        state.width = std::clamp(window.width(), kMinWindowSide, kMaxWindowSide);
        state.height = std::clamp(window.height(), kMinWindowSide, kMaxWindowSide);
        if (CanPlace()) {
            state.hasPosition = true;
            state.x = std::clamp(window.x(), -kMaxWindowSide, kMaxWindowSide);
            state.y = std::clamp(window.y(), -kMaxWindowSide, kMaxWindowSide);
        }
    }
    saveTimer.start();
}

void CWindowPlacement::Save() {
    if (SaveWindowState(state)) {
        emit Saved(state);
    }
}

}  // namespace vantrel
