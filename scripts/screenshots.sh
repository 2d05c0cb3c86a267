#!/usr/bin/env bash
# Takes the README's screenshots of the main window into docs/screenshots/:
# handheld sizes (240x320, 480x640) and a desktop size in a dark theme.
# Runs under Xvfb when it is installed, else on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j2 --target vantrel_screenshots
mkdir -p docs/screenshots
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" build/vantrel_screenshots docs/screenshots
else
  QT_QPA_PLATFORM=offscreen build/vantrel_screenshots docs/screenshots
fi
