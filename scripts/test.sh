#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and window
# tests (CTest), the format check, and the sanitizer and fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "== format check"
cmake --build build --target format-check

echo "== tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300)

if [ -x scripts/sanitize.sh ]; then
  echo "== sanitizer build and fuzzing"
  scripts/sanitize.sh
fi
