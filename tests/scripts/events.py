#!/usr/bin/env python3
"""Waits on the window program's event lines (shell/CTestEvents.h) and works
out the keys that reach a menu command. window.sh calls it; every wait is
bounded and sleeps until the file grows or the process ends (inotify and a
process file descriptor), never in a loop of short sleeps.

  events.py wait FILE CURSOR PID SECONDS PATTERN
      Waits for the first line of FILE after the first N lines, N being the
      number in the file CURSOR (0 when it is missing), that the Python
      regular expression PATTERN matches whole. Prints that line and writes
      its number to CURSOR. PID (0 for none) is the process writing FILE.
      Exit 0 found, 1 not within SECONDS, 2 the process ended without it;
      the reason goes to standard error.

  events.py wait-exit PID SECONDS
      Waits until process PID has ended. Exit 0 ended, 1 still running.

  events.py keys LINE COMMAND
      LINE is a "menu-open MENU ENTRIES" line. Prints the way to COMMAND,
      one line per menu on the way: the menu's number and the keys to press
      once it is open ("101 Down Down Right", then "101/3 Down Return"). A
      menu opens with no entry active (Down goes to the first entry that is
      not greyed); a sub-menu opened with Right has its first such entry
      active; greyed entries are skipped. Exit 1, with the reason on
      standard error, when COMMAND is missing or greyed.
"""
import ctypes
import os
import re
import select
import sys
import time

IN_MODIFY = 0x2
IN_CLOSE_WRITE = 0x8


def usage():
    sys.exit(__doc__)


def inotify_watch(path):
    """A non-blocking descriptor that becomes readable when path is written."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
    if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(path), IN_MODIFY | IN_CLOSE_WRITE) < 0:
        sys.exit(f"events.py: cannot watch {path}: {os.strerror(ctypes.get_errno())}")
    return fd


def process_fd(pid):
    """A descriptor readable once pid has ended, or None when it has already."""
    try:
        return os.pidfd_open(pid)
    except ProcessLookupError:
        return None


def wait(path, cursor_path, pid, seconds, pattern):
    matcher = re.compile(pattern)
    try:
        with open(cursor_path) as f:
            skip = int(f.read().strip() or 0)
    except FileNotFoundError:
        skip = 0
    deadline = time.monotonic() + seconds
    # Watched before the first read, so that no line written in between is missed.
    watch = inotify_watch(path)
    watched = [watch]
    ended = False
    if pid:
        pidfd = process_fd(pid)
        if pidfd is None:
            ended = True
        else:
            watched.append(pidfd)
    number = 0
    pending = b""
    with open(path, "rb") as f:
        while True:
            pending += f.read()
            *complete, pending = pending.split(b"\n")
            for raw in complete:
                number += 1
                if number <= skip:
                    continue
                line = raw.decode("utf-8", "replace")
                if matcher.fullmatch(line):
                    with open(cursor_path, "w") as out:
                        out.write(f"{number}\n")
                    print(line)
                    return 0
            if ended:
                print(f"the process {pid} ended before a line matching '{pattern}' in {path}",
                      file=sys.stderr)
                return 2
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                print(f"no line matching '{pattern}' in {path} within {seconds:g} s",
                      file=sys.stderr)
                return 1
            ready, _, _ = select.select(watched, [], [], remaining)
            if watch in ready:
                try:
                    os.read(watch, 65536)
                except BlockingIOError:
                    pass
            # A process that ended gets one more read of the file.
            ended = ended or any(fd != watch for fd in ready)


def wait_exit(pid, seconds):
    pidfd = process_fd(pid)
    if pidfd is None:
        return 0
    ready, _, _ = select.select([pidfd], [], [], seconds)
    return 0 if ready else 1


def parse_entries(text):
    """The entries of a menu-open line: (enabled, command or sub-entries)."""
    position = 0

    def entries():
        nonlocal position
        found = []
        while position < len(text) and text[position] != "]":
            if text[position] == " ":
                position += 1
                continue
            enabled = text[position] != "-"
            if not enabled:
                position += 1
            if text[position] == "[":
                position += 1
                inner = entries()
                if position >= len(text) or text[position] != "]":
                    raise ValueError(f"no ']' in {text!r}")
                position += 1
                target = inner
            else:
                digits = re.match(r"\d+", text[position:])
                if not digits:
                    raise ValueError(f"no command number at {text[position:]!r}")
                position += digits.end()
                target = int(digits.group())
            if text[position:position + 1] == "*":
                position += 1
            found.append((enabled, target))
        return found

    parsed = entries()
    if position != len(text):
        raise ValueError(f"unexpected ']' in {text!r}")
    return parsed


def find_path(entries, command):
    """The entry positions (from 0) leading to command, with whether the last
    is enabled and every sub-menu on the way too; None when it is missing."""
    for index, (enabled, target) in enumerate(entries):
        if target == command:
            return [index], enabled
        if isinstance(target, list):
            found = find_path(target, command)
            if found:
                return [index] + found[0], enabled and found[1]
    return None


def keys(line, command):
    fields = line.split(" ", 2)
    if len(fields) < 2 or fields[0] != "menu-open":
        sys.exit(f"events.py: not a menu-open line: {line!r}")
    menu = fields[1]
    entries = parse_entries(fields[2] if len(fields) > 2 else "")
    found = find_path(entries, command)
    if not found:
        print(f"command {command} is not in menu {menu}: {line}", file=sys.stderr)
        return 1
    path, enabled = found
    if not enabled:
        print(f"command {command} is greyed in menu {menu}: {line}", file=sys.stderr)
        return 1
    first = True
    for depth, index in enumerate(path):
        # Keys move over the entries that are not greyed.
        steps = sum(1 for enabled, _ in entries[:index] if enabled)
        steps += 1 if first else 0
        last = depth == len(path) - 1
        print(menu, *(["Down"] * steps), "Return" if last else "Right")
        if not last:
            menu = f"{menu}/{index + 1}"
            entries = entries[index][1]
        first = False
    return 0


def main():
    if len(sys.argv) < 2:
        usage()
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "wait" and len(args) == 5:
        return wait(args[0], args[1], int(args[2]), float(args[3]), args[4])
    if mode == "wait-exit" and len(args) == 2:
        return wait_exit(int(args[0]), float(args[1]))
    if mode == "keys" and len(args) == 2:
        return keys(args[0], int(args[1]))
    usage()


sys.exit(main())
