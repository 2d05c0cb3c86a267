#!/usr/bin/env bash
# Phase sync: the window syncs with a real FreshRSS on 127.0.0.1. The
# account is set up in the sync account dialog (by its command number) with
# a connection test; the first sync brings the server's subscription, its
# category and its items into an empty catalogue; an item read in the window
# is read on the server after the next update's sync, as the API shows it.
# The password goes to GNOME Keyring on a private D-Bus session bus
# (tests/sync/secret-service.sh), or, without gnome-keyring, the window
# keeps it in memory for the run.
#
# Not one of the chained phases: it starts from a new user's empty folders
# (run with PREVIOUS "-"), since the catalogue the phases leave holds the
# built-in directory's feeds, whose addresses are off this machine, and a
# sync may hand local feeds to the server, which would fetch them.
#
# Skips (exit 77, the reason printed) when no FreshRSS can run here: no
# FreshRSS copy (FRESHRSS_SRC or FRESHRSS_GIT_DIR, DEVELOPERS.md) or no PHP.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
need_tools curl
sync_tests="$source_dir/tests/sync"

session_before_removal() {
    bash "$sync_tests/freshrss-fixture.sh" stop "$work/freshrss" || true
    if [ -n "${secret_dir:-}" ]; then bash "$sync_tests/secret-service.sh" stop "$secret_dir" || true; fi
}

bash "$sync_tests/freshrss-fixture.sh" start "$work/freshrss" || fail "FreshRSS did not start"
if [ -f "$work/freshrss/skip" ]; then
    step "SKIP: no FreshRSS server here: $(cat "$work/freshrss/skip")"
    exit 77
fi
api=$(sed -n 's/^FRESHRSS_GREADER_API=//p' "$work/freshrss/freshrss.txt")
user=$(sed -n 's/^FRESHRSS_USER=//p' "$work/freshrss/freshrss.txt")
password=$(sed -n 's/^FRESHRSS_API_PASSWORD=//p' "$work/freshrss/freshrss.txt")
step "FreshRSS at $api"

# The secret store: a keyring of its own, or none at all (never the user's).
secret_dir="$work/secrets"
keyring=0
if command -v gnome-keyring-daemon >/dev/null; then
    keyring=1
    bus=$(bash "$sync_tests/secret-service.sh" start "$secret_dir") || fail "the private secret service did not start"
else
    bus=$(bash "$sync_tests/secret-service.sh" start "$secret_dir" --no-keyring) || fail "the private session bus did not start"
fi
export "${bus?}"

# The server's feed, served beside the others; its links stay on 127.0.0.1,
# since FreshRSS also fetches the site's page.
site="$(feed_url sync)/"
mkdir -p "$e2e_work/www/sync"
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo "<rss version=\"2.0\"><channel><title>Sync Feed</title><link>$site</link><description>sync</description>"
    for n in 3 2 1; do
        echo "<item><title>Sync item $n</title><link>${site}item$n.html</link><guid>${site}item$n.html</guid>"
        echo "<description>Text $n</description><pubDate>Mon, 0$n Jan 2024 10:00:00 +0000</pubDate></item>"
    done
    echo '</channel></rss>'
} >"$e2e_work/www/sync/news.xml"

# The API through curl, signed in as the test user.
auth=$(curl -sf --data-urlencode "Email=$user" --data-urlencode "Passwd=$password" \
    "$api/accounts/ClientLogin" | sed -n 's/^Auth=//p') || fail "ClientLogin"
[ -n "$auth" ] || fail "ClientLogin gave no Auth"
reader() { curl -sf -H "Authorization: GoogleLogin auth=$auth" "$@"; }
token=$(reader "$api/reader/api/0/token") || fail "no write token"
reader --data-urlencode "T=$token" --data-urlencode ac=subscribe \
    --data-urlencode "s=feed/$(feed_url sync/news.xml)" --data-urlencode "t=Sync Feed" \
    --data-urlencode "a=user/-/label/Sync News" "$api/reader/api/0/subscription/edit" >/dev/null ||
    fail "subscription/edit"
