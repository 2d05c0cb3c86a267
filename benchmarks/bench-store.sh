#!/usr/bin/env bash
# The item store with a feed of 100,000 items beside plain SQLite: storing,
# listing, opening and marking. Run through benchmarks/run, or alone (it then
# builds the benchmark in build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VANTREL_BENCH_BUILD:-}"
if [ -z "$build" ]; then
  build="$PWD/build-bench"
  [ -f "$build/build.ninja" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCHMARKS=ON >/dev/null
  cmake --build "$build" -j2 --target vantrel_bench_store >/dev/null
fi
"$build/benchmarks/vantrel_bench_store"
