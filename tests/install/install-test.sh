#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that everything the
# desktop needs is there and valid, and starts the installed program once
# (offscreen, with its own data and runtime folders) until it reports
# "ready"; then, on a display of its own (Xvfb), has it open an item page
# of a feed served on 127.0.0.1, which needs the installed page viewer
# module. Bounded: each wait gets at most 60 s and the program is ended after.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    sleep 1
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "install test: $*" >&2
  exit 1
}

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  fail "cmake --install failed"
}

desktop="$prefix/share/applications/org.vantrel.Vantrel.desktop"
for f in "$prefix/bin/vantrel" "$prefix/bin/vantrel-cli" "$desktop" \
    "$prefix/share/icons/hicolor/scalable/apps/vantrel.svg" \
    "$prefix/share/metainfo/org.vantrel.Vantrel.metainfo.xml"; do
  [ -f "$f" ] || fail "missing $f"
done
{ [ -x "$prefix/bin/vantrel" ] && [ -x "$prefix/bin/vantrel-cli" ]; } || fail "programs not executable"

# The page viewer module is installed where the program looks for it
# (lib/vantrel beside bin), the program itself does not link the web engine,
# and everything of the program's the module takes is exported by it.
module=$(find "$prefix" -path '*/vantrel/libvantrel_pageview.so' | head -n1)
[ -n "$module" ] || fail "the page viewer module is not installed in lib/vantrel"
if readelf -d "$prefix/bin/vantrel" | grep -q 'NEEDED.*WebEngine'; then
  fail "the installed program links the web engine"
fi
readelf -d "$module" | grep -q 'NEEDED.*libQt6WebEngineWidgets' || fail "the module does not link the web engine"
nm -D --defined-only "$prefix/bin/vantrel" | awk '{print $NF}' | sort -u >"$tmp/exported"
nm -D --undefined-only "$module" | awk '{print $NF}' | grep '7vantrel' | sort -u >"$tmp/taken"
missing=$(comm -23 "$tmp/taken" "$tmp/exported")
[ -z "$missing" ] || fail "the program does not export what the module takes: $missing"

# The entry names the installed program and icon.
grep -qx 'Exec=vantrel' "$desktop" || fail "Exec is not vantrel"
grep -qx 'Icon=vantrel' "$desktop" || fail "Icon is not vantrel"
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate missing (package desktop-file-utils)"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
command -v appstreamcli >/dev/null || fail "appstreamcli missing (package appstream)"
appstreamcli validate --no-net "$prefix/share/metainfo/org.vantrel.Vantrel.metainfo.xml" ||
  fail "AppStream metadata does not validate"

# The installed program starts from the installed prefix alone.
mkdir -p "$tmp/data" "$tmp/runtime"
chmod 700 "$tmp/runtime"
(
  cd "$tmp"
  exec env QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$tmp/data" XDG_RUNTIME_DIR="$tmp/runtime" \
    VANTREL_TEST_EVENTS=1 "$prefix/bin/vantrel" >"$tmp/out.log" 2>"$tmp/err.log"
) &
pid=$!
for _ in $(seq 1 300); do
  grep -qx ready "$tmp/out.log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if ! grep -qx ready "$tmp/out.log"; then
  cat "$tmp/err.log" >&2
  fail "the installed program did not report ready"
fi
[ -f "$tmp/data/vantrel/feedlist.lst" ] || fail "the installed program did not fill its data folder"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# The installed program opens an item page, with the installed page viewer
# module: a feed served on 127.0.0.1 is updated by the installed vantrel-cli,
# and the program, on a display of its own, opens the feed and its first item
# with the keys. Every wait is bounded.
{ command -v Xvfb && command -v xdotool; } >/dev/null || fail "Xvfb and xdotool are needed"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
python3 "$source_dir/tests/scripts/feed_server.py" "$source_dir/tests/data/feeds" 0 >"$tmp/http.log" 2>&1 &
helpers=($!)
wait_line() { # FILE PATTERN: waits up to 60 s for a whole line matching PATTERN
  for _ in $(seq 1 300); do
    grep -qxE "$2" "$1" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}
stop_helpers() {
  kill "${helpers[@]}" 2>/dev/null || true
  wait "${helpers[@]}" 2>/dev/null || true
}
trap 'stop_helpers; cleanup' EXIT
wait_line "$tmp/http.log" 'port [0-9]+' || fail "the feed server did not start: $(cat "$tmp/http.log")"
port=$(sed -n 's/^port //p' "$tmp/http.log")
printf '\xff\xfe' >"$tmp/data/vantrel/feedlist.lst"
printf '[新闻\r\nAhttp://127.0.0.1:%s/rss10.xml\r\nB1.xml\r\nEJournal\r\n' "$port" |
  iconv -f UTF-8 -t UTF-16LE >>"$tmp/data/vantrel/feedlist.lst"
"$prefix/bin/vantrel-cli" --data-dir "$tmp/data/vantrel" update >"$tmp/update.json" ||
  fail "the installed vantrel-cli could not update the feed: $(cat "$tmp/update.json")"

mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 800x900x24 -nolisten tcp 3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
helpers+=($!)
display=$(timeout 20 head -n1 "$tmp/displayfd") || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
(
  cd "$tmp"
  exec env -u QT_QPA_PLATFORM DISPLAY=":$display" XDG_DATA_HOME="$tmp/data" \
    XDG_RUNTIME_DIR="$tmp/runtime" VANTREL_TEST_EVENTS=1 "$prefix/bin/vantrel" \
    >"$tmp/page.log" 2>"$tmp/page-err.log"
) &
pid=$!
wait_line "$tmp/page.log" first-frame || fail "no first frame on the display: $(cat "$tmp/page-err.log")"
window=$(sed -n 's/^window //p' "$tmp/page.log")
export DISPLAY=":$display"
timeout 10 xdotool windowfocus --sync "$window" || fail "cannot focus the window"
timeout 10 xdotool key Return Down Return
wait_line "$tmp/page.log" 'screen 1 list' || fail "the feed did not open: $(tail -n 5 "$tmp/page.log")"
timeout 10 xdotool key Return
wait_line "$tmp/page.log" 'page .+' ||
  fail "the installed program showed no item page: $(tail -n 5 "$tmp/page.log") $(cat "$tmp/page-err.log")"
grep -q 'page viewer' "$tmp/page-err.log" && fail "the page viewer module was not loaded: $(cat "$tmp/page-err.log")"
echo "install test: ok"
