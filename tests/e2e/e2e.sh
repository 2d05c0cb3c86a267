# shellcheck shell=bash
# The end-to-end run's phases (phases/*.sh) share this: the state handed
# from phase to phase, the feed list and item stores read from outside, and
# the catalogue steps several phases take. The keys, waits and program
# helpers come from tests/scripts/window.sh (how to add a phase is at its
# top).
#
# The run as a new user meets it: an empty data folder at the first phase,
# feeds served from 127.0.0.1 (the files of tests/data/feeds, and busy.html,
# a web page that is no feed), and nothing but keys pressed from outside. Each
# phase is a CTest test (e2e_NAME, tests/e2e/CMakeLists.txt) that starts the
# program, does its work, quits, and leaves the data and home folders for
# the next phase: every phase also proves that what the last one left loads.
#
# Shared folder (WORK, build/tests/e2e/work; fixture.sh makes and removes
# it): session.env (the feed server's port), www/ (the served files), data/
# and home/ (the folders the program runs on, the same paths in every phase),
# state/NAME/ (what phase NAME left), NAME/ (the logs of phase NAME).
#
# A phase script is run as: NAME.sh VANTREL VANTREL_CLI WORK PREVIOUS
# (PREVIOUS is the phase before it, "-" for none).

# shellcheck source=tests/scripts/window.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/window.sh"

# Starts phase NAME (the script's name): its log folder, the state of the
# phase before, the display, the feed server (its /slow/ path answers after
# 15 s) and the program's folders. The program is not started.
phase_begin() {
    vantrel=$1
    cli=$2
    e2e_work=$3
    previous=$4
    phase=$(basename "$0" .sh)
    rm -rf "${e2e_work:?}/$phase"
    session_begin "e2e $phase" "$e2e_work/$phase"
    need_tools Xvfb xdotool xwd iconv
    [ -f "$e2e_work/session.env" ] ||
        fail "$e2e_work/session.env is missing: the e2e_prepare test makes it (ctest -R e2e_$phase runs it first)"
    port=$(sed -n 's/^port=//p' "$e2e_work/session.env")
    rm -rf "${e2e_work:?}/data" "${e2e_work:?}/home"
    if [ "$previous" = - ]; then
        mkdir -p "$e2e_work/data" "$e2e_work/home"
    else
        [ -d "$e2e_work/state/$previous" ] || fail "the phase before, $previous, left no state"
        cp -a "$e2e_work/state/$previous/data" "$e2e_work/state/$previous/home" "$e2e_work/"
    fi
    start_display
    start_feed_server "$e2e_work/www" 15 "$port"
    use_folders "$e2e_work/data" "$e2e_work/home"
    folder="$XDG_DATA_HOME/vantrel"
    step "display $DISPLAY, feeds on 127.0.0.1:$port"
}

# Ends the phase with the program gone: its data and home folders become
# the next phase's start.
phase_end() {
    if [ -n "$vantrel_pid" ] && alive; then
        fail "the phase ended with the program still running"
    fi
    rm -rf "${e2e_work:?}/state/$phase"
    mkdir -p "$e2e_work/state/$phase"
    cp -a "$e2e_work/data" "$e2e_work/home" "$e2e_work/state/$phase/"
    step "PASS"
}

# The address of a served file.
feed_url() { echo "http://127.0.0.1:$port/$1"; }

# The feed list as UTF-8 lines, without the byte-order mark and the CRs.
feedlist() { iconv -f UTF-16LE -t UTF-8 "$folder/feedlist.lst" | sed -e '1s/^\xef\xbb\xbf//' -e 's/\r$//'; }
# The store name of the feed with address $1.
store_of() { feedlist | grep -A2 -x "A$1" | grep '^B' | head -n1 | cut -c2-; }
# The feeds (addresses) listed under category $1, one a line.
feeds_under() { feedlist | awk -v c="[$1" '/^\[/ { inside = ($0 == c); next } inside && /^A/ { print substr($0, 2) }'; }

items_of() { "$cli" --data-dir "$folder" items "$1" 2>/dev/null; }
# Field $2 of every item of store $1, one a line, newest first.
item_field() { items_of "$1" | "$python" -c 'import json,sys; [print(i[sys.argv[1]]) for i in json.load(sys.stdin)["items"]]' "$2" 2>/dev/null; }
count_of() { items_of "$1" | "$python" -c 'import json,sys; print(json.load(sys.stdin)["count"])' 2>/dev/null || echo 0; }
count_is() { test "$(count_of "$1")" -eq "$2"; }

