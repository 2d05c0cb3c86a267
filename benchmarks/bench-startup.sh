#!/usr/bin/env bash
# Start-up of the window program beside minimal Qt programs, all under one
# Xvfb server. Each program runs RUNS (at least 9) times after one warm-up
# run, the two of a pair in turns; the medians are reported.
#
#   first frame: time from process start to the first frame painted, and
#     memory (resident set, summed over the process and its children) a
#     second after that frame, before any item page is opened; beside a
#     minimal Qt Widgets window. Goals: 1.5x its time, 2.5x its memory. The
#     window starts on an empty data folder each run (a first start).
#   200 feeds: the same with a data folder of 200 feeds and 100,000 stored
#     items (benchmarks/CatalogueBench.cpp), whose unread counts the first
#     frame shows; the same goal against the same minimal window's runs.
#   first item page: time from process start to the first item of the
#     default catalogue's first feed shown (VANTREL_TEST_OPEN_FIRST_ITEM:
#     opened after the first frame as Enter on the feed and on the item
#     would; shown = loaded and its text read back), beside a minimal
#     program showing one QWebEngineView with a small page
#     (MinimalWebView.cpp); memory a second later, both with their web
#     engine processes (shown, no goal: the memory goal holds until the
#     first item page, and is the first frame's). Goal: 2x its time.
# Run through benchmarks/run, or alone (it then builds in build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RUNS:-9}"
if [ "$runs" -lt 9 ]; then
  echo "bench-startup: RUNS=$runs; medians need at least 9 runs" >&2
  exit 2
fi

if [ -z "${VANTREL_BENCH_INSIDE_X:-}" ]; then
  source benchmarks/build.sh
  bench_build vantrel vantrel_pageview vantrel_bench_minimal_window vantrel_bench_minimal_webview \
    vantrel_bench_catalogue
  export VANTREL_BENCH_BUILD="$build" VANTREL_BENCH_INSIDE_X=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$@"
fi

build="$VANTREL_BENCH_BUILD"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM

# Resident memory in kB of pid and every process below it.
rss_tree() {
  local pid=$1 total=0 child kb
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  total=$((total + ${kb:-0}))
  for child in $(pgrep -P "$pid" || true); do
    total=$((total + $(rss_tree "$child")))
  done
  echo "$total"
}

