# shellcheck shell=bash
# Sourced by the benchmark scripts, from the top of the source tree. Sets
# build to the release build the benchmarks run from: the one benchmarks/run
# made (VANTREL_BENCH_BUILD), or else build-bench, configured when missing
# and brought up to date for the targets named.
bench_build() {
  build="${VANTREL_BENCH_BUILD:-}"
  if [ -z "$build" ]; then
    build="$PWD/build-bench"
    [ -f "$build/build.ninja" ] ||
      cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j2 --target "$@" >/dev/null
  fi
}
