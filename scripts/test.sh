#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the format check,
# clang-tidy over the core, the unit and window tests (CTest), and the
# sanitizer and fuzzing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

echo "== format check"
cmake --build build --target format-check

echo "== clang-tidy (house names and fault checks over the core)"
scripts/clang-tidy.sh build

echo "== tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300)

if [ -x scripts/sanitize.sh ]; then
  echo "== sanitizer build and fuzzing"
  scripts/sanitize.sh
fi
