#!/usr/bin/env bash
# Opening a feed of 10,000 items in the item list: filling it from the store
# and its first paint, off screen. Run through benchmarks/run, or alone (it
# then builds the benchmark in build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/build.sh
bench_build vantrel_bench_itemlist
QT_QPA_PLATFORM=offscreen "$build/benchmarks/vantrel_bench_itemlist"
