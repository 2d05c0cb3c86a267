#!/usr/bin/env bash
# Start-up of the window program beside a minimal Qt Widgets window, both
# under one Xvfb server: time from process start to the first frame painted,
# and memory (resident set, summed over the process and its children) a
# second after that frame, before any item page is opened. Each program runs
# RUNS (at least 9) times after one warm-up run, the two in turns; the medians
# are reported. Goals: the first frame within 1.5x the minimal window's time,
# memory within 2.5x its memory.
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
  bench_build vantrel vantrel_bench_minimal_window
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

# One run of program: prints "<ms to first frame> <kB>".
measure() {
  local program=$1 run_dir="$work/run$RANDOM" line pid start end
  mkdir -p "$run_dir/data" "$run_dir/runtime"
  chmod 700 "$run_dir/runtime"
  start=$(date +%s%N)
  exec 3< <(exec env XDG_DATA_HOME="$run_dir/data" XDG_RUNTIME_DIR="$run_dir/runtime" \
    VANTREL_TEST_EVENTS=1 "$program" 2>/dev/null)
  pid=$!
  end=""
  while IFS= read -r -t 20 line <&3; do
    if [ "$line" = "first-frame" ]; then
      end=$(date +%s%N)
      break
    fi
  done
  if [ -z "$end" ]; then
    kill "$pid" 2>/dev/null || true
    exec 3<&-
    echo "no first frame from $program" >&2
    return 1
  fi
  sleep 1
  local kb
  kb=$(rss_tree "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exec 3<&-
  echo "$(((end - start) / 1000000)) $kb"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# Both programs, RUNS times each, taken in turns (minimal, vantrel, minimal,
# ...) so that a change in the machine's load falls on both alike; after one
# warm-up run of each (files into the page cache). Sets minimal and vantrel
# to the medians "<ms> <kB>".
bench_both() {
  local first=$1 second=$2 times1=() mems1=() times2=() mems2=() out
  measure "$first" >/dev/null
  measure "$second" >/dev/null
  for _ in $(seq "$runs"); do
    out=$(measure "$first")
    times1+=("${out% *}")
    mems1+=("${out#* }")
    out=$(measure "$second")
    times2+=("${out% *}")
    mems2+=("${out#* }")
  done
  minimal="$(printf '%s\n' "${times1[@]}" | median) $(printf '%s\n' "${mems1[@]}" | median)"
  vantrel="$(printf '%s\n' "${times2[@]}" | median) $(printf '%s\n' "${mems2[@]}" | median)"
}

bench_both "$build/benchmarks/vantrel_bench_minimal_window" "$build/vantrel"
min_ms=${minimal% *}
min_kb=${minimal#* }
van_ms=${vantrel% *}
van_kb=${vantrel#* }

printf '%-26s %18s %14s\n' "program ($runs runs, median)" "first frame (ms)" "memory (MB)"
printf '%-26s %18s %14s\n' "minimal Qt window" "$min_ms" "$((min_kb / 1024))"
printf '%-26s %18s %14s\n' "vantrel" "$van_ms" "$((van_kb / 1024))"

goal_ms=$((min_ms * 3 / 2))
goal_kb=$((min_kb * 5 / 2))
verdict() { [ "$1" -le "$2" ] && echo PASS || echo FAIL; }
echo "target startup-first-frame: ${van_ms} ms (goal <= ${goal_ms} ms, 1.5x minimal) $(verdict "$van_ms" "$goal_ms")"
echo "target startup-memory: $((van_kb / 1024)) MB (goal <= $((goal_kb / 1024)) MB, 2.5x minimal) $(verdict "$van_kb" "$goal_kb")"
