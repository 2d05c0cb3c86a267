#!/usr/bin/env bash
# Phase settings: the item page's menu sets the font size to the largest
# (saved at once, and checked in the menu after a restart); after a restart
# 允许脚本 saves the settings again with the font size read from the file.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
store=$(store_of "$(feed_url rss10.xml)")
item_at "$store" title 1
first_title=$item_value

# Opens the first item of the RSS 1.0 feed.
open_first_item() {
    select_first_news_feed
    open_selected_feed 3
    open_selected_item "$first_title"
}

start_program
expect_settings '0,0,0,0,1,1,2,0,' "the settings are not the defaults"
open_first_item
choose_command PAGE FONT_LARGEST
wait_event "command-done ${CMD[FONT_LARGEST]}"
expect_settings '0,0,0,0,1,1,4,0,' "the font size was not saved"
step "font size set to the largest"
back_to 1
back_to 0
quit_program

start_program
expect_settings '0,0,0,0,1,1,4,0,' "the settings changed across a restart"
open_first_item
choose_command PAGE ALLOW_SCRIPTS
wait_event "command-done ${CMD[ALLOW_SCRIPTS]}"
# The menu showed the saved size checked in its font-size sub-menu.
grep -q "^menu-open ${BAR[PAGE]} .*\[${CMD[FONT_LARGEST]}\*" "$work/events$run.log" ||
    fail "the menu does not show the largest font size checked: $(grep "^menu-open" "$work/events$run.log")"
expect_settings '0,0,0,0,1,0,4,0,' "the font size was not kept across a restart"
step "scripts off; the font size was kept"
back_to 1
back_to 0
quit_program

phase_end
