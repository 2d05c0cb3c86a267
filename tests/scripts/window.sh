# shellcheck shell=bash
# Shared helpers of the scripts that drive the real window program on a
# virtual display (Xvfb) with keys (xdotool): the end-to-end phases
# (tests/e2e/), the kill loop against the window (tests/killloop/) and the
# full-disk test (tests/fulldisk/). Sourced after `set -euo pipefail`.
#
# Waiting: the program runs with VANTREL_TEST_EVENTS=1 and writes the event
# lines of shell/CTestEvents.h to events<run>.log. A script presses keys and
# then waits for the line that says their work is done (wait_event): never a
# fixed sleep, never a loop of short sleeps without a condition. Each wait
# has a time limit and fails with what was expected and the last lines seen.
# Menus are walked by command number (choose_command), from the entries the
# program reports as the menu opens, so a new menu entry moves no script.
#
#   session_begin LABEL [FOLDER]  messages "LABEL: ...", the work folder
#                                 (a fresh one under /tmp unless FOLDER is
#                                 given), the cleanup at exit
#   start_display                 Xvfb of its own (display_size, 800x900 by
#                                 default), DISPLAY exported
#   start_feed_server DIR DELAY [PORT]   serves DIR on 127.0.0.1; sets port
#   use_folders DATA [HOME]       data, home and runtime folders
#   start_program                 starts $vantrel, waits for its first frame
#   wait_event PATTERN [SECONDS]  the next event line matching PATTERN (a
#                                 Python regular expression, whole line);
#                                 sets event_line
#   skip_events                   later waits look only at lines to come
#   press KEY...                  keys to the window holding the keyboard
#   focus_main                    the keyboard to the main window
#   choose_command MENU COMMAND   opens the main window's menu (F2) and
#                                 chooses COMMAND; names as in ui/Commands.h
#                                 without their prefix (TREE, EXIT) or numbers
#   quit_program, stop_program    退出 from the menu / wait for exit code 0
#   wait_until SECONDS CMD...     for what the program cannot report (the
#                                 pixels on screen): CMD retried, bounded
#
# Keep folders: VANTREL_TEST_KEEP=1 keeps every work folder (logs, the
# program's event lines and standard error, screen dumps at a failure).
#
# Adding an end-to-end phase (say, an Atom feed updated and read):
#   1. tests/e2e/phases/NAME.sh, shaped like the others: source ../e2e.sh,
#      `phase_begin "$@"`, the keys and the checks, `phase_end`. The phase
#      starts from the data and home folders the phase before it left, and
#      leaves its own for the next; files of tests/data/feeds are served
#      (feed_url FILE gives a file's address).
#   2. Add NAME to E2E_PHASES in tests/e2e/CMakeLists.txt at its place in
#      the order; it becomes the CTest test e2e_NAME (label e2e).

# Where these helpers live, and the source tree above them.
scripts_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$scripts_dir/../.." && pwd)

# The system's interpreter where there is one: a version manager's wrapper
# on PATH can take many times longer to start, and the waits start it often.
python="python3"
if [ -x /usr/bin/python3 ]; then python="/usr/bin/python3"; fi

# Seconds a wait_event waits by default.
event_timeout=20

# Command and bar numbers by name, from ui/Commands.h: CMD[EXIT], BAR[TREE].
declare -A CMD=() BAR=()
while read -r kind name number; do
    if [ "$kind" = CMD ]; then CMD[$name]=$number; else BAR[$name]=$number; fi
done < <(sed -nE 's/^ *(CMD|BAR)_([A-Z0-9_]+) = ([0-9]+),.*/\1 \2 \3/p' "$source_dir/ui/Commands.h")
if [ -z "${CMD[EXIT]:-}" ] || [ -z "${BAR[TREE]:-}" ]; then
    echo "window.sh: no command numbers read from $source_dir/ui/Commands.h" >&2
    exit 1
fi

# The program to start; the sourcing script sets it, before or after.
: "${vantrel:=}"
label="test"
work=
own_work=0
pids=()
run=0
vantrel_pid=
main_window=
event_line=
# When set, a program that has ended makes the key and wait helpers return
# 1 instead of failing (the kill loop kills it on purpose).
program_may_end=

