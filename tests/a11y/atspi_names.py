#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every control of both programs' windows and dialogs, as a screen reader
names it, against a table of what each window shows.

Run inside tests/support/xvfb-session.sh and atspi-session.sh:
  atspi_names.py SETSCAPE LANSCRY
Opens Setscape's main window, Options, Go To and About, and Lanscry's dialog,
Connect As and About, with real X keys (Ctrl+O, the Help menu, Shift+F10
and the menus' letters), reads each window's accessible tree and compares
its roles and names with TABLE. Besides: every control that takes the
focus has a name, and every field and list is named by a label that the
window shows. Exit status 0 when all match, 1 otherwise.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.environ.get("QM_ATSPI_PROBE", "")))
import atspi_probe  # noqa: E402
import pyatspi  # noqa: E402

BOUND = 60  # seconds for anything a program shows, however loaded the machine

# Each window's accessible tree, depth first: (depth, role, name). A name is
# the text the window shows for the control, without the mnemonic's
# ampersand; a menu entry's name carries its shortcut after a tab, as the
# menu shows it.
TABLE = {
    ("setscape", "Setscape"): [
        (0, "frame", "Setscape"),
        (1, "frame", "Picture"),  # takes the focus for the navigation keys
        (1, "menu bar", ""),
        (2, "menu item", "File"),
        (3, "popup menu", ""),
        (4, "menu item", "Save Spot\tF7"),
        (4, "menu item", "Load Spot\tF8"),
        (4, "separator", ""),
        (4, "menu item", "Save\tCtrl+S"),
        (4, "menu item", "Copy\tCtrl+C"),
        (4, "separator", ""),
        (4, "menu item", "Exit"),
        (2, "menu item", "View"),
        (3, "popup menu", ""),
        (4, "menu item", "Start/Restart\tCtrl+R"),
        (4, "menu item", "Refresh\tF5"),
        (4, "menu item", "Options\tCtrl+O"),
        (4, "menu item", "Back\tAlt+Left"),
        (4, "menu item", "Forward\tAlt+Right"),
        (4, "menu item", "Go To..."),
        (4, "menu item", "Copy Position"),
        (4, "menu item", "Coloring"),
        (5, "popup menu", ""),
        (6, "menu item", "Linear"),
        (6, "menu item", "Smooth"),
        (6, "menu item", "Fire"),
        (6, "menu item", "Ocean"),
        (6, "menu item", "Rainbow"),
        (6, "menu item", "In and Out Colors"),
        (4, "menu item", "Deep Zoom"),
        (2, "menu item", "Help"),
        (3, "popup menu", ""),
        (4, "menu item", "About Setscape..."),
    ],
    ("setscape", "Options"): [
        (0, "dialog", "Options"),
        # The two colour pickers, named by their labels.
        (1, "push button", "In Color"),
        (1, "push button", "Out Color"),
        (1, "label", "In Color"),
        (1, "label", "Out Color"),
        (1, "label", "Zoom Rate"),
        (1, "text", "Zoom Rate"),
        (1, "filler", ""),  # its up and down arrows, not focus stops
        (2, "push button", "Up"),
        (2, "push button", "Down"),
        (1, "label", "Max Iterations"),
        (1, "text", "Max Iterations"),
        (1, "filler", ""),
        (2, "push button", "Up"),
        (2, "push button", "Down"),
        (1, "label", "Screen Size"),
        (1, "text", "Screen Size"),
        (1, "filler", ""),
        (2, "push button", "Up"),
        (2, "push button", "Down"),
        (1, "frame", ""),  # the group's etched line
        (1, "push button", "OK"),
        (1, "push button", "Cancel"),
        (1, "push button", "Defaults"),
        (1, "check box", "Force 24-bit Save"),
    ],
    ("setscape", "Go To"): [
        (0, "dialog", "Go To"),
        (1, "label", "Center Re"),
        (1, "text", "Center Re"),
        (1, "label", "Center Im"),
        (1, "text", "Center Im"),
        (1, "label", "Half-width"),
        (1, "text", "Half-width"),
        (1, "label", "Max Iterations"),
        (1, "text", "Max Iterations"),
        (1, "label", "In Color #400040, Out Color #C0C0C0"),  # the colours gone to
        (1, "push button", "OK"),
        (1, "push button", "Cancel"),
    ],
    ("setscape", "About Setscape"): [
        (0, "dialog", "About Setscape"),
        (1, "link", "https://www.quillmoor.example/"),
        (1, "image", ""),
        (1, "label", "Setscape version 1.5\nQuillmoor"),
        (1, "push button", "OK"),
    ],
    ("lanscry", "Lanscry"): [
        (0, "dialog", "Lanscry"),
        (1, "label", "Shares:"),
        (1, "tree", "Shares:"),
        (2, "table column header", "Share Name"),
        (2, "table column header", "Share Type"),
        (2, "table column header", "Users"),
        (2, "table column header", "Path"),
        (2, "table column header", "Comment"),
        (1, "label", "Machine:"),
        (1, "text", "Machine:"),
        (1, "push button", "Refresh"),
        (1, "push button", "Close"),
    ],
    ("lanscry", "Connect As"): [
        (0, "dialog", "Connect As"),
        (1, "label", "Log on to {computer} as:"),
        (1, "text", "User name:"),
        (1, "text", "Domain:"),
        (1, "password text", "Password:"),
        (1, "label", "User name:"),
        (1, "label", "Domain:"),
        (1, "label", "Password:"),
        (1, "check box", "Remember password"),
        (1, "label", ""),  # what Forget did; empty until then
        (1, "panel", ""),
        (2, "push button", "OK"),
        (2, "push button", "Cancel"),
        (2, "push button", "Forget Saved Login"),
    ],
    ("lanscry", "About Lanscry"): [
        (0, "dialog", "About Lanscry"),
        (1, "link", "https://www.quillmoor.example/"),
        (1, "image", ""),
        (1, "label", "Lanscry version 1.1\nQuillmoor"),
        (1, "push button", "OK"),
    ],
}

