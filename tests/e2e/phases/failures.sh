#!/usr/bin/env bash
# Phase failures: a feed on a server that cannot be reached shows 40010 and
# the failed-feed picture after its update, a web page given as a feed 40302,
# and deleting a feed while an update runs is refused with 40121 and keeps
# the feed, whose update then finishes its work.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"

# The failed-feed picture (ui/Icons.cpp) is a grey feed mark with a red
# badge; the normal feed mark is orange. Both colours are looked for in the
# icon column at the left of the main window, on a dump of that window:
# "GREY RED", the number of pixels of each.
failed_picture() {
    timeout 10 xwd -id "$main_window" -silent -out "$work/window.xwd" || fail "xwd could not dump the window"
    local grey red
    grey=$("$python" "$(dirname "$0")/../screen_colour.py" "$work/window.xwd" 0 0 44 2000 150 150 150 0) ||
        fail "screen_colour.py could not read the window's dump"
    red=$("$python" "$(dirname "$0")/../screen_colour.py" "$work/window.xwd" 0 0 44 2000 210 40 40 60) ||
        fail "screen_colour.py could not read the window's dump"
    echo "$(cut -d' ' -f2 <<<"$grey") $(cut -d' ' -f2 <<<"$red")"
}
# A 16-pixel picture has about 70 grey and 16 red pixels.
failed_picture_shown() {
    local counts
    counts=$(failed_picture)
    [ "${counts% *}" -ge 20 ] && [ "${counts#* }" -ge 6 ]
}

start_program
select_last_category 'E2E News'
dead_port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
add_feed_typed "http://127.0.0.1:$dead_port/feed.xml" 'Dead'
[ "$(failed_picture)" = '0 0' ] ||
    fail "a failed-feed picture shows before any update failed (grey, red pixels: $(failed_picture))"
update_selected
seen_status '更新失败，请检查网络' || fail "an unreachable server did not show 40010"
# The tree's repaint is not reported: the dump is taken again until it
# shows the picture.
wait_until 5 failed_picture_shown ||
    fail "the failed feed does not show the failed picture (grey, red pixels: $(failed_picture))"
step "unreachable server: 40010, failed picture shown (grey, red pixels: $(failed_picture))"

press Left
wait_event 'select category E2E News'
add_feed_typed "$(feed_url busy.html)" 'Busy'
update_selected
seen_status '该地址不是新闻源（RSS、Atom或JSON Feed）' || fail "a web page given as a feed did not show 40302"
step "a web page: 40302"

# The server answers /slow/ after 15 s: delete is refused while it runs.
press Left
wait_event 'select category E2E News'
slow_url=$(feed_url slow/rss10.xml)
add_feed_typed "$slow_url" 'Slow'
focus_main
skip_events
press F1
wait_event 'update-start selection'
wait_event 'status 正在更新:Slow'
choose_command TREE DELETE
wait_event 'dialog-open 警告'
wait_event 'message 请在更新后执行删除操作'
press Return
wait_event 'dialog-close 警告'
wait_event "command-done ${CMD[DELETE]}"
feedlist | grep -qx 'ESlow' || fail "a feed was deleted during an update: $(feedlist)"
wait_event update-end 60
slow_store=$(store_of "$slow_url")
count_is "$slow_store" 3 || fail "the slow feed's update did not finish its work"
step "delete during an update: refused (40121), feed kept"
quit_program

phase_end
