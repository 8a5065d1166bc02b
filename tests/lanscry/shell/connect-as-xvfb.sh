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
# password field shows bullets as the password is typed, and the password
# is on neither the clipboard nor in the program's output. Screenshots go to LANSCRY_SHOT_DIR when it is set.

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

# The list as Ctrl+Shift+C copies it, without the heading line. The keys
# wait in the queue while a listing runs (its event loop takes no input),
# so the copy is of the list after the listing. Waits (up to 60 s) for the
# copy to reach the clipboard, which holds nothing before the first copy;
# after that an older copy may still be read, so the caller polls.
list_rows() {
    local text=""
    xdotool key --clearmodifiers alt+s ctrl+shift+c
    for _ in $(seq 300); do
        text="$(clipboard)"
        [ -n "$text" ] && break
        sleep 0.2
    done
    [ -n "$text" ] || fail "nothing reached the clipboard after Ctrl+Shift+C"
    tail -n +2 <<<"$text"
}

# Pixels that differ between pictures $1 and $2.
pixels_changed() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# Screenshots window $1 into $2 until the picture differs from picture $3
# by more than $5 pixels ($4 "more") or by at most $5 ($4 "within"), for up
# to 60 s; false when it never does. Sets `changed`, the last difference.
wait_picture() {
    local window="$1" shot="$2" ref="$3" how="$4" bound="$5"
    for _ in $(seq 300); do
        import -window "$window" "$shot"
        changed="$(pixels_changed "$ref" "$shot")"
        [[ "$changed" =~ ^[0-9]+$ ]] || fail "could not compare the dialog's pictures: $changed"
        if [[ "$how" == more ]]; then
            ((changed > bound)) && return 0
        else
            ((changed <= bound)) && return 0
        fi
        sleep 0.2
    done
    return 1
}

# Screenshots window $1 into $2 until two pictures half a second apart
# differ by at most 60 pixels (the text cursor's blink), for up to 60 s.
wait_steady() {
    local window="$1" shot="$2" last="$2.last.png"
    import -window "$window" "$last"
    for _ in $(seq 120); do
        sleep 0.5
        import -window "$window" "$shot"
        changed="$(pixels_changed "$last" "$shot")"
        [[ "$changed" =~ ^[0-9]+$ ]] || fail "could not compare the dialog's pictures: $changed"
        ((changed <= 60)) && return 0
        mv "$shot" "$last"
    done
    return 1
}

LANSCRY_DISCOVERY=off "$lanscry" >"$app_log" 2>&1 &
pid=$!
main="$(window_named Lanscry)"
[ -n "$main" ] || fail "no Lanscry window"
wait_active "$main" Lanscry

# Keys reach the program in the order they were sent: each one below acts
# on what the keys before it opened or focused.
xdotool key --clearmodifiers alt+m
xdotool type --delay 20 127.0.0.1
xdotool key --clearmodifiers Return
# The saved login (logon failure), then anonymous (access denied); the
# copy comes after both.
rows="$(list_rows)"
import -window "$main" "$shots/refused.png"
[ -z "$rows" ] || fail "listed without Connect As: $rows"

# Connect As from the list's context menu, by keyboard.
xdotool key --clearmodifiers alt+s Menu n
dialog="$(window_named 'Connect As')"
[ -n "$dialog" ] || fail "Connect As did not open"
wait_active "$dialog" "Connect As"
import -window "$dialog" "$work/empty.png"
xdotool type --delay 20 "$LANSCRY_USER"
xdotool key --clearmodifiers alt+p
# The name shows and OK is enabled; then the picture holds still but for
# the text cursor's blink, now in the password field.
wait_picture "$dialog" "$work/named.png" "$work/empty.png" more 60 ||
    fail "the user name did not show in Connect As"
wait_steady "$dialog" "$work/before.png" || fail "Connect As does not hold still"
xdotool type --delay 20 "$LANSCRY_PASSWORD"
# The field shows a bullet a character: the dialog differs from before the
# password by more than the text cursor's blink.
wait_picture "$dialog" "$shots/connect-as-typed.png" "$work/before.png" more 60 ||
    fail "typing the password changed only $changed pixels of the dialog: no bullets"
xdotool key --clearmodifiers Return

# The listing with the typed login, then the copy (up to 60 s).
rows=""
for _ in $(seq 120); do
    rows="$(list_rows)"
    grep -q '^private' <<<"$rows" && break
    sleep 0.5
done
import -window "$main" "$shots/listed.png"
grep -q $'^private\t.*Members only' <<<"$rows" || fail "the protected share is not listed after Connect As: '$rows'"
clipboard | grep -qF -- "$LANSCRY_PASSWORD" && fail "the password is on the clipboard"
grep -qF -- "$LANSCRY_PASSWORD" "$app_log" && fail "the password is in Lanscry's output"
kill "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "connect-as-xvfb: listed after Connect As; changed pixels while typing the password: $changed"
