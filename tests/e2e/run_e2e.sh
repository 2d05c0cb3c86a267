#!/usr/bin/env bash
# End-to-end run of the window program as a new user meets it: an empty data
# folder, a feed server on 127.0.0.1 (feed_server.py), and nothing but keys
# pressed from outside (xdotool) on a virtual X display (Xvfb): F1 is the left
# soft key, F2 opens the right soft key's menu, Escape is the back key.
# Results are read from the data folder's files, from vantrel-cli and from the
# program's event lines (VANTREL_TEST_EVENTS: "first-frame", "status TEXT").
#
# 1. Start; add a category and a feed whose title is fetched from the server;
#    exit from the menu; start again: the catalogue is as it was left.
# 2. Update the feed; open it, read two items, go back, mark one unread; exit
#    and start again: the read marks are as they were left.
# 3. An unreachable server shows 40010, a page that is not XML 40012, and
#    deleting during an update is refused (40121) and keeps the feed.
#
# Usage: run_e2e.sh VANTREL VANTREL_CLI FEED_DATA_DIR
# Every wait is bounded; a missing Xvfb, xdotool or python3 is a failure, not
# a skip. E2E_KEEP=1 keeps the work folder (logs, the screen at a failure).
set -euo pipefail

vantrel=$1
cli=$2
feeds=$3

fail() {
    echo "e2e: FAIL: $*" >&2
    # The screen at the failure, kept with E2E_KEEP=1, when xwd (x11-apps) is there.
    if [ -n "${DISPLAY:-}" ] && [ -n "${work:-}" ]; then
        timeout 10 xwd -root -silent -out "$work/failure.xwd" 2>/dev/null || true
    fi
    exit 1
}
step() { echo "e2e: $*"; }

for tool in Xvfb xdotool python3 iconv; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d /tmp/vantrel-e2e.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "${E2E_KEEP:-}" = "" ]; then rm -rf "$work"; else echo "e2e: kept $work"; fi
}
trap cleanup EXIT

# Waits until the command succeeds, at most $1 seconds.
wait_for() {
    local limit=$1
    shift
    local tries=$((limit * 5))
    for ((i = 0; i < tries; i++)); do
        if "$@"; then return 0; fi
        sleep 0.2
    done
    return 1
}

# --- the virtual display
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$work/displayfd" 2>"$work/xvfb.log" &
pids+=($!)
display=$(timeout 20 head -n1 "$work/displayfd") || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"
step "display $DISPLAY"

# --- the feed server
mkdir -p "$work/www"
cp "$feeds/rss10.xml" "$work/www/"
# What a site may answer in place of its feed: a page that is not XML.
printf '<html><body><p>Service unavailable<br></body></html>\n' >"$work/www/busy.html"
python3 "$(dirname "$0")/feed_server.py" "$work/www" 15 >"$work/http.log" 2>&1 &
pids+=($!)
port_of_server() { grep -o '^port [0-9]*' "$work/http.log" | head -n1 | cut -d' ' -f2; }
server_up() { test -n "$(port_of_server)"; }
wait_for 20 server_up || fail "the feed server did not start"
port=$(port_of_server)
feed_url="http://127.0.0.1:$port/rss10.xml"
step "feed server on 127.0.0.1:$port"

# --- an empty data folder for a new user
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export VANTREL_TEST_EVENTS=1
unset QT_QPA_PLATFORM
folder="$XDG_DATA_HOME/vantrel"

vantrel_pid=
run=0
start_program() {
    run=$((run + 1))
    "$vantrel" >"$work/events$run.log" 2>"$work/stderr$run.log" &
    vantrel_pid=$!
    pids+=("$vantrel_pid")
    wait_for 60 grep -qx first-frame "$work/events$run.log" ||
        fail "start $run: no first frame; stderr: $(tail -n 20 "$work/stderr$run.log")"
    main_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel$' | head -n1) ||
        fail "start $run: the main window is not on the display"
    step "start $run: window $main_window is up"
}

