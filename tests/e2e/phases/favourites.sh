#!/usr/bin/env bash
# Phase favourites: the read marks are as the last start left them, and
# opening the feed changes none; the second item goes to the favourites (a
# copy that starts unread); 我的收藏 (enabled now) lists it, and opening it
# marks the favourites' copy read.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
store=$(store_of "$(feed_url rss10.xml)")

start_program
expect_marks "$store" 'Readed|UnRead|UnRead|' "the read marks changed across a restart"
select_first_news_feed
open_selected_feed 3
expect_marks "$store" 'Readed|UnRead|UnRead|' "opening the feed changed its read marks"

item_at "$store" title 2
second_title=$item_value
press Down
choose_command LIST ADD_TO_FAVOURITES
wait_event "command-done ${CMD[ADD_TO_FAVOURITES]}"
expect_field Favourite title "$second_title|" "the favourites do not hold \"$second_title\""
expect_field Favourite readState 'UnRead|' "a new favourite is not unread"
step "added to the favourites: $second_title"

back_to 0
choose_command TREE FAVOURITES
wait_event 'list 1'
wait_event 'screen 1 list'
wait_event "command-done ${CMD[FAVOURITES]}"
open_selected_item "$second_title"
expect_field Favourite readState 'Readed|' "opening the favourite did not mark it read"
step "the favourites view opens the favourite"

back_to 1
back_to 0
quit_program

phase_end
