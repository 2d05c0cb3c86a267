#!/usr/bin/env bash
# One FreshRSS server for a run of the sync tests: started once (by CTest as
# the set-up of the tests that need it, or by a test program run by hand) and
# stopped at the end.
#
# Usage: freshrss-fixture.sh start DIR
#          Stops a server an earlier, broken-off run left in DIR, then starts
#          one (freshrss/start.sh) and writes DIR/freshrss.txt: KEY=VALUE
#          lines, unquoted, for the tests to read. When it cannot run here (no
#          FreshRSS source, no PHP) it writes the reason to DIR/skip instead
#          and still exits 0, so that the tests skip saying why. Exit 1 when a
#          server that should start does not (its logs stay in DIR/run).
#        freshrss-fixture.sh stop DIR
#          Stops the server of DIR and removes its run folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

stop() {
  local dir=$1
  if [ -f "$dir/run/php.pid" ]; then
    bash "$here/freshrss/stop.sh" --rm "$dir/run" || true
  fi
  rm -rf -- "$dir/run"
  rm -f -- "$dir/freshrss.txt" "$dir/skip" "$dir/start.log"
}

start() {
  local dir=$1 status=0
  mkdir -p "$dir"
  stop "$dir"
  FRESHRSS_RUN_DIR="$dir/run" bash "$here/freshrss/start.sh" >/dev/null 2>"$dir/start.log" ||
    status=$?
  case $status in
    0)
      (
        # shellcheck source=/dev/null
        source "$dir/run/server.env"
        for key in FRESHRSS_GREADER_API FRESHRSS_USER FRESHRSS_API_PASSWORD FRESHRSS_DATA \
          FRESHRSS_SRC FRESHRSS_RUN_DIR; do
          printf '%s=%s\n' "$key" "${!key}"
        done
      ) >"$dir/freshrss.txt.new"
      mv "$dir/freshrss.txt.new" "$dir/freshrss.txt"
      ;;
    2 | 3)
      # start.sh's last message says what is missing.
      grep 'error:' "$dir/start.log" | tail -n1 | sed 's/^freshrss: error: //' >"$dir/skip"
      ;;
    *)
      echo "freshrss-fixture: FreshRSS did not start (exit $status); logs in $dir/run:" >&2
      cat "$dir/start.log" >&2
      exit 1
      ;;
  esac
}

case "${1:-}" in
  start | stop)
    [ -n "${2:-}" ] || { echo "usage: freshrss-fixture.sh start|stop DIR" >&2; exit 1; }
    "$1" "$2"
    ;;
  *)
    echo "usage: freshrss-fixture.sh start|stop DIR" >&2
    exit 1
    ;;
esac
