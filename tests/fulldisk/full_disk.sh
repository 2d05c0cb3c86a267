#!/usr/bin/env bash
# A full disk loses nothing and leaves the program running with a clear
# status. The data folder lives on a 4 MB tmpfs mounted in a private mount
# namespace (unshare -m as root, else unshare -rm); a feed server runs on
# 127.0.0.1 (feed_server.py).
#
# 1. Core: fulldisk_core seeds a catalogue, settings and 120 items (12 read),
#    then with the disk filled to the last byte checks that the feed list and
#    settings saves are refused and leave the old files whole, that a feed's
#    new items are rolled back (40240), that an offline page leaves no file,
#    and that all of it works again once space is freed. With the disk all
#    but 96 KB full, "vantrel-cli update" fails with the disk status (not the
#    network one) and every item and read mark is kept.
# 2. Window: the program runs with its data folder on the tmpfs; the disk is
#    filled; an update (F1), the back key that leaves full screen (a settings
#    save) and "move down" (a catalogue save) all show the disk status and
#    the program stays up. Space is freed, later saves succeed, the program
#    exits and starts again: catalogue, settings and items as before.
#
# Usage: full_disk.sh FULLDISK_CORE VANTREL_CLI [VANTREL]
# Where no private mount namespace can hold a tmpfs (not root, and no
# unprivileged user namespaces) the test is skipped with exit code 77, which
# CTest reports as skipped (SKIP_RETURN_CODE). Every wait is bounded and the
# window half waits for the program's event lines (tests/scripts/window.sh).
# VANTREL_TEST_KEEP=1 keeps the work folder.
set -euo pipefail

core=$1
cli=$2
vantrel=${3:-}

# Whether unshare with these options gives a namespace that can mount a
# tmpfs: creating the namespace can succeed where mounting is still refused.
can_mount_tmpfs() {
    local probe
    probe=$(mktemp -d /tmp/vantrel-fulldisk-probe.XXXXXX)
    # shellcheck disable=SC2016 # $1 is expanded by the inner shell, on purpose
    unshare "$@" --propagation private sh -c 'mount -t tmpfs -o size=64k tmpfs "$1"' sh "$probe" \
        >/dev/null 2>&1
    local rc=$?
    rmdir "$probe"
    return $rc
}
if [ -z "${VANTREL_FULLDISK_NS:-}" ]; then
    export VANTREL_FULLDISK_NS=1
    if [ "$(id -u)" = 0 ] && can_mount_tmpfs -m; then
        exec unshare -m --propagation private bash "$0" "$@"
    fi
    if can_mount_tmpfs -rm; then
        exec unshare -rm --propagation private bash "$0" "$@"
    fi
    echo "full disk: SKIPPED: no private mount namespace to mount a small tmpfs in" \
        "(needs root, or unprivileged user namespaces for unshare -rm)" >&2
    exit 77
fi

# shellcheck source=tests/scripts/window.sh
source "$(dirname "$0")/../scripts/window.sh"
session_begin "full disk"
# At the end, once the processes are gone, the tmpfs before the work folder.
session_before_removal() { umount "$work/disk" 2>/dev/null || true; }
started=$SECONDS

mkdir -p "$work/disk" "$work/www" "$work/home"
mount -t tmpfs -o size=4m,mode=0755 tmpfs "$work/disk" ||
    fail "cannot mount a 4 MB tmpfs on $work/disk"
data="$work/disk/vantrel"
mkdir -p "$data"
disk_text="保存失败：磁盘空间不足或无法写入"
network_text="更新失败，请检查网络"

start_feed_server "$work/www" 1
url="http://127.0.0.1:$port"

# ============ 1. core
"$core" seed "$data" "$work/www" "$url" || fail "seeding the data folder"
"$core" full "$data" "$url" | tee "$work/core.log" || fail "the core checks (see above)"
core_refused=$(grep -o 'full: [0-9]* writes refused' "$work/core.log" | grep -o '[0-9]*')

