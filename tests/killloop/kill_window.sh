#!/usr/bin/env bash
# The kill loop against the window program: the real program, driven with
# keys on a virtual display (Xvfb, xdotool), is killed with SIGKILL at a
# random moment of its work, round after round, and each next start must
# find everything that was there before the round.
#
# The data folder starts empty; a first start writes the default files and is
# quit; its feed list is then replaced by three feeds, all on a feed server
# on 127.0.0.1 (feed_server.py; the third through its slow path, so that an
# update lasts long enough to be killed in). A clean start updates them once.
# Then each round serves a new generation of the feeds (new items, the old
# ones gone from the feeds but kept in the stores), starts the program, and
# runs in order: open a feed's list and mark its first item read, move the
# first category down (a feed list save), update (F1 on the category or the
# menu's 全部更新), and toggle 全屏显示 (a settings save). One of these is
# picked at random, and the program is killed a random time after its key.
#
# After every kill:
#   - the program had not ended before the kill (exit status of SIGKILL);
#   - vantrel-cli catalogue loads the feed list and it holds the three feeds;
#   - config.conf is one line of 8 numeric fields;
#   - every item vantrel-cli items listed before the round is still there,
#     and every read mark with it;
#   - no file was moved aside as damaged, and at most one temporary file of
#     a killed save or download is left for each file;
#   - the next start shows its first frame (the dead instance's lock is taken
#     over).
#
# Usage: kill_window.sh VANTREL VANTREL_CLI
# The seed is printed; VANTREL_KILL_SEED=N replays a run, VANTREL_KILL_ROUNDS
# changes the number of rounds (10), VANTREL_TEST_KEEP=1 keeps the work
# folder. Every wait is bounded and waits for the program's event lines
# (tests/scripts/window.sh); a missing Xvfb, xdotool or python3 is a failure.
set -euo pipefail

vantrel=$1
cli=$2
rounds=${VANTREL_KILL_ROUNDS:-10}
seed=${VANTREL_KILL_SEED:-$(((RANDOM << 15) | RANDOM))}
RANDOM=$seed

# shellcheck source=tests/scripts/window.sh
source "$(dirname "$0")/../scripts/window.sh"
session_begin "kill loop: window (seed $seed)"
need_tools python3
started=$SECONDS

# --- the virtual display and the feed server
start_display
mkdir -p "$work/www"
start_feed_server "$work/www" 1.5
urls=("http://127.0.0.1:$port/f1.xml" "http://127.0.0.1:$port/f2.xml"
    "http://127.0.0.1:$port/slow/f3.xml")
stores=(701.xml 702.xml 703.xml)

# Generation g of feed f lists 6 items of each of the generations g-2 .. g,
# newest first, with descriptions long enough to make storing them take time.
# Each file is replaced whole, so the server never serves half of one.
serve_generation() {
    "$python" - "$work/www" "$port" "$1" <<'PY'
import os, sys, time
folder, port, g = sys.argv[1], sys.argv[2], int(sys.argv[3])
for f in (1, 2, 3):
    items = []
    for gen in range(g, max(1, g - 2) - 1, -1):
        for k in range(5, -1, -1):
            name = f"{f}.{gen}.{k}"
            date = time.strftime("%a, %d %b %Y %H:%M:%S GMT",
                                 time.gmtime(1704067200 + gen * 600 + f * 60 + k))
            items.append(f"<item><title>条目 {name}</title>"
                         f"<link>http://127.0.0.1:{port}/item/{f}/{gen}/{k}</link>"
                         f"<description>内容 {name} {'文字' * 1500}</description>"
                         f"<pubDate>{date}</pubDate></item>")
    xml = ('<?xml version="1.0" encoding="utf-8"?><rss version="2.0"><channel>'
           f"<title>Feed {f} gen {g}</title>{''.join(items)}</channel></rss>")
    path = os.path.join(folder, f"f{f}.xml")
    with open(path + ".part", "w", encoding="utf-8") as out:
        out.write(xml)
    os.replace(path + ".part", path)
PY
}

# --- an empty data folder
use_folders data
folder="$XDG_DATA_HOME/vantrel"