step "the server subscribes to $(feed_url sync/news.xml) in Sync News"

# The server's items as JSON.
server_items() {
    reader "$api/reader/api/0/stream/contents/user/-/state/com.google/reading-list?output=json&n=50"
}
# Whether the server holds item $1 (a title) read.
read_on_server() {
    server_items | "$python" -c '
import json, sys
items = json.load(sys.stdin)["items"]
hit = [i for i in items if i.get("title") == sys.argv[1]]
sys.exit(0 if hit and "user/-/state/com.google/read" in hit[0].get("categories", []) else 1)' "$1"
}
# Marks item $1 (a title) read on the server, as another device would.
read_elsewhere() {
    local id
    id=$(server_items | "$python" -c '
import json, sys
print([i["id"] for i in json.load(sys.stdin)["items"] if i.get("title") == sys.argv[1]][0])' "$1") ||
        fail "the server has no item $1"
    reader --data-urlencode "T=$token" --data-urlencode "i=$id" \
        --data-urlencode "a=user/-/state/com.google/read" "$api/reader/api/0/edit-tag" >/dev/null ||
        fail "edit-tag $1"
}

start_program
choose_command TREE SYNC_ACCOUNT
wait_event 'dialog-open 同步账户'
timeout 20 xdotool type --delay 20 "$api" || fail "xdotool type the address"
press Tab
timeout 10 xdotool type --delay 20 "$user" || fail "xdotool type the user"
press Tab
timeout 10 xdotool type --delay 20 "$password" || fail "xdotool type the password"
press Tab space # the connection test
wait_event 'dialog-busy 同步账户'
wait_event 'dialog-ready 同步账户' 30
wait_event 'message 连接成功'
press Return
wait_event 'dialog-close 警告'
step "connection test: 连接成功"

# OK keeps the account and the first sync runs at once.
skip_events
press F1
if [ "$keyring" = 0 ]; then
    wait_event 'message 没有密钥服务.*'
    press Return
    wait_event 'dialog-close 警告'
fi
wait_event 'dialog-close 同步账户'
wait_event 'update-start all'
wait_event 'status 正在同步'
wait_event 'status 同步完毕' 60
wait_event update-end
grep -qx 'server=.*' "$folder/sync.conf" || fail "sync.conf holds no server: $(cat "$folder/sync.conf")"
if grep -q "$password" "$folder"/*.conf; then fail "the password is in a settings file"; fi
[ "$(feeds_under 'Sync News')" = "$(feed_url sync/news.xml)" ] ||
    fail "the server's feed is not in Sync News: $(feedlist)"
synced=$(store_of "$(feed_url sync/news.xml)")
expect_titles "$synced" 'Sync item 3|Sync item 2|Sync item 1|' "synced"

# Read the newest item in the window and the next one on another device,
# then update the feed: it is not downloaded from its site (its items come
# from the server), the sync sends the one mark and takes the other, and the
# unread counts follow.
select_last_category 'Sync News'
press Right Right
wait_event 'select feed Sync Feed'
open_selected_feed 3
open_selected_item 'Sync item 3'
back_to 1
back_to 0
expect_marks "$synced" 'Readed|UnRead|UnRead|' "the item read in the window is not marked read"
read_on_server 'Sync item 3' && fail "the server has the item read before the sync"
read_elsewhere 'Sync item 2'
fetches() { grep -c '"GET /sync/news.xml' "$work/http.log" || true; }
fetched=$(fetches)
focus_main
skip_events
press F1
wait_event 'update-start selection'
wait_event 'status 正在同步' 60
wait_event 'counts 1' 60
wait_event 'status 同步完毕' 60
wait_event update-end
[ "$(fetches)" = "$fetched" ] || fail "the synced feed was downloaded from its own site"
wait_until 10 read_on_server 'Sync item 3' || fail "the server does not show the item read"
read_on_server 'Sync item 1' && fail "the server shows an unread item read"
step "read in the window, read on the server"
expect_marks "$synced" 'Readed|Readed|UnRead|' "the item read on the server is not read here"
step "read on the server, read in the window"
quit_program

phase_end
