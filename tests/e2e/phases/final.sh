#!/usr/bin/env bash
# Phase final: the catalogue, the settings, every item store and its read
# marks are the same before and after a restart, and as the phases left
# them.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"
store=$(store_of "$(feed_url rss10.xml)")
stores=("$store" "$(store_of "$(feed_url gb2312.xml)")" "$(store_of "$(feed_url rss20-cdata.xml)")"
    "$(store_of "$(feed_url atom10.xml)")" Favourite)

snapshot() {
    "$cli" --data-dir "$folder" catalogue >"$work/$1.catalogue" || fail "vantrel-cli catalogue"
    settings_line >"$work/$1.settings"
    local name
    for name in "${stores[@]}"; do
        items_of "$name" >"$work/$1.items.$name" || fail "vantrel-cli items $name"
    done
}

start_program
snapshot before
quit_program
start_program
snapshot after
for file in catalogue settings "${stores[@]/#/items.}"; do
    cmp -s "$work/before.$file" "$work/after.$file" || fail "the $file changed across a restart"
done
expect_marks "$store" 'Readed|UnRead|UnRead|' "the read marks changed"
expect_settings '0,0,0,0,1,0,4,0,' "the settings changed"
step "catalogue, settings, items and read marks are as they were left"
quit_program

phase_end
