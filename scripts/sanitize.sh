#!/usr/bin/env bash
# Builds the Qt-free part with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-asan/), runs the core and sync tests there,
# then runs every fuzz target of that build (the executables fuzz_* in
# build-asan/fuzz/) for a short, bounded time, each starting from its seed
# corpus tests/fuzz/corpus/<name> when there is one.
# Usage: scripts/sanitize.sh [SECONDS per fuzz target, default 20]
# Longer fuzzing: scripts/fuzz.sh NAME SECONDS.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build="build-asan"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_CORE_ONLY=ON -DVANTREL_SANITIZE=ON -DVANTREL_FUZZ=ON
fi
cmake --build "$build" -j "$(nproc)" --target vantrel_core_tests vantrel_sync_tests vantrel-cli vantrel_fuzzers

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

echo "== core tests under the sanitizers"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)

status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  echo "== $name for ${seconds}s"
  work="$build/fuzz-work/$name"  # new inputs go here, never into the seed folder
  mkdir -p "$work" "$build/fuzz-artifacts"
  seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$name-" \
      "$work" "${seeds[@]}"; then
    echo "sanitize: $name found a failure (input saved in $build/fuzz-artifacts/)" >&2
    status=1
  fi
done
exit $status
