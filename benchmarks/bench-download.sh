#!/usr/bin/env bash
# DownloadToFile: peak memory growth and throughput of a 256 MB download from
# a server on 127.0.0.1.
set -euo pipefail
"${VANTREL_BENCH_BUILD:-build-bench}/benchmarks/bench_download"
