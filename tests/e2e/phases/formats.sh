#!/usr/bin/env bash
# Phase formats: feeds as the real web serves them. The address of a blog's
# web page, given to the feed dialog, gives the Atom feed the page announces
# and its title; its update stores the entries with their addresses made
# absolute, and an entry opens on the item page. A feed cut off in the middle
# of an item keeps the complete ones and says it was damaged.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
atom_url=$(feed_url atom10.xml)
cut_url=$(feed_url rss20-truncated.xml)

start_program
choose_command TREE ADD_CATEGORY
wait_event 'dialog-open 分类'
timeout 10 xdotool type --delay 30 'E2E Formats' || fail "xdotool type"
press F1
wait_event 'dialog-close 分类'
wait_event 'select category E2E Formats'
wait_event "command-done ${CMD[ADD_CATEGORY]}"

# The page's address becomes the feed's: the dialog offers what it announces.
add_feed_fetched "$(feed_url blog.html)" '开源&代码 Atom 博客'
[ "$(feeds_under 'E2E Formats')" = "$atom_url" ] ||
    fail "the web page's feed was not taken as the feed's address: $(feedlist)"
atom_store=$(store_of "$atom_url")
step "a web page's address gave its Atom feed, store $atom_store"

update_selected
expect_titles "$atom_store" '新版本发布 & changelog|Older notes|' 'Atom'
expect_field "$atom_store" link "$(feed_url posts/release.html)|$(feed_url posts/notes.html)|" \
    "the Atom links were not made absolute"
step "updated: the Atom entries stored, their links absolute"

open_selected_feed 2
open_selected_item '新版本发布 & changelog'
expect_marks "$atom_store" 'Readed|UnRead|' "opening the entry did not mark it read"
step "the entry opens on the item page"
back_to 1
back_to 0

# A feed cut off in its third item: the two complete ones, and the status.
press Left
wait_event 'select category E2E Formats'
add_feed_typed "$cut_url" 'Cut short'
update_selected
seen_status '数据源有错误，已读取部分新闻' || fail "a damaged feed did not say so"
expect_titles "$(store_of "$cut_url")" '完整的一条|完整的二条|' 'damaged RSS'
step "a damaged feed: its complete items stored, the damage told"
quit_program

phase_end
