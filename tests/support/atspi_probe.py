#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads what a screen reader reads of a running program, over AT-SPI.

Run inside tests/support/atspi-session.sh (a private accessibility bus).
As a program:
  atspi_probe.py ping [--timeout S]
      succeeds once the registry answers
  atspi_probe.py wait --pid PID --window TITLE [--timeout S]
      waits until program PID shows a window titled TITLE
  atspi_probe.py dump --pid PID [--window TITLE]
      prints the accessible tree of PID (or of one window), one JSON object
      a line: depth, role, name, description, states, text, value, children
  atspi_probe.py listen --out FILE EVENT...
      records the events named (e.g. object:text-changed) as JSON lines in
      FILE until it is sent SIGTERM (type, source role, name and
      description, details, data); its first line is {"ready": true},
      written once the listeners are registered. Start it before the program
      under test: a program learns of the listeners when it registers.
As a module, the same through wait_until, find_app, find_window and
dump_tree. Times out with exit status 1 and a message; never waits
without a bound.
"""

import argparse
import json
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def wait_until(condition, timeout, what):
    """Calls condition() every 0.1 s until it returns something true, and
    returns that; raises TimeoutError naming `what` after `timeout` s."""
    end = time.monotonic() + timeout
    while True:
        try:
            result = condition()
        except GLib.Error:
            result = None
        if result:
            return result
        if time.monotonic() > end:
            raise TimeoutError(f"{what} within {timeout} s")
        time.sleep(0.1)


def shows_popup(pid):
    """Whether process `pid` shows a menu or another popup on the X display:
    a visible override-redirect window of its own."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "Override Redirect State: yes" in info:
            return True
    return False


def children(node):
    try:
        count = node.childCount
    except GLib.Error:
        return []
    out = []
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except GLib.Error:
            child = None
        if child is not None:
            out.append(child)
    return out


def find_app(pid):
    """The application of process `pid` on the desktop, or None."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            if app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def find_window(pid, title):
    """The showing top-level window of `pid` named `title`, or None."""
    app = find_app(pid)
    if app is None:
        return None
    for window in children(app):
        if window.name == title and window.getState().contains(pyatspi.STATE_SHOWING):
            return window
    return None


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def value_of(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def describe(node, depth):
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    return {
        "depth": depth,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": states,
        "text": text_of(node),
        "value": value_of(node),
        "children": node.childCount,
    }


def dump_tree(root, depth=0):
    """The nodes under `root` (itself first), depth first, as describe() gives them."""
    nodes = [describe(root, depth)]
    for child in children(root):
        nodes.extend(dump_tree(child, depth + 1))
    return nodes


def event_record(event):
    try:
        source_role = event.source.getRoleName()
        source_name = event.source.name or ""
        # Read back when the event is handled: a later change may show.
        source_description = event.source.description or ""
    except (GLib.Error, AttributeError):
        source_role, source_name, source_description = "", "", ""
    data = event.any_data
    if not isinstance(data, (str, int, float, bool, type(None))):
        data = str(data)
    return {
        "type": str(event.type),
        "role": source_role,
        "name": source_name,
        "description": source_description,
        "detail1": event.detail1,
        "detail2": event.detail2,
        "data": data,
    }


def listen(out_path, event_types):
    with open(out_path, "w", encoding="utf-8") as out:

        def record(event):
            out.write(json.dumps(event_record(event)) + "\n")
            out.flush()

        for event_type in event_types:
            pyatspi.Registry.registerEventListener(record, event_type)
        out.write(json.dumps({"ready": True}) + "\n")
        out.flush()

        def stop(*_):
            pyatspi.Registry.stop()

        signal.signal(signal.SIGTERM, stop)
        GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, stop)
        pyatspi.Registry.start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    ping = sub.add_parser("ping")
    ping.add_argument("--timeout", type=float, default=30)
    wait = sub.add_parser("wait")
    wait.add_argument("--pid", type=int, required=True)
    wait.add_argument("--window", required=True)
    wait.add_argument("--timeout", type=float, default=30)
    dump = sub.add_parser("dump")
    dump.add_argument("--pid", type=int, required=True)
    dump.add_argument("--window")
    dump.add_argument("--timeout", type=float, default=30)
    lst = sub.add_parser("listen")
    lst.add_argument("--out", required=True)
    lst.add_argument("events", nargs="+")
    args = parser.parse_args()

    try:
        if args.command == "ping":
            wait_until(lambda: pyatspi.Registry.getDesktop(0) is not None, args.timeout,
                       "no answer from the registry")
        elif args.command == "wait":
            wait_until(lambda: find_window(args.pid, args.window), args.timeout,
                       f"no window {args.window!r} of process {args.pid}")
        elif args.command == "dump":
            if args.window:
                root = wait_until(lambda: find_window(args.pid, args.window), args.timeout,
                                  f"no window {args.window!r} of process {args.pid}")
            else:
                root = wait_until(lambda: find_app(args.pid), args.timeout,
                                  f"process {args.pid} not on the accessibility bus")
            for node in dump_tree(root):
                print(json.dumps(node))
        elif args.command == "listen":
            listen(args.out, args.events)
    except TimeoutError as error:
        print(f"atspi_probe.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