# One run of program: prints "<ms to the line> <kB>". The line awaited is
# $wait_for (a prefix of the line; "first-frame" by default); the data
# folder is $data_home, or a fresh one when it is empty; $extra_env are
# more VAR=value words for the program's environment.
wait_for="first-frame"
data_home=""
extra_env=""
measure() {
  local program=$1 run_dir="$work/run$RANDOM" line pid start end home
  mkdir -p "$run_dir/data" "$run_dir/runtime"
  chmod 700 "$run_dir/runtime"
  home="${data_home:-$run_dir/data}"
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  exec 3< <(exec env XDG_DATA_HOME="$home" XDG_RUNTIME_DIR="$run_dir/runtime" \
    VANTREL_TEST_EVENTS=1 $extra_env "$program" 2>/dev/null)
  pid=$!
  end=""
  while IFS= read -r -t 60 line <&3; do
    if [ "${line#"$wait_for"}" != "$line" ]; then
      end=$(date +%s%N)
      break
    fi
  done
  if [ -z "$end" ]; then
    kill "$pid" 2>/dev/null || true
    exec 3<&-
    echo "no $wait_for line from $program" >&2
    return 1
  fi
  sleep 1
  local kb
  kb=$(rss_tree "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec 3<&-
  rm -rf "$run_dir"
  echo "$(((end - start) / 1000000)) $kb"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# Two programs, RUNS times each, taken in turns (first, second, first, ...)
# so that a change in the machine's load falls on both alike; after one
# warm-up run of each (files into the page cache). The settings of measure
# may differ for the two: first_env and second_env are commands run before
# each run of the one or the other. Sets first_median and second_median to
# "<ms> <kB>".
first_env=:
second_env=:
bench_pair() {
  local first=$1 second=$2 times1=() mems1=() times2=() mems2=() out
  $first_env
  measure "$first" >/dev/null
  $second_env
  measure "$second" >/dev/null
  for _ in $(seq "$runs"); do
    $first_env
    out=$(measure "$first")
    times1+=("${out% *}")
    mems1+=("${out#* }")
    $second_env
    out=$(measure "$second")
    times2+=("${out% *}")
    mems2+=("${out#* }")
  done
  first_median="$(printf '%s\n' "${times1[@]}" | median) $(printf '%s\n' "${mems1[@]}" | median)"
  second_median="$(printf '%s\n' "${times2[@]}" | median) $(printf '%s\n' "${mems2[@]}" | median)"
}

minimal_window="$build/benchmarks/vantrel_bench_minimal_window"
minimal_webview="$build/benchmarks/vantrel_bench_minimal_webview"
catalogue="$build/benchmarks/vantrel_bench_catalogue"
status=0
verdict() {
  if [ "$1" -le "$2" ]; then echo PASS; else
    echo FAIL
    status=1
  fi
}
mb() { echo $(($1 / 1024)); }

# The first frame, on an empty data folder.
bench_pair "$minimal_window" "$build/vantrel"
min_ms=${first_median% *}
min_kb=${first_median#* }
van_ms=${second_median% *}
van_kb=${second_median#* }

# The first frame over 200 feeds and 100,000 items.
big_home="$work/big"
mkdir -p "$big_home/vantrel"
"$catalogue" "$big_home/vantrel" 200 500
# shellcheck disable=SC2317  # called through first_env and second_env
use_big() { data_home="$big_home"; }
# shellcheck disable=SC2317
use_fresh() { data_home=""; }
first_env=use_fresh second_env=use_big
bench_pair "$minimal_window" "$build/vantrel"
min2_ms=${first_median% *}
big_ms=${second_median% *}
big_kb=${second_median#* }

# The first item page, against one QWebEngineView.
page_home="$work/page"
mkdir -p "$page_home/vantrel"
"$catalogue" "$page_home/vantrel" 0 20
# shellcheck disable=SC2317  # called through first_env and second_env
use_page() {
  data_home="$page_home"
  wait_for="page "
  extra_env="VANTREL_TEST_OPEN_FIRST_ITEM=1"
}
# shellcheck disable=SC2317
use_webview() {
  data_home=""
  wait_for="page"
  extra_env=""
}
first_env=use_webview second_env=use_page
bench_pair "$minimal_webview" "$build/vantrel"
web_ms=${first_median% *}
web_kb=${first_median#* }
page_ms=${second_median% *}
page_kb=${second_median#* }

printf '%-34s %12s %12s\n' "program ($runs runs, median)" "time (ms)" "memory (MB)"
printf '%-34s %12s %12s\n' "minimal Qt window, first frame" "$min_ms" "$(mb "$min_kb")"
printf '%-34s %12s %12s\n' "vantrel, first frame" "$van_ms" "$(mb "$van_kb")"
printf '%-34s %12s %12s\n' "minimal Qt window (again)" "$min2_ms" ""
printf '%-34s %12s %12s\n' "vantrel, 200 feeds, first frame" "$big_ms" "$(mb "$big_kb")"
printf '%-34s %12s %12s\n' "minimal QWebEngineView, page" "$web_ms" "$(mb "$web_kb")"
printf '%-34s %12s %12s\n' "vantrel, first item page" "$page_ms" "$(mb "$page_kb")"

goal_ms=$((min_ms * 3 / 2))
goal_kb=$((min_kb * 5 / 2))
goal2_ms=$((min2_ms * 3 / 2))
goal_page_ms=$((web_ms * 2))
echo "target startup-first-frame: ${van_ms} ms (goal <= ${goal_ms} ms, 1.5x minimal) $(verdict "$van_ms" "$goal_ms")"
echo "target startup-memory: $(mb "$van_kb") MB (goal <= $(mb "$goal_kb") MB, 2.5x minimal) $(verdict "$van_kb" "$goal_kb")"
echo "target startup-200-feeds-first-frame: ${big_ms} ms (goal <= ${goal2_ms} ms, 1.5x minimal) $(verdict "$big_ms" "$goal2_ms")"
echo "target startup-first-item-page: ${page_ms} ms (goal <= ${goal_page_ms} ms, 2x minimal web view) $(verdict "$page_ms" "$goal_page_ms")"
exit $status