stop_program() {
    local i
    for ((i = 0; i < 100; i++)); do
        kill -0 "$vantrel_pid" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$vantrel_pid" 2>/dev/null && fail "start $run: the program did not exit"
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

focus() { timeout 10 xdotool windowfocus --sync "$1" || fail "cannot focus window $1"; }

# Opens the right soft key's menu of the main window and waits until it shows.
open_menu() {
    focus "$main_window"
    local before
    before=$(visible_windows)
    press F2
    more_windows() { test "$(visible_windows)" -gt "$before"; }
    wait_for 10 more_windows || fail "the menu did not open"
    sleep 0.3
}

# Waits for the dialog titled $1 and gives it the keyboard.
dialog_window() {
    local id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) ||
        fail "the dialog \"$1\" did not open"
    focus "$id"
    sleep 0.3
    echo "$id"
}

dialog_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

feedlist() { iconv -f UTF-16LE -t UTF-8 "$folder/feedlist.lst" | tr -d '\r\357\273\277'; }

# ============ 1. start, add a category and a feed, quit, start again
start_program
test -f "$folder/feedlist.lst" || fail "the default feed list was not written"
test -f "$folder/config.conf" || fail "the default settings were not written"

# F2 menu -> 增加 (third entry) -> 增加分类 (last entry of the sub-menu)
open_menu
press Down Down Down Right
sleep 0.3
press Up Return
dialog_window '分类' >/dev/null
timeout 10 xdotool type --delay 60 'E2E News'
press F1
wait_for 10 dialog_gone '分类' || fail "the category dialog did not close on OK"
wait_for 10 bash -c "iconv -f UTF-16LE -t UTF-8 '$folder/feedlist.lst' | grep -q '^\[E2E News'" ||
    fail "the feed list does not hold the new category: $(feedlist)"
step "category added"

# F2 menu -> 增加 -> 添加Feed (first entry, enabled on a category)
open_menu
press Down Down Down Right
sleep 0.3
press Return
dialog_window 'RSS属性' >/dev/null
timeout 20 xdotool type --delay 30 "$feed_url"
press Tab Tab space # to "获取新闻标题": the title is fetched from the server
closed=no
for ((i = 0; i < 30; i++)); do
    sleep 0.5
    press F1 # refused while the fetch runs or while the title is empty
    if dialog_gone 'RSS属性'; then closed=yes; break; fi
done
[ "$closed" = yes ] || fail "the feed dialog did not close: no title fetched?"
grep -q '"GET /rss10.xml' "$work/http.log" || fail "the title fetch did not reach the server"
wait_for 10 bash -c "iconv -f UTF-16LE -t UTF-8 '$folder/feedlist.lst' | grep -q '^EJournal 1.0'" ||
    fail "the feed list does not hold the fetched title: $(feedlist)"
feedlist | grep -A3 '^\[E2E News' | grep -qx "A$feed_url" || fail "the feed is not under its category: $(feedlist)"
store=$(feedlist | grep -A2 -x "A$feed_url" | grep '^B' | head -n1 | cut -c2-)
[ -n "$store" ] || fail "the feed has no store name"
step "feed added with the fetched title, store $store"

"$cli" --data-dir "$folder" catalogue >"$work/catalogue1.json" || fail "vantrel-cli catalogue"
# F2 menu -> 退出 (the last entry)
open_menu
press Up Return
stop_program

start_program
"$cli" --data-dir "$folder" catalogue >"$work/catalogue2.json" || fail "vantrel-cli catalogue"
cmp -s "$work/catalogue1.json" "$work/catalogue2.json" || fail "the catalogue changed across a restart"
step "the catalogue is as it was left"

# ============ 2. update the feed, read an item, mark one unread
items() { "$cli" --data-dir "$folder" items "$store" 2>/dev/null; }
count_items() { items | python3 -c 'import json,sys; print(json.load(sys.stdin)["count"])' 2>/dev/null || echo 0; }
marks_are() { test "$(read_marks)" = "$1"; }
# The read marks in the list's order, newest first: "Readed UnRead ...".
read_marks() { items | python3 -c 'import json,sys; print(" ".join(i["readState"] for i in json.load(sys.stdin)["items"]))'; }
focus "$main_window"
# The categories start closed: the last row is the new category; Right
# opens it and Right again selects its feed. The left soft key updates it.
press End Right Right F1
three_items() { test "$(count_items)" -eq 3; }
wait_for 30 three_items || fail "the store does not hold the 3 items: $(items)"
step "updated: 3 items stored"

