#!/usr/bin/python3
"""Starts a program and times it from the launch to its main window mapped on the X display.

    first_window.py --title REGEX [--class NAME] [--cwd DIR] [--log FILE] [--timeout S]
                    [--then SHELL-COMMAND] -- PROGRAM [ARG ...]

Prints the seconds from the launch to the MapNotify of the first top-level window whose title matches
REGEX in full (and whose WM_CLASS holds NAME, when given), then ends the program and everything it
started. The wait is event-driven (the root window's SubstructureNotify), not a polling loop, so it
costs the measured program no processor time and adds no polling interval to the figure. Dialogs,
splash and progress windows of other titles are passed over. With --then, the command runs (with
WINDOW set to the window's id) after the window is found and before the program is ended, for a
screenshot. With --log, what the program prints is appended to FILE instead of this terminal.
"""

import argparse
import os
import re
import select
import signal
import subprocess
import sys
import time

from Xlib import X, display, error


def window_text(d, window, name):
    try:
        prop = window.get_full_property(d.intern_atom(name), X.AnyPropertyType)
    except error.XError:
        return ""
    if prop is None:
        return ""
    value = prop.value
    return value.decode("utf-8", "replace") if isinstance(value, bytes) else str(value)


def matches(d, window, title, wm_class):
    name = window_text(d, window, "_NET_WM_NAME") or window_text(d, window, "WM_NAME")
    if not title.fullmatch(name):
        return False
    if wm_class is None:
        return True
    return wm_class in window_text(d, window, "WM_CLASS").split("\0")


def end_group(child):
    """Ends the program's whole process group: TERM first, then KILL if it lingers."""
    for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(child.pid, sig)
        except ProcessLookupError:
            break
        try:
            child.wait(timeout=grace)
            break
        except subprocess.TimeoutExpired:
            continue
    # The group may outlive its leader by a moment; wait until none of it is left.
    deadline = time.monotonic() + 5.0
    while time.monotonic() < deadline:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            return
        time.sleep(0.01)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--class", dest="wm_class")
    parser.add_argument("--cwd")
    parser.add_argument("--log")
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("--then")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    where = f" (its output is in {args.log})" if args.log else ""
    if not command:
        parser.error("no program to start")
    title = re.compile(args.title)

    d = display.Display()
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()

    log = open(args.log, "ab") if args.log else None
    start = time.monotonic()
    child = subprocess.Popen(command, cwd=args.cwd, start_new_session=True, stdin=subprocess.DEVNULL,
                             stdout=log, stderr=log)
    found = None
    try:
        while found is None:
            while d.pending_events():
                event = d.next_event()
                if event.type != X.MapNotify or event.override:
                    continue
                mapped = time.monotonic()
                if matches(d, event.window, title, args.wm_class):
                    found = (mapped - start, event.window.id)
                    break
            if found is not None:
                break
            if child.poll() is not None:
                sys.exit(f"{command[0]} ended with {child.returncode} before its main window was mapped{where}")
            left = start + args.timeout - time.monotonic()
            if left <= 0:
                sys.exit(f"{command[0]} showed no window titled '{args.title}' in {args.timeout:.0f} s{where}")
            # Wake for X events, and at least every 100 ms to notice a program that died.
            select.select([d], [], [], min(left, 0.1))
        if args.then:
            subprocess.run(args.then, shell=True, check=True, env=dict(os.environ, WINDOW=str(found[1])))
    finally:
        end_group(child)
    print(f"{found[0]:.4f}")


if __name__ == "__main__":
    main()
