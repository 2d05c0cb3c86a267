#!/usr/bin/env bash
# Phase reading: the RSS 1.0 feed is updated (3 new items, unread), its
# list opened, the first and the second item read (each marked read, its
# page showing its title), and the second marked unread again from the
# list's menu.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
store=$(store_of "$(feed_url rss10.xml)")

start_program
select_first_news_feed
update_selected
count_is "$store" 3 || fail "the store does not hold the 3 items: $(items_of "$store")"
expect_marks "$store" 'UnRead|UnRead|UnRead|' "new items are not unread"
step "updated: 3 items stored, unread"

item_at "$store" title 1
first_title=$item_value
item_at "$store" title 2
second_title=$item_value

# Enter opens the feed; Enter opens its first item on the page screen.
open_selected_feed 3
open_selected_item "$first_title"
expect_marks "$store" 'Readed|UnRead|UnRead|' "opening the first item did not mark it read"
step "the item page shows \"$first_title\""

# The back key returns to the list; the second item is opened and left the
# same way, then marked unread again from the list's menu.
back_to 1
press Down
open_selected_item "$second_title"
expect_marks "$store" 'Readed|Readed|UnRead|' "opening the second item did not mark it read"
back_to 1
choose_command LIST MARK_UNREAD
wait_event "command-done ${CMD[MARK_UNREAD]}"
expect_marks "$store" 'Readed|UnRead|UnRead|' "mark as unread did not reach the store"
step "read marks: $field_value"

back_to 0
quit_program

phase_end
