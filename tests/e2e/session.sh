# Shared pieces of the scripts that drive the window program on a virtual
# display (Xvfb) with keys (xdotool), sourced by them. The sourcing script
# defines fail (reports and exits) and step (prints a line), sets work (its
# folder) and pids (the processes its cleanup ends), and sets vantrel (the
# program) before it starts it.

# The system's interpreter where there is one: a version manager's wrapper
# on PATH can take many times longer to start, and the checks start it often.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# Waits until the command succeeds, at most $1 seconds.
wait_for() {
    local limit=$1
    shift
    local i
    for ((i = 0; i < limit * 5; i++)); do
        if "$@"; then return 0; fi
        sleep 0.2
    done
    return 1
}

# Starts a virtual display of its own and exports DISPLAY.
start_display() {
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
    pids+=($!)
    local display
    display=$(timeout 20 head -n1 "$work/displayfd") || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$display"
}

# Serves folder $1 on 127.0.0.1 (feed_server.py), its /slow/ path answering
# after $2 seconds; sets port.
start_feed_server() {
    "$python" "$(dirname "${BASH_SOURCE[0]}")/feed_server.py" "$1" "$2" >"$work/http.log" 2>&1 &
    pids+=($!)
    port_of_server() { grep -o '^port [0-9]*' "$work/http.log" 2>/dev/null | head -n1 | cut -d' ' -f2; }
    server_up() { test -n "$(port_of_server)"; }
    wait_for 20 server_up || fail "the feed server did not start"
    port=$(port_of_server)
}

# A fresh environment for the program: home, data and runtime folders under
# work (the data folder $1 under it), the event lines on, the real display.
use_folders() {
    export HOME="$work/home" XDG_DATA_HOME="$work/$1" XDG_RUNTIME_DIR="$work/run" VANTREL_TEST_EVENTS=1
    mkdir -p "$HOME" "$XDG_DATA_HOME"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
}

run=0
vantrel_pid=
main_window=
# Starts the program, its event lines in events<run>.log, and waits for its
# first frame and its main window.
start_program() {
    run=$((run + 1))
    "$vantrel" >"$work/events$run.log" 2>"$work/stderr$run.log" &
    vantrel_pid=$!
    pids+=("$vantrel_pid")
    wait_for_main_window
}
wait_for_main_window() {
    wait_for 60 grep -qx first-frame "$work/events$run.log" ||
        fail "start $run: no first frame; stderr: $(tail -n 20 "$work/stderr$run.log")"
    main_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel$' | head -n1) ||
        fail "start $run: the main window is not on the display"
    step "start $run: window $main_window is up"
}

# Waits for the program to end by itself with exit code 0.
stop_program() {
    wait_for 20 bash -c "! kill -0 $vantrel_pid 2>/dev/null" || fail "start $run: the program did not exit"
    wait "$vantrel_pid" || fail "start $run: exit code $?"
    step "start $run: exited with 0"
}

visible_windows() { xdotool search --onlyvisible --classname vantrel 2>/dev/null | wc -l; }

# Sends keys to whatever holds the keyboard, one at a time.
press() {
    local key
    for key in "$@"; do
        timeout 10 xdotool key "$key" || fail "xdotool key $key"
        sleep 0.25
    done
}

# Gives the keyboard to window $1, the main window by default.
focus() {
    local id=${1:-$main_window}
    timeout 10 xdotool windowfocus --sync "$id" || fail "cannot focus window $id"
}

# Opens the right soft key's menu of the main window and waits until it shows.
open_menu() {
    focus
    local before
    before=$(visible_windows)
    press F2
    more_windows() { test "$(visible_windows)" -gt "$before"; }
    wait_for 10 more_windows || fail "the menu did not open"
    sleep 0.3
}

# Quits from the menu (退出, its last entry) and waits for exit code 0.
quit_program() {
    open_menu
    press Up Return
    stop_program
}