"$cli" --data-dir "$data" items 1.xml >"$work/items-before.json" || fail "vantrel-cli items"
"$core" fill "$data" 98304
set +e
"$cli" --data-dir "$data" update --feed "Full Disk News" >"$work/update.json" 2>"$work/update.err"
code=$?
set -e
rm -f "$work/disk/filler"
[ "$code" = 1 ] || fail "vantrel-cli update on a full disk exited $code: $(cat "$work/update.err")"
grep -qx "Full Disk News：$disk_text" "$work/update.err" || fail "no disk status from the update: $(cat "$work/update.err")"
! grep -q "$network_text" "$work/update.err" || fail "a full disk reported as a network failure"
grep -q '"ok":false' "$work/update.json" || fail "the update reported success: $(cat "$work/update.json")"
"$cli" --data-dir "$data" items 1.xml >"$work/items-after.json" || fail "vantrel-cli items"
cmp -s "$work/items-before.json" "$work/items-after.json" || fail "the items changed"
items=$(grep -o '"readState"' "$work/items-after.json" | wc -l)
read_marks=$(grep -o '"readState":"Readed"' "$work/items-after.json" | wc -l)
[ -z "$(find "$data" -name '*.temp' -o -name '*.saving.*')" ] || fail "temporary files left"
step "core: $core_refused writes refused, update failed with the disk status, $items items and $read_marks read marks kept"

if [ -z "$vantrel" ]; then
    step "window half not built (a core-only build)"
    echo "full disk: $((core_refused + 1)) writes refused with status, 0 files damaged, $items items kept ($((SECONDS - started)) s)"
    exit 0
fi

# ============ 2. the window program
start_display
use_folders disk

disk_statuses() { grep -cx "status \(Full Disk News：\)\?$disk_text" "$work/events$run.log" || true; }
alive_or_fail() { alive || fail "the program is gone: $(tail -n 20 "$work/stderr$run.log")"; }
snapshot() {
    { md5sum "$data/feedlist.lst" "$data/config.conf" | cut -d' ' -f1; cat "$1"; } >"$2"
}

"$cli" --data-dir "$data" items 1.xml >"$work/window-items-before.json"
snapshot "$work/window-items-before.json" "$work/before.txt"
start_program
"$core" fill "$data" 0 >/dev/null

# Update (F1 on the selected category): the feed cannot be written.
focus_main
press F1
# The update's status names its feed.
wait_event "status Full Disk News：$disk_text" 30
wait_event update-end 30
! grep -q "status .*$network_text" "$work/events$run.log" || fail "a full disk reported as a network failure"
alive_or_fail
# The back key leaves full screen and saves the settings.
press Escape
wait_event "status $disk_text"
alive_or_fail
# 向下移动: the catalogue save.
choose_command TREE MOVE_DOWN
wait_event "status $disk_text"
wait_event "command-done ${CMD[MOVE_DOWN]}"
alive_or_fail
window_refused=$(disk_statuses)
[ -z "$(find "$data" -name '*.temp' -o -name '*.saving.*')" ] || fail "temporary files left"
"$cli" --data-dir "$data" items 1.xml >"$work/window-items-full.json"
snapshot "$work/window-items-full.json" "$work/full.txt"
cmp -s "$work/before.txt" "$work/full.txt" || fail "files changed on the full disk"

# Space again: the saves that follow succeed. Home selects the category
# "其他" (first since the move, which opened every category); moving it
# down is the order saved before.
rm -f "$work/disk/filler"
focus_main
press Home
wait_event 'select category 其他'
choose_command TREE MOVE_DOWN
wait_event "command-done ${CMD[MOVE_DOWN]}"
# 全屏显示: full screen again, as saved before.
choose_command TREE FULL_SCREEN
wait_event "command-done ${CMD[FULL_SCREEN]}"
alive_or_fail
[ "$(disk_statuses)" = "$window_refused" ] || fail "a save failed after space was freed"
# Quit, start again and quit: both starts end with exit code 0.
quit_program
start_program
quit_program
"$cli" --data-dir "$data" items 1.xml >"$work/window-items-after.json"
snapshot "$work/window-items-after.json" "$work/after.txt"
cmp -s "$work/before.txt" "$work/after.txt" ||
    fail "catalogue, settings or items differ after the restart: $(diff "$work/before.txt" "$work/after.txt" | head -n 5)"
window_items=$(grep -o '"readState"' "$work/window-items-after.json" | wc -l)
step "window: $window_refused saves refused with the disk status, the program stayed up, $window_items items kept over a restart"

echo "full disk: $((core_refused + 1 + window_refused)) writes refused with status, 0 files damaged, $window_items items kept, $read_marks read marks kept ($((SECONDS - started)) s)"
