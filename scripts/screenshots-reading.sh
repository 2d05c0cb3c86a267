#!/usr/bin/env bash
# Renders the item list and the item page to docs/screenshots/ (list-*.png,
# page-light-*.png, page-dark-*.png) at handheld, phone and desktop sizes,
# off screen, at a device pixel ratio of 1 and again of 2 (...@2x.png).
# Builds the window tests in build/ first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target vantrel_ui_tests
for scale in 1 2; do
  VANTREL_SCREENSHOTS="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale \
    build/vantrel_ui_tests --gtest_filter='ReadingScreenshots.*'
done
