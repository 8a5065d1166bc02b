#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# starts the viewer, clicks and types with real X input, and checks every
# screenshot's picture against the engine's grid.
#   setscape-xvfb.sh SETSCAPE SHOT_CHECK OUT_DIR
set -u
app="$1" check="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
export XDG_CONFIG_HOME="$out/config"
# A limit that keeps every render long enough (the pixels near the boundary
# run long) for a release 1 ms after the one that started it to be made while
# it runs, also when the clicks come late on a loaded machine.
write_viewer_settings "$XDG_CONFIG_HOME" 2000000 400 >/dev/null

"$app" >"$out/setscape.log" 2>&1 &
pid=$!
wid="$(window_named Setscape)"
[ -n "$wid" ] || fail "no window titled Setscape"
wait_active "$wid" Setscape
info="$(xwininfo -id "$wid")"
X=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
Y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
W=$(awk '/Width:/ {print $2}' <<<"$info")
H=$(awk '/Height:/ {print $2}' <<<"$info")
echo "window $wid at $X,$Y size ${W}x$H"

# Fixed size, no maximising, no resizing.
hints="$(xprop -id "$wid" WM_NORMAL_HINTS _NET_WM_ALLOWED_ACTIONS)"
grep -q "program specified minimum size: $W by $H" <<<"$hints" || fail "minimum size: $hints"
grep -q "program specified maximum size: $W by $H" <<<"$hints" || fail "maximum size: $hints"
if grep -qE '_NET_WM_ACTION_(MAXIMIZE|RESIZE)' <<<"$hints"; then fail "resizable: $hints"; fi

shot() { # name, steps...
  local name="$1"
  shift
  "$check" --window "$X" "$Y" "$W" "$H" --shot "$out/$name.png" --timeout 30 "$@" ||
    fail "$name: picture not shown"
}

read -r px py < <(shot 1-black --black) || exit 1
[ "$px" -eq $((X + 2)) ] && [ "$py" -eq $((Y + H - 402)) ] ||
  fail "picture at $px,$py, expected inside the sunken edge at the window's bottom"
echo "picture at $px,$py"

# The first click, anywhere, draws the full view.
xdotool mousemove $((px + 37)) $((py + 251)) click 3
shot 2-full-view >/dev/null || exit 1

# Three quick releases: the first zooms in, the second is made while its
# render runs and is dropped, the third is a new click.
xdotool mousemove $((px + 150)) $((py + 200)) click --repeat 3 --delay 1 1
shot 3-triple-click L:150,200 L:150,200 >/dev/null || exit 1

xdotool mousemove $((px + 300)) $((py + 100)) click 3
shot 4-zoom-out L:150,200 L:150,200 R:300,100 >/dev/null || exit 1

wait_active "$wid" Setscape
xdotool key ctrl+r
shot 5-restart >/dev/null || exit 1

xdotool mousemove $((px + 250)) $((py + 150)) click 2
shot 6-recentre M:250,150 >/dev/null || exit 1

wait_active "$wid" Setscape
xdotool key F5
shot 7-refresh M:250,150 >/dev/null || exit 1

# Help > About by the keyboard opens the About box; Enter closes it.
wait_active "$wid" Setscape
open_menu "$pid" alt+h
xdotool key a
about="$(window_named "About Setscape")"
[ -n "$about" ] || fail "no About Setscape window"
wait_active "$about" "About Setscape"
import -window root "$out/8-about.png"
xdotool key Return
wait_gone "About Setscape"

# File > Exit by the keyboard ends the program without a question.
exit_by_file_menu "$wid"
echo "PASS"
