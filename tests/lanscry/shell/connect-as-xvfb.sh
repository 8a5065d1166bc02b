#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# connect-as-xvfb.sh LANSCRY
#
# Lanscry with real X input against the smbd that refuses anonymous listing,
# with a wrong login saved in a private keyring. Run as
#   smbd-fixture.sh refused secret-session.sh unlocked xvfb-session.sh \
#       bash connect-as-xvfb.sh LANSCRY
# with LANSCRY_SECRET_PASSWORD set to a wrong password.
#
# Types the fixture's address into the Machine field and refreshes: the list
# stays empty. Opens Connect As from the list's context menu (the Menu key,
# then its mnemonic), types the user and the password, Enter: the protected
# share is listed (read back with Ctrl+Shift+C from the clipboard). The
# dialog with the password typed looks as it did before (the field echoes
# nothing), and the password is on neither the clipboard nor in the
# program's output. Screenshots go to LANSCRY_SHOT_DIR when it is set.

set -u
lanscry="${1:?usage: $0 LANSCRY}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../support/x-helpers.sh
. "$here/../../support/x-helpers.sh"
if [[ "${LANSCRY_FIXTURE:-}" != refused || -z "${LANSCRY_SECRET_MODE:-}" ]]; then
    echo "SKIP: run inside smbd-fixture.sh refused and secret-session.sh" >&2
    exit 77
fi
for tool in xdotool import compare; do
    command -v "$tool" >/dev/null || {
        echo "SKIP: '$tool' is missing" >&2
        exit 77
    }
done
if ! python3 -c 'import tkinter' 2>/dev/null; then
    echo "SKIP: python3 with tkinter is needed to read the clipboard" >&2
    exit 77
fi
[[ "$LANSCRY_SECRET_PASSWORD" != "$LANSCRY_PASSWORD" ]] ||
    fail "the saved login must be a wrong one, or the list is there without Connect As"

work="$(mktemp -d)"
shots="${LANSCRY_SHOT_DIR:-$work}"
mkdir -p "$shots"
app_log="$work/lanscry.log"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

clipboard() {
    python3 -c 'import tkinter
r = tkinter.Tk()
r.withdraw()
try:
    print(r.clipboard_get())
except tkinter.TclError:
    pass' 2>/dev/null
}

# The list as Ctrl+Shift+C copies it, without the heading line.
list_rows() {
    xdotool key --clearmodifiers alt+s
    sleep 0.2
    xdotool key --clearmodifiers ctrl+shift+c
    sleep 0.3
    clipboard | tail -n +2
}

LANSCRY_DISCOVERY=off "$lanscry" >"$app_log" 2>&1 &
pid=$!
main="$(window_named Lanscry)"
[ -n "$main" ] || fail "no Lanscry window"
wait_active "$main" Lanscry

xdotool key --clearmodifiers alt+m
sleep 0.2
xdotool type --delay 20 127.0.0.1
xdotool key --clearmodifiers Return
# The saved login (logon failure), then anonymous (access denied).
sleep 3
import -window "$main" "$shots/refused.png"
rows="$(list_rows)"
[ -z "$rows" ] || fail "listed without Connect As: $rows"

# Connect As from the list's context menu, by keyboard.
xdotool key --clearmodifiers alt+s
sleep 0.2
xdotool key --clearmodifiers Menu
sleep 0.5
xdotool key --clearmodifiers n
dialog="$(window_named 'Connect As')"
[ -n "$dialog" ] || fail "Connect As did not open"
wait_active "$dialog" "Connect As"
xdotool type --delay 20 "$LANSCRY_USER"
xdotool key --clearmodifiers alt+p
sleep 0.5
import -window "$dialog" "$work/before.png"
xdotool type --delay 20 "$LANSCRY_PASSWORD"
sleep 0.5
import -window "$dialog" "$shots/connect-as-typed.png"
# The field shows nothing: the dialog differs at most by the text cursor
# (a blink), not by one mark per character.
changed="$(compare -metric AE "$work/before.png" "$shots/connect-as-typed.png" null: 2>&1 | cut -d' ' -f1)"
[[ "$changed" =~ ^[0-9]+$ ]] || fail "could not compare the dialog's pictures: $changed"
((changed <= 60)) || fail "typing the password changed $changed pixels of the dialog: the field shows it"
xdotool key --clearmodifiers Return

rows=""
for _ in $(seq 20); do
    sleep 0.5
    rows="$(list_rows)"
    grep -q '^private' <<<"$rows" && break
done
import -window "$main" "$shots/listed.png"
grep -q $'^private\t.*Members only' <<<"$rows" || fail "the protected share is not listed after Connect As: '$rows'"
clipboard | grep -qF -- "$LANSCRY_PASSWORD" && fail "the password is on the clipboard"
grep -qF -- "$LANSCRY_PASSWORD" "$app_log" && fail "the password is in Lanscry's output"
kill "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "connect-as-xvfb: listed after Connect As; changed pixels while typing the password: $changed"
