#!/usr/bin/env bash
# The item store with a feed of 100,000 items beside plain SQLite: storing,
# listing, opening and marking. Run through benchmarks/run, or alone (it then
# builds the benchmark in build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/build.sh
bench_build vantrel_bench_store
"$build/benchmarks/vantrel_bench_store"
