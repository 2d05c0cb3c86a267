#!/usr/bin/env bash
# A private secret service for the secret store tests: a D-Bus session bus of
# its own (a socket in DIR, no service started on demand) and, unless
# --no-keyring, GNOME Keyring on it with a keyring unlocked by a known test
# password, its files under DIR. Nothing of the user's own session is touched.
#
# Usage: secret-service.sh start DIR [--no-keyring]
#          prints DBUS_SESSION_BUS_ADDRESS=... on stdout once the service
#          answers; exit 2 when dbus-daemon or gnome-keyring-daemon is not
#          installed (scripts/setup.sh installs them), 1 on any other failure
#          (after stopping what it started).
#        secret-service.sh stop DIR
#          ends the processes start recorded in DIR (by their ids) and removes DIR.
set -euo pipefail

log() { printf 'secret-service: %s\n' "$*" >&2; }

# Ends the process whose id is in file, if it still runs: TERM, then KILL
# after about 3 s.
end_process() {
  local file=$1 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  [[ $pid =~ ^[0-9]+$ ]] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

stop() {
  local dir=$1
  end_process "$dir/keyring.pid"
  end_process "$dir/bus.pid"
  # Only a folder this script made (it holds bus.conf) is removed.
  if [ -f "$dir/bus.conf" ]; then
    rm -rf -- "$dir"
  fi
}

start() {
  local dir=$1 keyring=$2
  command -v dbus-daemon >/dev/null || { log "dbus-daemon is not installed"; exit 2; }
  if [ "$keyring" = 1 ]; then
    command -v gnome-keyring-daemon >/dev/null || { log "gnome-keyring-daemon is not installed"; exit 2; }
  fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  mkdir -p "$dir/runtime" "$dir/home"
  chmod 700 "$dir/runtime"
  # No <servicedir>: the bus starts nothing by itself, so only the keyring
  # below (or nothing) answers for the secret service.
  cat >"$dir/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  trap 'stop "$dir"' ERR
  dbus-daemon --config-file="$dir/bus.conf" --fork --print-pid=3 --print-address=4 \
    3>"$dir/bus.pid" 4>"$dir/bus.address"
  local address
  address=$(head -n1 "$dir/bus.address")
  [ -n "$address" ] || { log "dbus-daemon gave no address"; stop "$dir"; exit 1; }

  if [ "$keyring" = 1 ]; then
    # --unlock reads the keyring password from standard input and makes the
    # login keyring with it on the first start.
    printf '%s' 'vantrel-test-keyring' |
      env DBUS_SESSION_BUS_ADDRESS="$address" HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
        XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config" \
        gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$dir/keyring.log" 2>&1 &
    echo $! >"$dir/keyring.pid"
    local ready=0
    for _ in $(seq 1 100); do # up to about 10 s
      if DBUS_SESSION_BUS_ADDRESS="$address" dbus-send --session --print-reply \
        --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        ready=1
        break
      fi
      kill -0 "$(cat "$dir/keyring.pid")" 2>/dev/null || break
      sleep 0.1
    done
    if [ "$ready" != 1 ]; then
      log "gnome-keyring-daemon did not come up; see $dir/keyring.log:"
      cat "$dir/keyring.log" >&2 || true
      stop "$dir"
      exit 1
    fi
  fi
  trap - ERR
  printf 'DBUS_SESSION_BUS_ADDRESS=%s\n' "$address"
}

case "${1:-}" in
  start)
    [ -n "${2:-}" ] || { log "usage: secret-service.sh start DIR [--no-keyring]"; exit 1; }
    keyring=1
    [ "${3:-}" = "--no-keyring" ] && keyring=0
    start "$2" "$keyring"
    ;;
  stop)
    [ -n "${2:-}" ] || { log "usage: secret-service.sh stop DIR"; exit 1; }
    stop "$2"
    ;;
  *)
    log "usage: secret-service.sh start DIR [--no-keyring] | stop DIR"
    exit 1
    ;;
esac
