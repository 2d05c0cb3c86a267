#!/usr/bin/env bash
# Runs the checks of .clang-tidy (house names, and a few that find real
# faults) over the core: platform/, markup/, net/, base/, catalogue/,
# update/, sync/ and cli/, with their headers. Every finding fails the
# run. Usage: scripts/clang-tidy.sh [BUILD_DIR] (default build/; configured
# here when it has no compile_commands.json). Also `cmake --build build
# --target tidy`. About 3 minutes on two cores.
#
# Pinned to Debian 12's clang-tidy-14, as clang-format is (CMakeLists.txt):
# another release has other checks and other findings on the same code.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${1:-build}

tidy=$(command -v clang-tidy-14 || true)
runner=$(command -v run-clang-tidy-14 || true)
if [ -z "$tidy" ] || [ -z "$runner" ]; then
    tidy=$(command -v clang-tidy || true)
    runner=$(command -v run-clang-tidy || true)
    if [ -z "$tidy" ] || [ -z "$runner" ]; then
        echo "clang-tidy: clang-tidy-14 not found; install it (scripts/setup.sh)" >&2
        exit 1
    fi
    echo "clang-tidy: clang-tidy-14 not found, using $tidy ($("$tidy" --version | grep -o 'version [0-9.]*')):" \
        "its findings may differ from the pinned version's; install clang-tidy-14 (scripts/setup.sh)" >&2
fi

if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_CORE_ONLY=ON >/dev/null
fi

core='(platform|markup|net|base|catalogue|update|sync|cli)/[^/]+'
# Headers are reached through each layer's folder link in the build tree
# (cmake/VantrelLayers.cmake), and named by that path.
layers="$(cd "$build" && pwd)/layers/[^/]+"
started=$SECONDS
# run-clang-tidy always asks for colours; they are dropped when the output
# goes to a file or a log.
uncolour() { if [ -t 1 ]; then cat; else sed -u 's/\x1b\[[0-9;]*m//g'; fi; }
"$runner" -quiet -j 2 -p "$build" -clang-tidy-binary "$tidy" \
    -header-filter "^($src|$layers)/$core\.h\$" "^$src/$core\.cpp\$" 2>&1 | uncolour
echo "clang-tidy: the core passes ($((SECONDS - started)) s)"