step() { echo "$label: $*"; }

# Reports the failure with the last event lines, dumps the screen and every
# window of the program into the work folder, and exits 1.
fail() {
    echo "$label: FAIL: $*" >&2
    if [ -n "$work" ] && [ "$run" -gt 0 ] && [ -f "$work/events$run.log" ]; then
        echo "$label: the last event lines of start $run:" >&2
        tail -n 12 "$work/events$run.log" | sed 's/^/    /' >&2
    fi
    if [ -n "${DISPLAY:-}" ] && [ -n "$work" ] && command -v xwd >/dev/null; then
        timeout 10 xwd -root -silent -out "$work/failure.xwd" 2>/dev/null || true
        local id
        for id in $(timeout 10 xdotool search --onlyvisible --classname vantrel 2>/dev/null); do
            timeout 10 xwd -id "$id" -silent -out "$work/failure-$id.xwd" 2>/dev/null || true
        done
    fi
    exit 1
}

# Fails unless every tool is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
    done
}

session_begin() {
    label=$1
    if [ -n "${2:-}" ]; then
        work=$2
        mkdir -p "$work"
    else
        work=$(mktemp -d "/tmp/vantrel-${label//[^a-z0-9]/-}.XXXXXX")
        own_work=1
    fi
    trap session_end EXIT
}

# Ends every process the session started, runs session_before_removal when
# the script defines it, and removes its own work folder unless
# VANTREL_TEST_KEEP is set.
session_end() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    if declare -F session_before_removal >/dev/null; then session_before_removal; fi
    if [ "$own_work" = 1 ]; then
        if [ -z "${VANTREL_TEST_KEEP:-}" ]; then rm -rf "$work"; else echo "$label: kept $work"; fi
    fi
}

# Waits up to SECONDS for a line of FILE matching PATTERN after the lines
# already taken (counted in CURSOR), written by process PID (0 for none).
# Sets event_line. Status 1 when the process ended without it and
# program_may_end is set; any other miss fails.
wait_line() {
    local file=$1 cursor=$2 pid=$3 seconds=$4 pattern=$5 status=0
    event_line=$("$python" "$scripts_dir/events.py" wait "$file" "$cursor" "$pid" "$seconds" \
        "$pattern" 2>"$work/wait.err") || status=$?
    ((status == 0)) && return 0
    ((status == 2)) && [ -n "$program_may_end" ] && return 1
    if [ "$file" != "$work/events$run.log" ]; then
        fail "$(cat "$work/wait.err"); its last lines: $(tail -n 5 "$file")"
    fi
    fail "$(cat "$work/wait.err")"
}

wait_event() {
    wait_line "$work/events$run.log" "$work/cursor$run" "${vantrel_pid:-0}" "${2:-$event_timeout}" "$1"
}

skip_events() {
    wc -l <"$work/events$run.log" >"$work/cursor$run"
}