# The work of a round, in order. The kill is armed after the key of the step
# named kill_target, to come kill_delay_ms later; update_by_menu picks how the
# update starts. All three are drawn before the round, so that a seed replays
# the same rounds.
kill_target=
kill_delay_ms=0
update_by_menu=0
killer=
arm() {
    if [ "$1" = "$kill_target" ]; then
        # The moment of the kill, drawn at random: not a wait for the program.
        (
            sleep "$(printf '%d.%03d' $((kill_delay_ms / 1000)) $((kill_delay_ms % 1000)))"
            kill -KILL "$vantrel_pid" 2>/dev/null
        ) &
        killer=$!
    fi
}
# Each step returns 1 once the program is gone (program_may_end), so that
# the round stops there.
round_work() {
    # The first category is selected at start: its first feed's list, and
    # 标记为已读 on its first item.
    press Right Right Return || return 1
    wait_event 'screen 1 list' || return 1
    choose_command LIST MARK_READ || return 1
    arm mark
    # Back to the tree, the first category selected again, moved down.
    press Escape || return 1
    wait_event 'screen 0 tree' || return 1
    press Left || return 1
    wait_event 'select category .*' || return 1
    choose_command TREE MOVE_DOWN || return 1
    arm move
    # The update: F1 on the moved category, or 全部更新.
    if ((update_by_menu)); then
        choose_command TREE UPDATE_ALL || return 1
    else
        press F1 || return 1
    fi
    arm update
    choose_command TREE FULL_SCREEN || return 1
    arm fullscreen
}

# --- checks of the data folder, with the program not running
check_catalogue() {
    "$cli" --data-dir "$folder" catalogue >"$work/catalogue.json" 2>"$work/catalogue.err" ||
        fail "$1: vantrel-cli catalogue: $(cat "$work/catalogue.err")"
    "$python" - "$work/catalogue.json" "${urls[@]}" <<'PY' || fail "$1: the feed list lost feeds: $(cat "$work/catalogue.json")"
import json, sys
cat = json.load(open(sys.argv[1]))
urls = sorted(f["url"] for c in cat["categories"] for f in c["feeds"])
sys.exit(0 if urls == sorted(sys.argv[2:]) else 1)
PY
}
check_settings() {
    head -n1 "$folder/config.conf" 2>/dev/null | grep -Eqx '(-?[0-9]+,){8}' ||
        fail "$1: config.conf does not load: $(head -c 100 "$folder/config.conf" 2>&1)"
}
# The items of every store into folder $1 (an empty list for a store not
# made yet).
list_items() {
    mkdir -p "$1"
    local store
    for store in "${stores[@]}"; do
        "$cli" --data-dir "$folder" items "$store" >"$1/$store" 2>"$work/items.err" ||
            echo '{"count":0,"items":[]}' >"$1/$store"
    done
}
# Every item of $1 is in $2, read where it was read; prints the number of
# items of $2 and of those read.
compare_items() {
    "$python" - "$1" "$2" "${stores[@]}" <<'PY'
import json, os, sys
before, after, stores = sys.argv[1], sys.argv[2], sys.argv[3:]
lost, kept, read = [], 0, 0
for store in stores:
    old = json.load(open(os.path.join(before, store)))["items"]
    new = json.load(open(os.path.join(after, store)))["items"]
    marks = {}
    for item in new:
        marks[item["link"]] = marks.get(item["link"], False) or item["readState"] == "Readed"
    for item in old:
        if item["link"] not in marks:
            lost.append(f"{store}: {item['title']} is gone")
        elif item["readState"] == "Readed" and not marks[item["link"]]:
            lost.append(f"{store}: {item['title']} lost its read mark")
    kept += len(new)
    read += sum(item["readState"] == "Readed" for item in new)
if lost:
    print("; ".join(lost[:5]), f"({len(lost)} in all)")
    sys.exit(1)
print(kept, read)
PY
}
# No file set aside as damaged; at most one leftover of a killed save
# ("NAME.saving.PID") or download ("NAME.XXXXXX.temp") for each file.
check_leftovers() {
    local damaged
    damaged=$(find "$folder" -name '*.damaged-*')
    [ -z "$damaged" ] || fail "$1: files were set aside as damaged: $damaged"
    find "$folder" \( -name '*.saving.*' -o -name '*.temp' \) >"$work/leftovers"
    local piled
    piled=$(sed -E -e 's/\.saving\.[0-9]+$//' -e 's/\.[^./]{6}\.temp$//' "$work/leftovers" | sort | uniq -d)
    [ -z "$piled" ] || fail "$1: temporary files pile up: $(cat "$work/leftovers")"
    leftovers=$(wc -l <"$work/leftovers")
}

