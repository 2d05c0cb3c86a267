#!/usr/bin/env bash
# Phase catalogue: a new user's first start writes the default files and
# settings; a category and a feed whose title is fetched from the server
# (RSS 1.0) are added from the menu; after 退出 and a new start the
# catalogue is as it was left.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"

start_program
test -f "$folder/feedlist.lst" || fail "the default feed list was not written"
test -f "$folder/config.conf" || fail "the default settings were not written"
expect_settings '0,0,0,0,1,1,2,0,' "the default settings are wrong"

choose_command TREE ADD_CATEGORY
wait_event 'dialog-open 分类'
timeout 10 xdotool type --delay 30 'E2E News' || fail "xdotool type"
press F1
wait_event 'dialog-close 分类'
wait_event 'select category E2E News'
wait_event "command-done ${CMD[ADD_CATEGORY]}"
feedlist | grep -qx '\[E2E News' || fail "the feed list does not hold the new category: $(feedlist)"
step "category added"

feed=$(feed_url rss10.xml)
add_feed_fetched "$feed" 'Journal 1.0'
grep -q '"GET /rss10.xml' "$work/http.log" || fail "the title fetch did not reach the server"
feedlist | grep -qx 'EJournal 1.0' || fail "the feed list does not hold the fetched title: $(feedlist)"
[ "$(feeds_under 'E2E News')" = "$feed" ] || fail "the feed is not under its category: $(feedlist)"
store=$(store_of "$feed")
[ -n "$store" ] || fail "the feed has no store name"
step "feed added with the fetched title, store $store"

"$cli" --data-dir "$folder" catalogue >"$work/catalogue1.json" || fail "vantrel-cli catalogue"
quit_program
start_program
"$cli" --data-dir "$folder" catalogue >"$work/catalogue2.json" || fail "vantrel-cli catalogue"
cmp -s "$work/catalogue1.json" "$work/catalogue2.json" || fail "the catalogue changed across a restart"
step "the catalogue is as it was left"
quit_program

phase_end
