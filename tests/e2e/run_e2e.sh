#!/usr/bin/env bash
# End-to-end run of the window program as a new user meets it: an empty data
# folder, a feed server on 127.0.0.1 (feed_server.py), and nothing but keys
# pressed from outside (xdotool) on a virtual X display (Xvfb): F1 is the left
# soft key, F2 opens the right soft key's menu, Escape is the back key.
# Results are read from the data folder's files, from vantrel-cli and from the
# program's event lines (VANTREL_TEST_EVENTS: "first-frame", "status TEXT").
#
# 1. Start; add a category and two feeds whose titles are fetched from the
#    server (RSS 1.0, and RSS 2.0 in GB2312); exit from the menu; start
#    again: the catalogue is as it was left.
# 2. Update the feeds; open one, read two items, set the page's font size,
#    go back, mark one unread, add it to the favourites; exit and start
#    again: the read marks and the font size are as they were left, and the
#    favourites show the item.
# 3. An unreachable server shows 40010 and the failed-feed picture, a page
#    that is a web page instead of a feed says so (40302), and deleting during an
#    update is refused (40121)
#    and keeps the feed.
# 4. Import a feed from an OPML file picked in the file chooser and update
#    it; cut it and paste it into another category; delete a feed (its items
#    go with it); import a category of the built-in directory.
# 5. Exit and start again: catalogue, settings, items and read marks are as
#    they were left.
#
# Usage: run_e2e.sh VANTREL VANTREL_CLI FEED_DATA_DIR
# Every wait is bounded; a missing Xvfb, xdotool, xwd or python3 is a failure,
# not a skip. E2E_KEEP=1 keeps the work folder (logs, the screen at a failure).
set -euo pipefail

vantrel=$1
cli=$2
feeds=$3

fail() {
    echo "e2e: FAIL: $*" >&2
    # The screen and each of the program's windows at the failure, kept with
    # E2E_KEEP=1 (a dump of the root alone can miss a dialog's contents).
    if [ -n "${DISPLAY:-}" ] && [ -n "${work:-}" ]; then
        timeout 10 xwd -root -silent -out "$work/failure.xwd" 2>/dev/null || true
        local id
        for id in $(timeout 10 xdotool search --onlyvisible --classname vantrel 2>/dev/null); do
            timeout 10 xwd -id "$id" -silent -out "$work/failure-$id.xwd" 2>/dev/null || true
        done
    fi
    exit 1
}
step() { echo "e2e: $*"; }

for tool in Xvfb xdotool xwd python3 iconv; do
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

# shellcheck source-path=SCRIPTDIR source=session.sh
source "$(dirname "$0")/session.sh"

# --- the virtual display
start_display
step "display $DISPLAY"

# --- the feed server
mkdir -p "$work/www"
cp "$feeds/rss10.xml" "$feeds/gb2312.xml" "$feeds/rss20-cdata.xml" "$work/www/"
# What a site may answer in place of its feed: a web page.
printf '<html><body><p>Service unavailable<br></body></html>\n' >"$work/www/busy.html"
start_feed_server "$work/www" 15
feed_url="http://127.0.0.1:$port/rss10.xml"
gb_url="http://127.0.0.1:$port/gb2312.xml"
rss20_url="http://127.0.0.1:$port/rss20-cdata.xml"
step "feed server on 127.0.0.1:$port"

# --- an empty data folder for a new user
use_folders data
# An OPML file of the user's own, one folder down from the file chooser's
# start (the home folder).
mkdir "$HOME/feeds"
cat >"$HOME/feeds/e2e.opml" <<OPML
<?xml version="1.0" encoding="utf-8"?>
<opml version="1.0">
  <body>
    <outline text="E2E Imports">
      <outline text="Tech Daily" xmlUrl="$rss20_url"/>
    </outline>
  </body>
</opml>
OPML
folder="$XDG_DATA_HOME/vantrel"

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
# The titles of store $1, newest first, must read $2 ("a|b|"); $3 names the feed.
expect_titles() {
    titles=
    titles_are() { titles=$(item_field "$1" title | tr '\n' '|') && [ "$titles" = "$2" ]; }
    wait_for 10 titles_are "$1" "$2" || fail "the $3 items read wrong: $titles"
    step "$3 feed updated: $titles"
}
count_is() { test "$(count_of "$1")" -eq "$2"; }

