#!/usr/bin/env bash
# The layer picture: each layer target, top tier first, with the folders of
# its sources and the layers it links directly, as the build declares them.
# CMake draws it when it configures a full build (cmake/VantrelLayers.cmake,
# into BUILD_DIR/layers.txt); this script shows it and keeps README.md's copy
# (the block after the "<!-- layers:" line of the Layout section) the same.
#
#   scripts/layers.sh [BUILD_DIR]            prints the picture
#   scripts/layers.sh --readme [BUILD_DIR]   writes it into README.md
#   scripts/layers.sh --check [BUILD_DIR]    fails when README.md's differs
#
# BUILD_DIR defaults to build/ and must be a full build (not
# VANTREL_CORE_ONLY), which declares every layer.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=print
case "${1:-}" in
--readme | --check)
    mode=${1#--}
    shift
    ;;
esac
build=${1:-build}
picture="$build/layers.txt"
readme=README.md

if [ ! -f "$picture" ]; then
    echo "layers: $picture not found: configure a full build (without VANTREL_CORE_ONLY) in $build" >&2
    exit 2
fi

# The README's block: the lines between the fence that follows the marker
# line and the closing fence.
readme_picture() {
    awk '/^<!-- layers:/ { marker = 1; next }
         marker == 1 && /^```/ { marker = 2; next }
         marker == 2 && /^```/ { exit }
         marker == 2 { print }' "$readme"
}

case $mode in
print)
    cat "$picture"
    ;;
check)
    if ! grep -q '^<!-- layers:' "$readme"; then
        echo "layers: $readme has no layer picture (no \"<!-- layers:\" line)" >&2
        exit 1
    fi
    if ! diff -u --label "$readme" --label "the build ($picture)" <(readme_picture) "$picture"; then
        echo "layers: the picture in $readme is not the one the build declares;" \
            "scripts/layers.sh --readme $build writes it" >&2
        exit 1
    fi
    echo "layers: $readme shows the layers the build declares"
    ;;
readme)
    grep -q '^<!-- layers:' "$readme" ||
        { echo "layers: $readme has no \"<!-- layers:\" line to put the picture after" >&2; exit 1; }
    tmp=$(mktemp "$readme.XXXXXX")
    awk -v picture="$picture" '
        /^<!-- layers:/ { print; marker = 1; next }
        marker == 1 && /^```/ {
            print
            while ((getline line < picture) > 0) print line
            marker = 2
            next
        }
        marker == 2 && /^```/ { print; marker = 3; next }
        marker == 2 { next }
        { print }' "$readme" >"$tmp"
    cat "$tmp" >"$readme"
    rm -f "$tmp"
    echo "layers: $readme updated"
    ;;
esac
