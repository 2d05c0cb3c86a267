#!/usr/bin/env bash
# Start-up of the window program beside a minimal Qt Widgets window, both
# under one Xvfb server: time from process start to the first frame painted,
# and memory (resident set, summed over the process and its children) a
# second after that frame, before any item page is opened. Each program runs
# RUNS times after one warm-up run; the medians are reported. Goals: the first
# frame within 2x the minimal window's time, memory within 2.5x its memory.
# Run through benchmarks/run, or alone (it then builds in build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RUNS:-7}"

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

# Medians over the runs: "<ms> <kB>".
bench() {
  local program=$1 times=() mems=() out
  measure "$program" >/dev/null  # warm-up: files into the page cache
  for _ in $(seq "$runs"); do
    out=$(measure "$program")
    times+=("${out% *}")
    mems+=("${out#* }")
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${mems[@]}" | median)"
}

minimal=$(bench "$build/benchmarks/vantrel_bench_minimal_window")
vantrel=$(bench "$build/vantrel")
min_ms=${minimal% *}
min_kb=${minimal#* }
van_ms=${vantrel% *}
van_kb=${vantrel#* }

printf '%-26s %18s %14s\n' "program ($runs runs, median)" "first frame (ms)" "memory (MB)"
printf '%-26s %18s %14s\n' "minimal Qt window" "$min_ms" "$((min_kb / 1024))"
printf '%-26s %18s %14s\n' "vantrel" "$van_ms" "$((van_kb / 1024))"

goal_ms=$((min_ms * 2))
goal_kb=$((min_kb * 5 / 2))
verdict() { [ "$1" -le "$2" ] && echo PASS || echo FAIL; }
echo "target startup-first-frame: ${van_ms} ms (goal <= ${goal_ms} ms, 2x minimal) $(verdict "$van_ms" "$goal_ms")"
echo "target startup-memory: $((van_kb / 1024)) MB (goal <= $((goal_kb / 1024)) MB, 2.5x minimal) $(verdict "$van_kb" "$goal_kb")"