status_count() { grep -cxF "status $1" "$work/events$run.log" || true; }
seen_status() { test "$(status_count "$1")" -gt 0; }
done_count() { status_count '更新完毕'; }
more_done() { test "$(done_count)" -gt "$1"; }

# Updates the selected feed and waits for the update's end.
update_selected() {
    local before
    before=$(done_count)
    focus "$main_window"
    press F1
    wait_for 60 more_done "$before" || fail "the update of $1 did not end"
}

# Opens the feed dialog from the selected category and types the address $1:
# 增加 (third entry) -> 添加Feed (first entry, enabled on a category).
open_feed_dialog() {
    open_menu
    press Down Down Down Right
    sleep 0.3
    press Return
    dialog_window 'RSS属性' >/dev/null
    timeout 20 xdotool type --delay 30 "$1"
}

# Adds a feed under the selected category with the address $1 and the title
# fetched from the server ("获取新闻标题"); OK is refused while the fetch runs
# or while the title is empty.
add_feed_fetched() {
    open_feed_dialog "$1"
    press Tab Tab space
    local closed=no tries
    for ((tries = 0; tries < 30; tries++)); do
        sleep 0.5
        press F1
        if dialog_gone 'RSS属性'; then closed=yes; break; fi
    done
    [ "$closed" = yes ] || fail "the feed dialog did not close for $1: no title fetched?"
}

settings_line() { head -c 100 "$folder/config.conf"; }
settings_are() { test "$(settings_line)" = "$1"; }

# ============ 1. start, add a category and two feeds, quit, start again
start_program
test -f "$folder/feedlist.lst" || fail "the default feed list was not written"
test -f "$folder/config.conf" || fail "the default settings were not written"
settings_are '0,0,0,0,1,1,2,0,' || fail "the default settings are $(settings_line)"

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

add_feed_fetched "$feed_url"
grep -q '"GET /rss10.xml' "$work/http.log" || fail "the title fetch did not reach the server"
wait_for 10 bash -c "iconv -f UTF-16LE -t UTF-8 '$folder/feedlist.lst' | grep -q '^EJournal 1.0'" ||
    fail "the feed list does not hold the fetched title: $(feedlist)"
feedlist | grep -A3 '^\[E2E News' | grep -qx "A$feed_url" || fail "the feed is not under its category: $(feedlist)"
store=$(store_of "$feed_url")
[ -n "$store" ] || fail "the feed has no store name"
step "feed added with the fetched title, store $store"

# The new feed is selected: Left goes to its category for the next one, a
# feed in GB2312 whose title is decoded on the way.
focus "$main_window"
press Left
add_feed_fetched "$gb_url"
feedlist | grep -A2 -x "A$gb_url" | grep -qx 'E新浪新闻中心' ||
    fail "the GB2312 feed's title was not decoded: $(feedlist)"
[ "$(feeds_under 'E2E News' | tr '\n' ' ')" = "$feed_url $gb_url " ] ||
    fail "the feeds are not under their category in order: $(feedlist)"
gb_store=$(store_of "$gb_url")
[ -n "$gb_store" ] && [ "$gb_store" != "$store" ] || fail "the GB2312 feed has no store name of its own"
step "GB2312 feed added with its decoded title, store $gb_store"

"$cli" --data-dir "$folder" catalogue >"$work/catalogue1.json" || fail "vantrel-cli catalogue"
quit_program

start_program
"$cli" --data-dir "$folder" catalogue >"$work/catalogue2.json" || fail "vantrel-cli catalogue"
cmp -s "$work/catalogue1.json" "$work/catalogue2.json" || fail "the catalogue changed across a restart"
step "the catalogue is as it was left"