# The tool reads the store beside the running program, which may hold it
# busy for a moment while it writes: a read that finds the store busy is
# tried again, for at most 10 s.
field_reads() {
    local store=$1 field=$2 expected=$3
    field_value=$(item_field "$store" "$field" | tr '\n' '|')
    [ "$field_value" = "$expected" ]
}
# Field $2 of the items of store $1, newest first, must read $3 ("a|b|");
# else the failure $4 with what was read.
expect_field() {
    field_value=
    wait_until 10 field_reads "$1" "$2" "$3" || fail "$4: $field_value"
}
expect_titles() {
    expect_field "$1" title "$2" "the $3 items read wrong"
    step "$3 feed updated: $field_value"
}
# The read marks of store $1 in the list's order, newest first.
expect_marks() { expect_field "$1" readState "$2" "$3"; }
# Field $2 of item $3 (1 the newest) of store $1, in item_value.
item_reads() {
    item_value=$(item_field "$1" "$2" | sed -n "$3p")
    [ -n "$item_value" ]
}
item_at() {
    item_value=
    wait_until 10 item_reads "$1" "$2" "$3" || fail "the items of $1 cannot be listed: $(items_of "$1")"
}

settings_line() { head -c 100 "$folder/config.conf"; }
expect_settings() {
    [ "$(settings_line)" = "$1" ] || fail "$2: $(settings_line)"
}

# Whether the status line has shown $1 in this start.
# A status about one feed names it first ("title：text"): either form counts.
seen_status() {
    grep -qxF "status $1" "$work/events$run.log" ||
        awk -v text="：$1" 'index($0, "status ") == 1 && index($0, text) { found = 1 }
            END { exit !found }' "$work/events$run.log"
}

# Updates the selected node (the left soft key) and waits for the end.
update_selected() {
    focus_main
    skip_events
    press F1
    wait_event 'update-start selection'
    wait_event update-end 60
}

# Opens the feed dialog from the selected category and types the address $1.
open_feed_dialog() {
    choose_command TREE ADD_FEED
    wait_event 'dialog-open RSS属性'
    timeout 20 xdotool type --delay 30 "$1" || fail "xdotool type $1"
}

# OK in the feed dialog: it closes, and the new feed $1 is selected and
# saved.
close_feed_dialog() {
    press F1
    wait_event 'dialog-close RSS属性'
    wait_event "select feed $(regex_quote "$1")"
    wait_event "command-done ${CMD[ADD_FEED]}"
}

# Adds a feed under the selected category with the address $1 and the title
# fetched from the server ("获取新闻标题", the button after the two boxes); $2
# is the title the fetch must find.
add_feed_fetched() {
    open_feed_dialog "$1"
    press Tab Tab space
    wait_event 'dialog-busy RSS属性'
    wait_event 'dialog-ready RSS属性' 30
    close_feed_dialog "$2"
}

# Adds a feed with the address $1 and the title $2 typed, under the selected
# category.
add_feed_typed() {
    open_feed_dialog "$1"
    press Tab
    timeout 10 xdotool type --delay 30 "$2" || fail "xdotool type $2"
    close_feed_dialog "$2"
    feedlist | grep -qx "E$2" || fail "the feed list does not hold $2: $(feedlist)"
}

# The tree starts with its categories closed: End selects the last one.
select_last_category() {
    focus_main
    press End
    wait_event "select category $1"
}

# Opens the category E2E News (the last row) and selects its first feed.
select_first_news_feed() {
    select_last_category 'E2E News'
    press Right Right
    wait_event 'select feed Journal 1.0'
}

# Opens the selected feed's item list; $1 items.
open_selected_feed() {
    press Return
    wait_event "list $1"
    wait_event 'screen 1 list'
}

# Opens the selected item of the list; its page shows title $1.
open_selected_item() {
    press Return
    wait_event 'screen 2 page'
    wait_event "page $(regex_quote "$1")" 30
}

# Back with the back key to screen $1.
back_to() {
    press Escape
    wait_event "screen $1 .*"
}

# $1 with the characters a regular expression gives a meaning escaped.
regex_quote() { "$python" -c 'import re, sys; print(re.escape(sys.argv[1]))' "$1"; }
