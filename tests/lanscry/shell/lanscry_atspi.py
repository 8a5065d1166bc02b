#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Lanscry as a screen reader gets it, over AT-SPI, with real X keys.

Run inside tests/support/xvfb-session.sh and atspi-session.sh:
  lanscry_atspi.py reason LANSCRY
      The computer's own name is listed at start (nothing answers on its
      port 445, so the list stays empty). The list, named "Shares:", carries
      the reason line as its description; F5 lists again, and the listener
      hears the description change twice (emptied for the fill, then the
      reason) and reads the reason back.
  lanscry_atspi.py password LANSCRY
      Connect As is opened from the Machine field with Shift+F10; a user, a
      password and then a domain are typed. The listener hears the user and
      domain characters, and none of the password's; the password field
      reads as a password field without text.
Exit status: 0 on success, 1 on a failure (said on standard error).
"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.environ.get("QM_ATSPI_PROBE", "")))
import atspi_probe  # noqa: E402

BOUND = 60  # seconds for anything the program shows, however loaded the machine
PASSWORD = "q7z@9x"
USER = "alice"
DOMAIN = "DOM"


class Failure(Exception):
    pass


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "30", text], check=True)


def wait(condition, what):
    try:
        return atspi_probe.wait_until(condition, BOUND, what)
    except TimeoutError as error:
        raise Failure(str(error)) from None


class Listener:
    """atspi_probe.py listen, started before the program so that the program
    learns of it when it registers."""

    def __init__(self, events):
        self.path = tempfile.mktemp(prefix="lanscry-atspi-", suffix=".jsonl")
        self.process = subprocess.Popen(
            [sys.executable, os.environ["QM_ATSPI_PROBE"], "listen", "--out", self.path, *events])
        wait(lambda: self.records(ready=True), "the listener did not get ready")

    def records(self, ready=False):
        try:
            with open(self.path, encoding="utf-8") as f:
                lines = [json.loads(line) for line in f if line.endswith("\n")]
        except FileNotFoundError:
            return []
        if ready:
            return lines
        return [r for r in lines if "ready" not in r]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if os.path.exists(self.path):
            os.unlink(self.path)


def active_window(pid, title):
    """Window `title` of `pid` once it has the input focus: keys go there."""
    import pyatspi

    def active():
        window = atspi_probe.find_window(pid, title)
        return window if window and window.getState().contains(pyatspi.STATE_ACTIVE) else None

    return wait(active, f"window {title!r} did not become active")


def node_named(nodes, role, name):
    return next((n for n in nodes if n["role"] == role and n["name"] == name), None)


def tree_of(pid, title):
    window = wait(lambda: atspi_probe.find_window(pid, title), f"no window {title!r}")
    return atspi_probe.dump_tree(window)


def check_reason(pid, listener):
    def described():
        share_list = node_named(tree_of(pid, "Lanscry"), "tree", "Shares:")
        return share_list if share_list and share_list["description"] else None

    share_list = wait(described, "the list named 'Shares:' has no description")
    reason = share_list["description"]
    changes = lambda: [r for r in listener.records()
                       if r["type"] == "object:property-change:accessible-description"
                       and r["role"] == "tree"]
    before = len(changes())
    key("F5")
    # The fill empties the description, then sets the reason again; what is
    # read back at the event may already be the later text.
    wait(lambda: len(changes()) >= before + 2 and changes()[-1]["description"] == reason,
         f"no description events after F5 (saw {listener.records()})")
    after = changes()[before:]
    if any(r["name"] != "Shares:" for r in after):
        raise Failure(f"a description event names another object: {after}")
    print(f"lanscry_atspi: reason read and heard: {reason!r}")


def check_password(pid, listener):
    # The Machine field has the focus; its menu carries Connect As.
    key("shift+F10")
    wait(lambda: atspi_probe.shows_popup(pid), "Shift+F10 showed no menu")
    key("n")
    active_window(pid, "Connect As")
    typed = lambda: "".join(r["data"] for r in listener.records()
                            if r["type"] == "object:text-changed:insert"
                            and isinstance(r["data"], str))
    type_text(USER)
    wait(lambda: USER in typed(), f"the user name's keys were not heard: {typed()!r}")
    key("alt+p")
    type_text(PASSWORD)
    key("alt+d")
    type_text(DOMAIN)
    # Heard in order: once the domain is heard, every password key was
    # taken before it.
    wait(lambda: typed().endswith(DOMAIN), f"the domain's keys were not heard: {typed()!r}")
    records = listener.records()
    leaks = [r for r in records
             if isinstance(r["data"], str) and r["type"].startswith("object:text")
             and any(c in r["data"] for c in PASSWORD)]
    leaks += [r for r in records if r["role"] == "password text"
              and r["type"].startswith(("object:text-changed", "object:text-caret-moved"))]
    leaks += [r for r in records if isinstance(r["data"], str) and PASSWORD in r["data"]]
    if leaks:
        raise Failure(f"the password reached the accessibility bus: {leaks}")
    nodes = tree_of(pid, "Connect As")
    field = node_named(nodes, "password text", "Password:")
    if field is None:
        raise Failure(f"no password field named 'Password:': {nodes}")
    if field["text"] is not None:
        raise Failure(f"the password field has a text interface: {field}")
    for node in nodes:
        if any(PASSWORD in (node[k] or "") for k in ("name", "description", "text")):
            raise Failure(f"the password shows in {node}")
    key("Escape")
    wait(lambda: not atspi_probe.find_window(pid, "Connect As"), "Connect As stays open")
    print(f"lanscry_atspi: heard {typed()!r} and no password character")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("reason", "password"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, lanscry = sys.argv[1], sys.argv[2]
    events = (["object:property-change:accessible-description"] if mode == "reason"
              else ["object:"])
    listener = Listener(events)
    env = dict(os.environ, LANSCRY_DISCOVERY="off")
    log = tempfile.TemporaryFile()
    program = subprocess.Popen([lanscry], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        active_window(program.pid, "Lanscry")
        if mode == "reason":
            check_reason(program.pid, listener)
        else:
            check_password(program.pid, listener)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        log.seek(0)
        sys.stderr.write(log.read().decode(errors="replace"))
        return 1
    finally:
        program.terminate()
        program.wait(timeout=30)
        listener.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
