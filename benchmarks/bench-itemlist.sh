#!/usr/bin/env bash
# Opening a feed of 10,000 items in the item list: filling it from the store
# and its first paint, off screen. Run through benchmarks/run, or alone (it
# then builds the benchmark in build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VANTREL_BENCH_BUILD:-}"
if [ -z "$build" ]; then
  build="$PWD/build-bench"
  [ -f "$build/build.ninja" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCHMARKS=ON >/dev/null
  cmake --build "$build" -j2 --target vantrel_bench_itemlist >/dev/null
fi
QT_QPA_PLATFORM=offscreen "$build/benchmarks/vantrel_bench_itemlist"