# The colour popup's entries, in the order of its cells, then its last one.
POPUP_ENTRIES = ["White", "Black", "Light Grey", "Dark Grey", "Red", "Dark Red", "Yellow",
                 "Dark Yellow", "Green", "Dark Green", "Cyan", "Dark Cyan", "Blue",
                 "Dark Blue", "Magenta", "Dark Magenta", "Other ..."]

# Roles of the controls that a label names (the label shows the same text).
LABELLED = {"text", "password text", "tree", "table", "combo box", "spin button"}


class Failure(Exception):
    pass


def key(*keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], check=True)


def wait(condition, what):
    try:
        return atspi_probe.wait_until(condition, BOUND, what)
    except TimeoutError as error:
        raise Failure(str(error)) from None


def active_window(pid, title):
    def active():
        window = atspi_probe.find_window(pid, title)
        return window if window and window.getState().contains(pyatspi.STATE_ACTIVE) else None

    return wait(active, f"window {title!r} did not become active")


def gone(pid, title):
    wait(lambda: atspi_probe.find_window(pid, title) is None, f"window {title!r} stays")


def menu_entry(pid, *keys):
    """Opens a menu with `keys`, waits until it shows, then picks the entry
    whose letter is the last of `keys`."""
    *opening, letter = keys
    key(*opening)
    wait(lambda: atspi_probe.shows_popup(pid), f"{' '.join(opening)} showed no menu")
    key(letter)


def check_window(program, pid, title, substitutions, problems):
    window = active_window(pid, title)
    nodes = atspi_probe.dump_tree(window)
    got = [(n["depth"], n["role"], n["name"]) for n in nodes]
    want = [(d, r, n.format(**substitutions)) for d, r, n in TABLE[(program, title)]]
    if got != want:
        lines = [f"{program} {title!r}: the tree differs from the table"]
        for i in range(max(len(got), len(want))):
            g = got[i] if i < len(got) else None
            w = want[i] if i < len(want) else None
            mark = "  " if g == w else "! "
            lines.append(f"  {mark}{i:2} got {g}  want {w}")
        problems.append("\n".join(lines))
    labels = {n["name"] for n in nodes if n["role"] == "label"}
    for index, node in enumerate(nodes):
        if "focusable" in node["states"] and not node["name"]:
            problems.append(f"{program} {title!r}: control {index} ({node['role']}) takes the "
                            "focus and has no name")
        if node["role"] in LABELLED and node["name"] not in labels:
            problems.append(f"{program} {title!r}: {node['role']} {node['name']!r} is not "
                            "named by a label the window shows")
    print(f"atspi_names: {program} {title!r}: {len(nodes)} objects read")


