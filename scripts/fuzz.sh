#!/usr/bin/env bash
# Runs one fuzz target for a longer time (not part of CI), in the sanitizer
# build of scripts/sanitize.sh. The inputs it finds accumulate in
# build-asan/fuzz-work/NAME; failures are saved in build-asan/fuzz-artifacts/.
# Usage: scripts/fuzz.sh NAME SECONDS [extra libFuzzer options]
#   e.g. scripts/fuzz.sh fuzz_xml 3600 -max_len=65536
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options]" >&2
  exit 2
fi
name="$1"
seconds="$2"
shift 2
build="build-asan"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_CORE_ONLY=ON -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON
fi
cmake --build "$build" -j "$(nproc)" --target "$name"
work="$build/fuzz-work/$name"
mkdir -p "$work" "$build/fuzz-artifacts"
seeds=()
[ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/$name-" "$@" "$work" "${seeds[@]}"
