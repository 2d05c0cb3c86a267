#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that everything the
# desktop needs is there and valid, and starts the installed program once
# (offscreen, with its own data and runtime folders) until it reports
# "ready". Bounded: the program gets 60 s to come up and is ended after.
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
echo "install test: ok"
