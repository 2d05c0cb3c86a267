#!/usr/bin/env bash
# Renders the item list and the item page to docs/screenshots/ (list-*.png,
# page-*.png) at handheld and desktop sizes, off screen. Builds the window
# tests in build/ first when needed.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target vantrel_ui_tests
VANTREL_SCREENSHOTS="$PWD/docs/screenshots" QT_QPA_PLATFORM=offscreen \
  build/vantrel_ui_tests --gtest_filter='ReadingScreenshots.*'