# ============ 2. update the feeds, read an item, mark one unread, favourites
marks_are() { test "$(read_marks)" = "$1"; }
# The read marks in the list's order, newest first: "Readed UnRead ...".
read_marks() { item_field "$store" readState | tr '\n' ' ' | sed 's/ $//'; }
# The categories start closed: the last row is the new category; Right
# opens it and Right again selects its first feed. The left soft key
# updates it.
focus "$main_window"
press End Right Right
update_selected 'EJournal 1.0'
count_is "$store" 3 || fail "the store does not hold the 3 items: $(items_of "$store")"
step "updated: 3 items stored"

[ "$(read_marks)" = "UnRead UnRead UnRead" ] || fail "new items are not unread: $(read_marks)"
sleep 1

# Enter opens the feed; Enter opens its first item on the page screen.
press Return
sleep 0.5
press Return
wait_for 15 marks_are "Readed UnRead UnRead" || fail "opening the first item did not mark it read: $(read_marks)"
# The page viewer shows the composed page: its first line is the item's title.
# (The tool may find the store busy for a moment while the program writes.)
first_title=
first_title_read() { first_title=$(item_field "$store" title | sed -n 1p) && [ -n "$first_title" ]; }
wait_for 10 first_title_read || fail "the items of $store cannot be listed: $(items_of "$store")"
wait_for 30 grep -qxF "page $first_title" "$work/events$run.log" ||
    fail "the item page did not show \"$first_title\": $(grep '^page' "$work/events$run.log")"
step "the item page shows \"$first_title\""
sleep 1
# The page's menu: 字体大小 (fourth entry) -> 最大 (first entry).
open_menu
press Down Down Down Down Right
sleep 0.3
press Return
wait_for 10 settings_are '0,0,0,0,1,1,4,0,' || fail "the font size was not saved: $(settings_line)"
step "font size set to the largest"
# The back key returns to the list; the second item is opened and left the
# same way, and then marked unread again from the menu (third entry).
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

# The same item goes to the favourites (second entry), a copy that starts unread.
second_title=
second_title_read() { second_title=$(item_field "$store" title | sed -n 2p) && [ -n "$second_title" ]; }
wait_for 10 second_title_read || fail "the items of $store cannot be listed: $(items_of "$store")"
open_menu
press Down Down Return
favourite_there() { test "$(item_field Favourite title)" = "$second_title"; }
wait_for 10 favourite_there || fail "the favourites do not hold \"$second_title\": $(items_of Favourite)"
[ "$(item_field Favourite readState)" = UnRead ] || fail "a new favourite is not unread: $(items_of Favourite)"
step "added to the favourites: $second_title"

# Back to the tree (back key); the next feed down is the GB2312 one.
press Escape
sleep 0.5
focus "$main_window"
press Down
update_selected '新浪新闻中心'
expect_titles "$gb_store" '北京今日天气晴朗|上海举办展览会|' 'GB2312'

# Quit from the menu and start again.
quit_program
start_program
[ "$(read_marks)" = "Readed UnRead UnRead" ] || fail "the read marks changed across a restart: $(read_marks)"
settings_are '0,0,0,0,1,1,4,0,' || fail "the settings changed across a restart: $(settings_line)"
focus "$main_window"
press End Right Right Return
sleep 1
[ "$(read_marks)" = "Readed UnRead UnRead" ] || fail "opening the feed changed its read marks: $(read_marks)"
press Escape # back to the tree, the feed still selected
sleep 0.5

# F2 menu -> 我的收藏 (fifth from the end), enabled now that favourites exist;
# Enter opens the favourite, which marks the favourites' copy read.
open_menu
press Up Up Up Up Up Return
sleep 1
press Return
favourite_read() { test "$(item_field Favourite readState)" = Readed; }
wait_for 15 favourite_read || fail "the favourites view did not open the favourite: $(items_of Favourite)"
sleep 1
# The page's menu -> 允许脚本 (second entry): the settings are saved with the
# font size this start read from the file.
open_menu
press Down Down Return
wait_for 10 settings_are '0,0,0,0,1,0,4,0,' ||
    fail "the font size was not kept across a restart: $(settings_line)"
step "favourites view shows the favourite; the font size was kept"
press Escape # to the favourites list
sleep 0.5
press Escape # to the tree
sleep 0.5