[ "$(read_marks)" = "UnRead UnRead UnRead" ] || fail "new items are not unread: $(read_marks)"
sleep 1

# Enter opens the feed; Enter opens its first item on the page screen; the
# back key returns to the list; the second item is opened and left the same
# way, and then marked unread again from the menu (third entry).
press Return
sleep 0.5
press Return
wait_for 15 marks_are "Readed UnRead UnRead" || fail "opening the first item did not mark it read: $(read_marks)"
sleep 1
press Escape
sleep 0.5
press Down Return
wait_for 15 marks_are "Readed Readed UnRead" || fail "opening the second item did not mark it read: $(read_marks)"
sleep 1
press Escape
sleep 0.5
open_menu
press Down Down Down Return
wait_for 15 marks_are "Readed UnRead UnRead" || fail "mark as unread did not reach the store: $(read_marks)"
step "read marks: $(read_marks)"

# Back to the tree (back key), then quit from the menu and start again.
press Escape
sleep 0.5
open_menu
press Up Return
stop_program
start_program
[ "$(read_marks)" = "Readed UnRead UnRead" ] || fail "the read marks changed across a restart: $(read_marks)"
focus "$main_window"
press End Right Right Return
sleep 1
[ "$(read_marks)" = "Readed UnRead UnRead" ] || fail "opening the feed changed its read marks: $(read_marks)"
press Escape # back to the tree, the feed still selected
sleep 0.5

# ============ 3. failure paths
status_count() { grep -cxF "status $1" "$work/events$run.log" || true; }
seen_status() { test "$(status_count "$1")" -gt 0; }
done_count() { status_count '更新完毕'; }
more_done() { test "$(done_count)" -gt "$1"; }

# Adds a feed with the address and the title typed, next to the selected feed.
add_feed() {
    focus "$main_window"
    press Left # from the feed to its category
    open_menu
    press Down Down Down Right
    sleep 0.3
    press Return
    dialog_window 'RSS属性' >/dev/null
    timeout 20 xdotool type --delay 30 "$1"
    press Tab
    timeout 10 xdotool type --delay 60 "$2"
    press F1
    wait_for 10 dialog_gone 'RSS属性' || fail "the feed dialog did not close for $2"
    feedlist | grep -qx "E$2" || fail "the feed list does not hold $2: $(feedlist)"
}

# Updates the selected feed and waits for the update's end.
update_selected() {
    local before
    before=$(done_count)
    focus "$main_window"
    press F1
    wait_for 60 more_done "$before" || fail "the update of $1 did not end"
}

dead_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
add_feed "http://127.0.0.1:$dead_port/feed.xml" 'Dead'
update_selected 'Dead'
seen_status '更新失败，请检查网络' || fail "an unreachable server did not show 40010"
step "unreachable server: 40010"

add_feed "http://127.0.0.1:$port/busy.html" 'Busy'
update_selected 'Busy'
seen_status '数据源错误，如果您刚刚添加Feed，请先更新!' || fail "a feed that is not XML did not show 40012"
step "not XML: 40012"

# The server answers /slow/ after 15 s: delete is refused while it runs.
add_feed "http://127.0.0.1:$port/slow/rss10.xml" 'Slow'
before=$(done_count)
focus "$main_window"
press F1
wait_for 20 seen_status '正在更新:Slow' || fail "the update of Slow did not start"
open_menu
# While updating, 全部更新 is greyed: 操作 is the third entry; 删除 its second.
press Down Down Down Right
sleep 0.3
press Down Return
dialog_window '警告' >/dev/null
press Return
wait_for 10 dialog_gone '警告' || fail "the message box did not close"
feedlist | grep -qx 'ESlow' || fail "a feed was deleted during an update: $(feedlist)"
wait_for 60 more_done "$before" || fail "the update of Slow did not end"
slow_store=$(feedlist | grep -A2 -x "Ahttp://127.0.0.1:$port/slow/rss10.xml" | grep '^B' | head -n1 | cut -c2-)
[ "$("$cli" --data-dir "$folder" items "$slow_store" | python3 -c 'import json,sys; print(json.load(sys.stdin)["count"])')" = 3 ] ||
    fail "the slow feed's update did not finish its work"
step "delete during an update: refused, feed kept"

open_menu
press Up Return
stop_program
step "PASS"
