#!/usr/bin/env bash
# Phase import: an OPML file of the user's own, picked in the file chooser,
# adds its category and feed (RSS 2.0, whose update keeps an escaped "&"
# and shows a CDATA title without its markup); the built-in directory's first category adds its 14
# feeds.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"

# The OPML file, one folder down from the file chooser's start (the home
# folder).
rss20_url=$(feed_url rss20-cdata.xml)
mkdir -p "$HOME/feeds"
cat >"$HOME/feeds/e2e.opml" <<OPML
<?xml version="1.0" encoding="utf-8"?>
<opml version="1.0">
  <body>
    <outline text="E2E Imports">
      <outline text="Tech Daily" xmlUrl="$rss20_url"/>
    </outline>
  </body>
</opml>
OPML

# Ticks the first category of the import dialog (Enter ticks its feeds too)
# and imports with the left soft key.
import_first_category() {
    wait_event 'dialog-open CImportDialog'
    press Return F1
    wait_event 'dialog-close CImportDialog'
    wait_event "command-done $1"
}

start_program
# 导入: the file chooser opens on the home folder, whose rows are ".." and
# the folder "feeds"; in it, ".." and e2e.opml, which Enter takes at once.
choose_command TREE IMPORT
wait_event 'dialog-open 打开'
press Down Return Down Return
wait_event 'dialog-close 打开'
import_first_category "${CMD[IMPORT]}"
[ "$(feeds_under 'E2E Imports')" = "$rss20_url" ] || fail "the import from the file added no category with its feed: $(feedlist)"
feedlist | grep -A2 -x "A$rss20_url" | grep -qx 'ETech Daily' || fail "the imported feed lost its title: $(feedlist)"
rss20_store=$(store_of "$rss20_url")
step "imported from a file: Tech Daily, store $rss20_store"

# The import opened every category: the last row is the imported feed.
focus_main
press End
wait_event 'select feed Tech Daily'
update_selected
expect_titles "$rss20_store" '新手机发布 & 评测|A title|' 'RSS 2.0'

# 从Dovanet导入: the first category of the built-in directory, 新闻时事,
# holds 14 feeds.
choose_command TREE IMPORT_BUILTIN
import_first_category "${CMD[IMPORT_BUILTIN]}"
builtin_count=$(feeds_under '新闻时事' | wc -l)
[ "$builtin_count" -eq 14 ] || fail "the built-in import did not add 新闻时事 with 14 feeds: $builtin_count"
step "imported 新闻时事 from the built-in directory: 14 feeds"
quit_program

phase_end
