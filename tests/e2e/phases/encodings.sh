#!/usr/bin/env bash
# Phase encodings: a feed in GB2312 (RSS 2.0) is added under E2E News, after
# the RSS 1.0 one; its title is decoded on the way in, and an update stores
# its items with their Chinese titles.
set -euo pipefail
# shellcheck source=tests/e2e/e2e.sh
source "$(dirname "$0")/../e2e.sh"
phase_begin "$@"

start_program
select_last_category 'E2E News'
gb_feed=$(feed_url gb2312.xml)
add_feed_fetched "$gb_feed" '新浪新闻中心'
feedlist | grep -A2 -x "A$gb_feed" | grep -qx 'E新浪新闻中心' ||
    fail "the GB2312 feed's title was not decoded: $(feedlist)"
[ "$(feeds_under 'E2E News' | tr '\n' ' ')" = "$(feed_url rss10.xml) $gb_feed " ] ||
    fail "the feeds are not under their category in order: $(feedlist)"
gb_store=$(store_of "$gb_feed")
{ [ -n "$gb_store" ] && [ "$gb_store" != "$(store_of "$(feed_url rss10.xml)")" ]; } ||
    fail "the GB2312 feed has no store name of its own"
step "GB2312 feed added with its decoded title, store $gb_store"

# The new feed is selected: the left soft key updates it.
update_selected
expect_titles "$gb_store" '北京今日天气晴朗|上海举办展览会|' 'GB2312'
quit_program

phase_end
