#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Options command end to end under a private X server (run through
# tests/support/xvfb-session.sh): Ctrl+O, a new Max Iterations typed and
# Enter, then a new Screen Size; each time the picture on the screen must be
# the engine's grid for the values in the settings file.
#   options-xvfb.sh SETSCAPE SHOT_CHECK OUT_DIR
set -u
app="$1" check="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
export XDG_CONFIG_HOME="$out/config"
conf="$(write_viewer_settings "$XDG_CONFIG_HOME" 60 300)"

shot() { # name, shot-check arguments...
  local name="$1"
  shift
  "$check" --window "$X" "$Y" "$W" "$H" --shot "$out/$name.png" --timeout 30 "$@" ||
    fail "$name: picture not shown"
}

# Opens Options with Ctrl+O once the frame has the focus and waits until the
# dialog has it.
open_options() {
  wait_active "$wid" Setscape
  xdotool key ctrl+o
  dlg="$(window_named Options)"
  [ -n "$dlg" ] || fail "no Options window"
  wait_active "$dlg" Options
}

# Waits until the settings file has line $1: the view writes it after the
# dialog's window has gone.
wait_setting() {
  for _ in $(seq 300); do
    grep -qx "$1" "$conf" && return 0
    sleep 0.1
  done
  fail "settings file without $1: $(cat "$conf")"
}

# Waits until no window titled Options is shown.
options_closed() {
  poll 30 not window_shown Options
}

"$app" >"$out/setscape.log" 2>&1 &
pid=$!
wid="$(window_named Setscape)"
[ -n "$wid" ] || fail "no window titled Setscape"
wait_active "$wid" Setscape
read -r X Y W H < <(window_geometry "$wid")
echo "window at $X,$Y size ${W}x$H"

read -r px py < <(shot 1-black --black)
[ -n "${px:-}" ] || fail "black picture not found"
echo "picture at $px,$py"
xdotool mousemove $((px + 40)) $((py + 200)) click 1
shot 2-full-view >/dev/null || exit 1

# Ctrl+O opens the dialog over the frame; Alt+M selects Max Iterations.
open_options
import -window root "$out/3-options.png"
xdotool key --delay 40 alt+m
xdotool type --delay 40 150
xdotool key Return
options_closed || fail "Options still open after Enter"
wait_setting 'Max%20Iterations=150'
# The shot check computes the grid from the stored settings: the new limit.
shot 4-new-limit >/dev/null || exit 1

# A new Screen Size resizes the window around a picture of the new size and
# draws the same region again.
open_options
xdotool key --delay 40 alt+c
xdotool type --delay 40 256
xdotool key Return
options_closed || fail "Options still open after Enter"
wait_setting 'Window%20Size=256'
# The window takes its new size once the window manager has let it.
sized() {
  read -r X2 Y2 W2 H2 < <(window_geometry "$wid")
  [ "$W2" -eq $((W - 44)) ] && [ "$H2" -eq $((H - 44)) ]
}
poll 30 sized
echo "window now at $X2,$Y2 size ${W2}x$H2"
[ "$W2" -eq $((W - 44)) ] && [ "$H2" -eq $((H - 44)) ] || fail "window ${W2}x$H2, expected $((W - 44))x$((H - 44))"
X=$X2 Y=$Y2 W=$W2 H=$H2
shot 5-new-size >/dev/null || exit 1

# Cancel after a change stores nothing.
before="$(cat "$conf")"
open_options
xdotool key --delay 40 alt+z
xdotool type --delay 40 9
xdotool key Escape
options_closed || fail "Options still open after Escape"
# A write would follow the window's end within moments: its absence is
# looked for over a short span.
sleep 0.5
[ "$(cat "$conf")" = "$before" ] || fail "Cancel changed the settings"

exit_by_file_menu "$wid"
echo "PASS"