# ============ 3. failure paths
# Adds a feed with the address and the title typed, next to the selected feed.
add_feed() {
    focus "$main_window"
    press Left # from the feed to its category
    open_feed_dialog "$1"
    press Tab
    timeout 10 xdotool type --delay 60 "$2"
    press F1
    wait_for 10 dialog_gone 'RSS属性' || fail "the feed dialog did not close for $2"
    feedlist | grep -qx "E$2" || fail "the feed list does not hold $2: $(feedlist)"
}

# The failed-feed picture (Icons.cpp) is a grey feed mark with a red badge;
# the normal feed mark is orange. Both colours are looked for in the icon
# column at the left of the main window, on a dump of that window: "GREY
# RED", the number of pixels of each.
failed_picture() {
    timeout 10 xwd -id "$main_window" -silent -out "$work/window.xwd" || fail "xwd could not dump the window"
    local grey red
    grey=$("$python" "$(dirname "$0")/screen_colour.py" "$work/window.xwd" 0 0 44 2000 150 150 150 0) ||
        fail "screen_colour.py could not read the window's dump"
    red=$("$python" "$(dirname "$0")/screen_colour.py" "$work/window.xwd" 0 0 44 2000 210 40 40 60) ||
        fail "screen_colour.py could not read the window's dump"
    echo "$(cut -d' ' -f2 <<<"$grey") $(cut -d' ' -f2 <<<"$red")"
}
# A 16-pixel picture has about 70 grey and 16 red pixels.
failed_picture_shown() {
    local counts
    counts=$(failed_picture)
    [ "${counts% *}" -ge 20 ] && [ "${counts#* }" -ge 6 ]
}

dead_port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
add_feed "http://127.0.0.1:$dead_port/feed.xml" 'Dead'
sleep 0.5
[ "$(failed_picture)" = '0 0' ] ||
    fail "a failed-feed picture shows before any update failed (grey, red pixels: $(failed_picture))"
update_selected 'Dead'
seen_status '更新失败，请检查网络' || fail "an unreachable server did not show 40010"
wait_for 5 failed_picture_shown ||
    fail "the failed feed does not show the failed picture (grey, red pixels: $(failed_picture))"
step "unreachable server: 40010, failed picture shown (grey, red pixels: $(failed_picture))"

add_feed "http://127.0.0.1:$port/busy.html" 'Busy'
update_selected 'Busy'
seen_status '该地址不是新闻源（RSS、Atom或JSON Feed）' || fail "a web page given as a feed did not show 40302"
step "web page: 40302"

# The server answers /slow/ after 15 s: delete is refused while it runs.
slow_url="http://127.0.0.1:$port/slow/rss10.xml"
add_feed "$slow_url" 'Slow'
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
slow_store=$(store_of "$slow_url")
count_is "$slow_store" 3 || fail "the slow feed's update did not finish its work"
step "delete during an update: refused, feed kept"

# ============ 4. import, cut and paste, delete
# Opens the 操作 sub-menu of the main window's menu: sixth from the end, as
# 我的收藏 is enabled now, and whether 全部更新 is greyed does not matter.
open_operations() {
    open_menu
    press Up Up Up Up Up Up Right
    sleep 0.3
}
# The import dialog has no title of its own: it is the visible window of
# the program that is neither the main window nor the file chooser.
import_dialog() {
    local id
    for id in $(xdotool search --onlyvisible --classname vantrel 2>/dev/null); do
        [ "$id" != "$main_window" ] && [ "$(xdotool getwindowname "$id")" != '打开' ] &&
            { echo "$id"; return 0; }
    done
    return 1
}
import_dialog_shown() { import_dialog >/dev/null; }
# Ticks the first category of the import dialog (Enter ticks its feeds too)
# and imports with the left soft key.
import_first_category() {
    wait_for 20 import_dialog_shown || fail "the import dialog did not open"
    focus "$(import_dialog)"
    sleep 0.3
    press Return F1
    wait_for 10 bash -c "! xdotool search --onlyvisible --classname vantrel | grep -vqx '$main_window'" ||
        fail "the import dialog did not close on OK"
}

