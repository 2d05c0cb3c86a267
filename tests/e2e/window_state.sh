#!/usr/bin/env bash
# The main window's place as a user meets it, on virtual displays of their
# own (ui/CWindowPlacement.h):
#   - a phone-sized screen (480 x 800) with a window manager (openbox): the
#     window opens maximised, the back key on the feed tree acts when it is
#     released and sends the window to the background, a second start brings
#     it back maximised, and so does a restart;
#   - a desktop screen with openbox: a window resized keeps its size over a
#     restart;
#   - a small screen (640 x 480) with no window manager, which ignores the
#     request to maximise: the window takes the screen itself.
# Usage: window_state.sh VANTREL
set -euo pipefail
# shellcheck source=tests/scripts/window.sh
source "$(dirname "$0")/../scripts/window.sh"
vantrel=$1
session_begin "e2e window"
need_tools Xvfb xdotool xprop xwininfo openbox

# Starts openbox on the display and waits until it manages the screen; an
# openbox that ends at once (it could not reach the display) is started
# again, three times at most.
start_window_manager() {
    local attempt wm
    for attempt in 1 2 3; do
        openbox --sm-disable >"$work/openbox-$1-$attempt.log" 2>&1 &
        wm=$!
        pids+=("$wm")
        wait_until 20 wm_up_or_gone "$wm"
        has_window_manager && return 0
    done
    fail "openbox did not start: $(cat "$work/openbox-$1-3.log")"
}
wm_up_or_gone() { has_window_manager || ! kill -0 "$1" 2>/dev/null; }
has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The main window's client size, "WIDTH HEIGHT", and whether it is mapped.
client_size() { xwininfo -id "$main_window" | awk '/^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { print w, h }'; }
is_viewable() { xwininfo -id "$main_window" | grep -q 'Map State: IsViewable'; }
is_unmapped() { xwininfo -id "$main_window" | grep -q 'Map State: IsUnMapped'; }
# Whether the window manager has the window maximised both ways.
wm_maximised() {
    local state
    state=$(xprop -id "$main_window" _NET_WM_STATE)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}
# Fails unless the window covers at least 9/10 of WIDTH x HEIGHT.
expect_covers() {
    local width height
    read -r width height <<<"$(client_size)"
    ((width * 10 >= $1 * 9 && height * 10 >= $2 * 9)) ||
        fail "$3: the window is ${width}x$height on a $1x$2 screen"
}
expect_maximised() {
    wait_event 'placed maximised [0-9]+ [0-9]+'
    wait_until 10 wm_maximised || fail "$1: openbox does not hold the window maximised"
    expect_covers 480 800 "$1"
    step "$1: maximised ($(client_size))"
}

# A phone-sized screen with a window manager.
display_size=480x800
start_display
start_window_manager phone
use_folders phone
start_program
expect_maximised "first start"

# The back key held on the feed tree does nothing; a key pressed after it
# is handled first, and the window is still there.
skip_events
timeout 10 xdotool keydown Escape || fail "xdotool keydown Escape"
press Down
wait_event 'select .*'
is_viewable || fail "the back key acted when pressed"
timeout 10 xdotool keyup Escape || fail "xdotool keyup Escape"
wait_event 'window-saved [0-9]+,[0-9]+,1.*'
wait_until 10 is_unmapped || fail "the back key released left the window on the screen"
step "the back key acts on release; the window went to the background maximised"

# A second start brings it back as it left.
"$vantrel" >"$work/second.log" 2>&1 || fail "the second start ended with $?"
wait_event restored
expect_maximised "back from the background"
quit_program
start_program
expect_maximised "after a restart"
quit_program

# A desktop screen: a window resized keeps its size over a restart.
display_size=1280x800
start_display
start_window_manager desktop
use_folders desktop
start_program
wait_event 'placed normal [0-9]+ [0-9]+'
skip_events
timeout 10 xdotool windowsize --sync "$main_window" 600 500 || fail "xdotool windowsize"
wait_event 'window-saved 600,500,0(,-?[0-9]+,-?[0-9]+)?'
quit_program
start_program
wait_event 'placed normal [0-9]+ [0-9]+'
[ "$(client_size)" = "600 500" ] || fail "the resized window came back at $(client_size)"
step "a resized window keeps its size over a restart ($(client_size))"
quit_program

# A small screen with no window manager: maximising is ignored, and the
# window takes the screen itself.
display_size=640x480
start_display
use_folders kiosk
start_program
wait_event 'fill 640 480'
wait_event 'placed maximised 640 480'
expect_covers 640 480 "no window manager"
step "no window manager: the window took the screen ($(client_size))"
quit_program
step PASS
