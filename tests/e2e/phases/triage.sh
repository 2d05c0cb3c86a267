#!/usr/bin/env bash
# Phase triage: an update shows the unread counts (the same as the companion
# tool's), 本分类全部标为已读 (confirmed) marks the whole category read,
# Ctrl+F finds an item whose result opens, the read marks are put back as
# the phases before left them, 导出OPML writes the catalogue and importing
# the file gives it back: into an empty folder every feed, into this one
# none (each skipped as already there).
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
store=$(store_of "$(feed_url rss10.xml)")

# The unread sum as the companion tool reads it, and as the window last
# reported it.
cli_unread() { "$cli" --data-dir "$folder" unread | "$python" -c 'import json,sys; print(json.load(sys.stdin)["unread"])'; }
shown_unread() { grep '^counts ' "$work/events$run.log" | tail -n1 | cut -d' ' -f2; }

# Later phases add categories after E2E News: walk up to it from the last.
select_journal() {
    focus_main
    press End
    wait_event 'select category .*'
    local steps=0
    while [ "$event_line" != 'select category E2E News' ]; do
        steps=$((steps + 1))
        [ "$steps" -le 10 ] || fail "no category E2E News above the last one"
        press Up
        wait_event 'select category .*'
    done
    press Right Right
    wait_event 'select feed Journal 1.0'
}

start_program
select_journal
update_selected
[ "$(shown_unread)" = "$(cli_unread)" ] ||
    fail "the tree shows $(shown_unread) unread, the store holds $(cli_unread)"
expect_marks "$store" 'Readed|UnRead|UnRead|' "the update changed the read marks"
step "after the update the tree counts $(shown_unread) unread, as the store"

before=$(shown_unread)
choose_command TREE MARK_CATEGORY_READ
wait_event 'message 确定将选定内容全部标为已读？'
press Return
wait_event "command-done ${CMD[MARK_CATEGORY_READ]}"
expect_marks "$store" 'Readed|Readed|Readed|' "marking the category read did not reach the store"
if [ "$(shown_unread)" != "$(cli_unread)" ] || [ "$(shown_unread)" -ge "$before" ]; then
    fail "after marking the category read the tree shows $(shown_unread) (before $before), the store $(cli_unread)"
fi
step "E2E News marked read: $before unread before, $(shown_unread) now"

focus_main
press ctrl+f
wait_event 'dialog-open 搜索'
timeout 10 xdotool type --delay 30 "gamm" || fail "xdotool type"
press F1
wait_event 'dialog-close 搜索'
wait_event 'list [1-9][0-9]*'
wait_event 'screen 1 list'
wait_event "command-done ${CMD[SEARCH]}"
open_selected_item Gamma
step "Ctrl+F found and opened Gamma"
back_to 1
back_to 0

# Put the marks back as the phases before left them (the search left the
# tree's selection on Journal 1.0).
focus_main
open_selected_feed 3
press Down
choose_command LIST MARK_UNREAD
wait_event "command-done ${CMD[MARK_UNREAD]}"
press Down
choose_command LIST MARK_UNREAD
wait_event "command-done ${CMD[MARK_UNREAD]}"
expect_marks "$store" 'Readed|UnRead|UnRead|' "the marks were not put back"
back_to 0

opml="$HOME/vantrel-feeds.opml"
choose_command TREE EXPORT_OPML
wait_event 'dialog-open 导出OPML'
press F1
wait_event "command-done ${CMD[EXPORT_OPML]}"
seen_status "已导出：$opml" || fail "no status for the export to $opml"
[ -s "$opml" ] || fail "the export wrote nothing to $opml"
quit_program

feeds=$(feedlist | grep -c '^A')
fresh="$work/fresh"
mkdir -p "$fresh"
imported=$("$cli" --data-dir "$fresh" import "$opml") || fail "vantrel-cli import into an empty folder"
[ "$imported" = "{\"added\":$feeds,\"skipped\":0}" ] || fail "import into an empty folder: $imported, $feeds feeds exported"
again=$("$cli" --data-dir "$folder" import "$opml") || fail "vantrel-cli import into this folder"
[ "$again" = "{\"added\":0,\"skipped\":$feeds}" ] || fail "import into this folder: $again"
step "exported $feeds feeds; imported back into an empty folder, all skipped here"

phase_end