# Waits until CMD succeeds, retrying every 0.1 s for at most SECONDS; only
# for what the program does not report (a dump of the screen).
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# Starts a virtual display of its own, of display_size (WIDTHxHEIGHT,
# 800x900 when unset), and exports DISPLAY; the pointer goes to the far
# corner, away from every window and menu.
start_display() {
    local size=${display_size:-800x900}
    need_tools Xvfb xdotool
    rm -f "$work/displayfd"
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
    pids+=($!)
    local display
    display=$(timeout 20 head -n1 "$work/displayfd") || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    rm -f "$work/displayfd"
    export DISPLAY=":$display"
    timeout 10 xdotool mousemove $((${size%x*} - 1)) $((${size#*x} - 1)) ||
        fail "xdotool cannot reach the display $DISPLAY"
}

# Serves folder DIR on 127.0.0.1 (feed_server.py), on PORT or a free port;
# its /slow/ path answers after DELAY seconds. Sets port.
start_feed_server() {
    "$python" "$scripts_dir/feed_server.py" "$1" "$2" "${3:-0}" >"$work/http.log" 2>&1 &
    local server=$!
    pids+=("$server")
    wait_line "$work/http.log" "$work/http.cursor" "$server" 20 'port [0-9]+'
    # Read by the scripts that source this file.
    # shellcheck disable=SC2034
    port=${event_line#port }
}

# The environment of the program: the data folder DATA (XDG_DATA_HOME) and
# the home folder HOME ($work/home by default), relative to the work folder
# unless they start with /; a fresh runtime folder; the event lines on; the
# real display.
use_folders() {
    local data=$1 home=${2:-home}
    [[ $data == /* ]] || data="$work/$data"
    [[ $home == /* ]] || home="$work/$home"
    export HOME="$home" XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work/run" VANTREL_TEST_EVENTS=1
    mkdir -p "$HOME" "$XDG_DATA_HOME"
    rm -rf "$XDG_RUNTIME_DIR"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM
}

# Starts the program, its event lines in events<run>.log, waits for its
# first frame and gives its main window the keyboard.
start_program() {
    run=$((run + 1))
    rm -f "$work/cursor$run"
    "$vantrel" >"$work/events$run.log" 2>"$work/stderr$run.log" &
    vantrel_pid=$!
    pids+=("$vantrel_pid")
    wait_event 'window [0-9]+' 60 || return 1
    main_window=${event_line#window }
    wait_event first-frame 60 || return 1
    # Xvfb has no window manager to give the new window the keyboard.
    focus_main || return 1
    step "start $run: window $main_window is up"
}

alive() { kill -0 "$vantrel_pid" 2>/dev/null; }

# The program is gone: status 1 when that may happen, else a failure.
gone_or_fail() {
    if [ -n "$program_may_end" ] && ! alive; then return 1; fi
    fail "$@"
}

# Waits for the program's end, at most 20 s, and sets exit_code.
wait_program_end() {
    "$python" "$scripts_dir/events.py" wait-exit "$vantrel_pid" 20 ||
        fail "start $run: the program did not exit"
    exit_code=0
    wait "$vantrel_pid" 2>/dev/null || exit_code=$?
}

# Waits for the program to end by itself with exit code 0.
stop_program() {
    wait_program_end
    [ "$exit_code" = 0 ] || fail "start $run: exit code $exit_code"
    step "start $run: exited with 0"
}

# Sends keys to whatever holds the keyboard, in order.
press() {
    timeout 10 xdotool key "$@" || gone_or_fail "xdotool key $*"
}

# Gives the keyboard to the main window.
focus_main() {
    timeout 10 xdotool windowfocus --sync "$main_window" 2>/dev/null ||
        gone_or_fail "cannot focus the main window $main_window"
}

# A name of ui/Commands.h without its prefix, or a number, as a number.
number_of() {
    local -n table=$1
    case $2 in
        *[!0-9]*)
            [ -n "${table[$2]:-}" ] || fail "no $1_$2 in ui/Commands.h"
            echo "${table[$2]}"
            ;;
        *) echo "$2" ;;
    esac
}

# Opens the menu MENU of the main window's right soft key and chooses
# COMMAND: the keys are worked out from the entries the menu reports as it
# opens (events.py keys); a sub-menu is entered once it has opened. Returns
# when the menu has closed; the command runs next (command-done COMMAND).
choose_command() {
    local menu command
    menu=$(number_of BAR "$1") && command=$(number_of CMD "$2") || exit 1
    focus_main || return 1
    press F2 || return 1
    wait_event "menu-open $menu( .*)?" || return 1
    local stages
    stages=$("$python" "$scripts_dir/events.py" keys "$event_line" "$command" 2>"$work/keys.err") || {
        press Escape
        fail "$(cat "$work/keys.err")"
    }
    local stage keys
    while read -r -u 3 stage keys; do
        [ "$stage" = "$menu" ] || wait_event "menu-open $stage( .*)?" || return 1
        # Word splitting wanted: keys is a list of key names.
        # shellcheck disable=SC2086
        press $keys || return 1
    done 3<<<"$stages"
    wait_event "menu-close $menu" || return 1
}

# Quits from the menu (退出) and waits for exit code 0.
quit_program() {
    choose_command TREE EXIT
    stop_program
}