# ============ the first start writes the default files; then three local feeds
start_program
quit_program
test -f "$folder/feedlist.lst" -a -f "$folder/config.conf" || fail "the first start wrote no default files"
# The feed list in its own format: UTF-16LE with a byte-order mark, CRLF
# lines; "[" a category, then for each feed "A" its address, "B" its store
# and "E" its title.
{
    printf '[本地新闻\r\n'
    printf 'A%s\r\nB%s\r\nE%s\r\n' "${urls[0]}" "${stores[0]}" '本地一' "${urls[1]}" "${stores[1]}" '本地二'
    printf '[本地科技\r\n'
    printf 'A%s\r\nB%s\r\nE%s\r\n' "${urls[2]}" "${stores[2]}" '本地三'
} | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$folder/feedlist.lst"
check_catalogue "the local feed list"

# A clean start updates the three feeds once, so that every store exists.
serve_generation 1
start_program
choose_command TREE UPDATE_ALL
wait_event 'update-start all'
wait_event update-end 60
quit_program
list_items "$work/items0"
first_count=$(compare_items "$work/items0" "$work/items0") || fail "the stores do not read"
first_count=${first_count% *}
[ "$first_count" -eq 18 ] || fail "the first update stored $first_count items, not 18"
grep -q '"GET /slow/f3.xml' "$work/http.log" || fail "the slow feed was not fetched"
step "seed $seed; three local feeds, $first_count items"

# ============ the rounds
targets=(mark move update fullscreen)
kills=0
restarts=0
kept=0
read_kept=0
max_leftovers=0
for ((round = 1; round <= rounds; round++)); do
    serve_generation $((round + 1))
    list_items "$work/before"
    kill_target=${targets[RANDOM % 4]}
    # A save follows its key within a few milliseconds; an update lasts
    # from its key until the slow feed has come (1.5 s) and is stored.
    if [ "$kill_target" = update ]; then
        kill_delay_ms=$((RANDOM % 2500))
    else
        kill_delay_ms=$((RANDOM % 400))
    fi
    update_by_menu=$((RANDOM % 2))
    killer=
    start_program
    ((round > 1)) && restarts=$((restarts + 1))
    program_may_end=1
    round_work || true
    program_may_end=
    [ -n "$killer" ] || fail "round $round: the program ended before the kill was armed: $(tail -n 20 "$work/stderr$run.log")"
    wait "$killer" || true
    wait_program_end
    [ "$exit_code" = 137 ] || fail "round $round: the program ended by itself (exit $exit_code) before the kill: $(tail -n 20 "$work/stderr$run.log")"
    kills=$((kills + 1))

    round_label="round $round (kill $kill_delay_ms ms after $kill_target)"
    check_catalogue "$round_label"
    check_settings "$round_label"
    list_items "$work/after"
    counts=$(compare_items "$work/before" "$work/after") || fail "$round_label: items lost: $counts"
    kept=${counts% *}
    read_kept=${counts#* }
    check_leftovers "$round_label"
    ((leftovers > max_leftovers)) && max_leftovers=$leftovers
    step "$round_label: $kept items ($read_kept read), $leftovers temporary files"
    rm -rf "$work/before" "$work/after"
done

# ============ a last start after the last kill, quit cleanly
start_program
restarts=$((restarts + 1))
quit_program
check_catalogue "after the last start"
check_settings "after the last start"

echo "kill loop: window: $kills kills, $restarts restarts ok, 0 lost, $kept items kept" \
    "($read_kept read), at most $max_leftovers temporary files ($((SECONDS - started)) s, seed $seed)"