# 导入 (second from the end): the file chooser opens on the home folder,
# whose rows are ".." and the folder "feeds"; in it, ".." and e2e.opml.
open_operations
press Up Up Return
dialog_window '打开' >/dev/null
press Down Return
sleep 0.5
press Down Return
wait_for 10 dialog_gone '打开' || fail "the file chooser did not take e2e.opml"
import_first_category
wait_for 10 bash -c "iconv -f UTF-16LE -t UTF-8 '$folder/feedlist.lst' | grep -q '^\[E2E Imports'" ||
    fail "the import from the file added no category: $(feedlist)"
[ "$(feeds_under 'E2E Imports')" = "$rss20_url" ] || fail "the imported feed is not in its category: $(feedlist)"
feedlist | grep -A2 -x "A$rss20_url" | grep -qx 'ETech Daily' || fail "the imported feed lost its title: $(feedlist)"
rss20_store=$(store_of "$rss20_url")
step "imported from a file: Tech Daily, store $rss20_store"

# The import opened every category: the last row is the imported feed.
focus "$main_window"
press End
update_selected 'Tech Daily'
expect_titles "$rss20_store" '新手机发布 & 评测|A <CDATA> title|' 'RSS 2.0'

# 剪切 (third entry of 操作), then to E2E News: Left to the feed's category,
# Up to the last feed of the category above, Left to that category; there
# 粘贴 is the third enabled entry (剪切 is greyed on a category).
open_operations
press Down Down Return
sleep 0.5
press Left Up Left
open_operations
press Down Down Return
pasted() { test "$(feeds_under 'E2E News' | tail -n1)" = "$rss20_url"; }
wait_for 10 pasted || fail "the cut feed was not pasted at the end of E2E News: $(feedlist)"
[ -z "$(feeds_under 'E2E Imports')" ] || fail "the cut feed is still in its old category: $(feedlist)"
[ "$(store_of "$rss20_url")" = "$rss20_store" ] && count_is "$rss20_store" 2 ||
    fail "the pasted feed lost its items"
step "cut and pasted Tech Daily into E2E News"

# Delete Slow: the selection is on E2E News; End goes to the empty E2E
# Imports, Up twice to Slow, above the pasted feed. 删除 (second entry),
# confirmed in the message box.
focus "$main_window"
press End Up Up
open_operations
press Down Return
dialog_window '警告' >/dev/null
press Return
wait_for 10 dialog_gone '警告' || fail "the confirmation box did not close"
slow_gone() { ! feedlist | grep -q "^A$slow_url\$"; }
wait_for 10 slow_gone || fail "the deleted feed is still in the feed list: $(feedlist)"
if "$cli" --data-dir "$folder" items "$slow_store" >/dev/null 2>&1; then
    fail "the deleted feed's items are still there: $(items_of "$slow_store")"
fi
feedlist | grep -qx 'ESlow' && fail "the deleted feed's title is still in the feed list"
step "deleted Slow with its items"

# 从Dovanet导入 (the last entry of 操作): the first category of the built-in
# directory, 新闻时事, holds 14 feeds.
open_operations
press Up Return
import_first_category
builtin_count() { feeds_under '新闻时事' | wc -l; }
builtin_imported() { test "$(builtin_count)" -eq 14; }
wait_for 10 builtin_imported || fail "the built-in import did not add 新闻时事 with 14 feeds: $(builtin_count)"
step "imported 新闻时事 from the built-in directory: 14 feeds"

# ============ 5. quit and start again: everything as it was left
snapshot() {
    "$cli" --data-dir "$folder" catalogue >"$work/$1.catalogue" || fail "vantrel-cli catalogue"
    settings_line >"$work/$1.settings"
    local name
    for name in "$store" "$gb_store" "$rss20_store" Favourite; do
        items_of "$name" >"$work/$1.items.$name" || fail "vantrel-cli items $name"
    done
}
snapshot before
quit_program
start_program
snapshot after
for file in catalogue settings items."$store" items."$gb_store" items."$rss20_store" items.Favourite; do
    cmp -s "$work/before.$file" "$work/after.$file" || fail "the $file changed across a restart"
done
[ "$(read_marks)" = "Readed UnRead UnRead" ] || fail "the read marks changed: $(read_marks)"
step "catalogue, settings, items and read marks are as they were left"

quit_program
step "PASS"