def popup_list(picker):
    """The colour list the picker holds while its popup shows, or None."""
    for child in atspi_probe.children(picker):
        if child.getRoleName() == "list" and child.name == "Colors":
            return child
    return None


def check_color_popup(pid, problems):
    """The In Color picker tells its colour; clicked, it holds its popup's
    list, which names its entries (the application lists no popup window:
    a reader reaches the list through the picker, as a combo box's)."""
    options = active_window(pid, "Options")
    picker = next(p for p in atspi_probe.children(options)
                  if p.getRoleName() == "push button" and p.name == "In Color")
    if not picker.description:
        problems.append("setscape 'Options': the In Color picker tells no colour")
    box = picker.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)
    popup = wait(lambda: popup_list(picker), "the picker holds no colour list")
    names = [entry.name for entry in atspi_probe.children(popup)]
    if names != POPUP_ENTRIES:
        problems.append(f"setscape colour popup: entries {names}, expected {POPUP_ENTRIES}")
    print(f"atspi_names: setscape colour popup: {len(names)} entries read")
    key("Escape")
    wait(lambda: popup_list(picker) is None, "the colour list stays")


def run_setscape(path, problems):
    config = tempfile.mkdtemp(prefix="atspi-names-")
    env = dict(os.environ, XDG_CONFIG_HOME=config)
    program = subprocess.Popen([path], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        pid = program.pid
        check_window("setscape", pid, "Setscape", {}, problems)
        key("ctrl+o")
        check_window("setscape", pid, "Options", {}, problems)
        check_color_popup(pid, problems)
        active_window(pid, "Options")
        key("Escape")
        gone(pid, "Options")
        active_window(pid, "Setscape")
        menu_entry(pid, "alt+v", "g")
        check_window("setscape", pid, "Go To", {}, problems)
        key("Escape")
        gone(pid, "Go To")
        active_window(pid, "Setscape")
        menu_entry(pid, "alt+h", "a")
        check_window("setscape", pid, "About Setscape", {}, problems)
        key("Escape")
        gone(pid, "About Setscape")
    finally:
        program.terminate()
        program.wait(timeout=30)
        subprocess.run(["rm", "-rf", config], check=False)


def run_lanscry(path, problems):
    env = dict(os.environ, LANSCRY_DISCOVERY="off")
    program = subprocess.Popen([path], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        pid = program.pid
        window = active_window(pid, "Lanscry")
        machine = next(n for n in atspi_probe.dump_tree(window)
                       if n["role"] == "text" and n["name"] == "Machine:")
        computer = {"computer": machine["text"] or ""}
        check_window("lanscry", pid, "Lanscry", computer, problems)
        # The list's menu, by Shift+F10 (the Menu key's stand-in).
        menu_entry(pid, "alt+s", "shift+F10", "n")
        check_window("lanscry", pid, "Connect As", computer, problems)
        key("Escape")
        gone(pid, "Connect As")
        active_window(pid, "Lanscry")
        menu_entry(pid, "alt+s", "shift+F10", "a")
        check_window("lanscry", pid, "About Lanscry", computer, problems)
        key("Escape")
        gone(pid, "About Lanscry")
    finally:
        program.terminate()
        program.wait(timeout=30)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    problems = []
    try:
        run_setscape(sys.argv[1], problems)
        run_lanscry(sys.argv[2], problems)
    except Failure as failure:
        problems.append(str(failure))
    for problem in problems:
        print(f"FAIL: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
