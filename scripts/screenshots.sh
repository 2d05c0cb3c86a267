#!/usr/bin/env bash
# Takes the README's screenshots of the main window into docs/screenshots/:
# handheld sizes (240x320, 480x640) and a desktop size in a dark theme, and
# at a device pixel ratio of 2 a phone and a desktop size (...@2x.png).
# Runs under Xvfb when it is installed, else on Qt's offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j2 --target vantrel_screenshots
mkdir -p docs/screenshots
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# The second pass at a device pixel ratio of 2 writes the ...@2x.png pictures.
for scale in 1 2; do
  if command -v xvfb-run >/dev/null; then
    QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 2600x1700x24 -dpi 96" \
      build/vantrel_screenshots docs/screenshots
  else
    QT_SCALE_FACTOR=$scale QT_QPA_PLATFORM=offscreen build/vantrel_screenshots docs/screenshots
  fi
done
