#!/usr/bin/env bash
# Search, unread counts and retention over 200 feeds and 100,000 items. Run
# through benchmarks/run, or alone (it then builds the benchmark in
# build-bench).
set -euo pipefail
cd "$(dirname "$0")/.."
source benchmarks/build.sh
bench_build vantrel_bench_triage
"$build/benchmarks/vantrel_bench_triage"
