#!/usr/bin/env bash
# Parser benchmark: CXmlDoc's parse and LoadFromFile against pugixml and
# libxml2 on generated RSS documents of about 1, 20 and 200 MB (kept in the
# build folder between runs, about 221 MB). Prints the figures side by side,
# then one line per target.
# Usage: benchmarks/bench-parse.sh [SIZES in MB, default 1,20,200]
# benchmarks/run sets VANTREL_BENCH_BUILD; alone, the script makes its own
# Qt-free release build in build-bench-core/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VANTREL_BENCH_BUILD:-}"
if [ -z "$build" ]; then
  build="$PWD/build-bench-core"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_CORE_ONLY=ON \
      -DVANTREL_BENCHMARKS=ON
  fi
  cmake --build "$build" -j 2 --target vantrel_bench_parse
fi
exec "$build/benchmarks/vantrel_bench_parse" --data "$build/bench-parse-data" --sizes "${1:-1,20,200}"
