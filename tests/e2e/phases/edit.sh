#!/usr/bin/env bash
# Phase edit: the imported feed is cut and pasted at the end of E2E News
# with its items; a feed is deleted after its confirmation, its items with
# it.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
rss20_url=$(feed_url rss20-cdata.xml)
rss20_store=$(store_of "$rss20_url")
slow_url=$(feed_url slow/rss10.xml)
slow_store=$(store_of "$slow_url")

start_program
# The categories start closed: 新闻时事 is the last row, E2E Imports above
# it, E2E News above that.
select_last_category '新闻时事'
press Up Right Right
wait_event 'select feed Tech Daily'
choose_command TREE CUT
wait_event "command-done ${CMD[CUT]}"
press Left Up
wait_event 'select category E2E News'
choose_command TREE PASTE
wait_event "command-done ${CMD[PASTE]}"
[ "$(feeds_under 'E2E News' | tail -n1)" = "$rss20_url" ] ||
    fail "the cut feed was not pasted at the end of E2E News: $(feedlist)"
[ -z "$(feeds_under 'E2E Imports')" ] || fail "the cut feed is still in its old category: $(feedlist)"
{ [ "$(store_of "$rss20_url")" = "$rss20_store" ] && count_is "$rss20_store" 2; } ||
    fail "the pasted feed lost its items"
step "cut and pasted Tech Daily into E2E News"

# Slow is the fifth feed of E2E News (the paste opened every category).
press Right Down Down Down Down
wait_event 'select feed Slow'
choose_command TREE DELETE
wait_event 'dialog-open 警告'
wait_event 'message 确定删除选定内容？'
press Return
wait_event 'dialog-close 警告'
wait_event "command-done ${CMD[DELETE]}"
! feedlist | grep -q "^A$slow_url\$" || fail "the deleted feed is still in the feed list: $(feedlist)"
if "$cli" --data-dir "$folder" items "$slow_store" >/dev/null 2>&1; then
    fail "the deleted feed's items are still there: $(items_of "$slow_store")"
fi
! feedlist | grep -qx 'ESlow' || fail "the deleted feed's title is still in the feed list"
step "deleted Slow with its items"
quit_program

phase_end
