#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# wheel notches made with real X input (buttons 4 and 5) must show exactly the
# pictures of left and right releases at the same pixels, a burst of notches
# must zoom once, and Back and Forward (Alt+Left, Alt+Right, buttons 8 and 9)
# must come back to the positions shown, and a burst of arrow presses must
# move once: each picture against the engine's grid, and bytes 0-23 of a saved
# spot against the engine's arithmetic.
#   explore-xvfb.sh SETSCAPE SHOT_CHECK STEPS_POSITION OUT_DIR
set -u
app="$1" check="$2" position="$3" out="$4"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
export XDG_CONFIG_HOME="$out/config"
# A limit that keeps a render long enough for notches 1 ms apart to be made
# while it runs.
write_viewer_settings "$XDG_CONFIG_HOME" 2000000 400 >/dev/null

start_viewer
read -r X Y W H < <(window_geometry "$wid")

shot() { # name, steps...
  local name="$1"
  shift
  "$check" --window "$X" "$Y" "$W" "$H" --shot "$out/$name.png" --timeout 30 "$@" ||
    fail "$name: picture not shown"
}

# Saves the spot with F7 as $1.spt and checks its bytes 0-23 against the
# position the steps $2... give.
spot_is() {
  local name="$1" want got
  shift
  want="$("$position" "$@")"
  wait_active "$wid" Setscape
  xdotool key F7
  type_into_dialog "Save As" "$out/$name"
  wait_file "$out/$name.spt"
  got="$(head -c 24 "$out/$name.spt" | od -An -tx1 -v | tr -d ' \n')"
  [ "$got" = "$want" ] || fail "$name: spot bytes 0-23 $got, expected $want ($*)"
  echo "$name: spot bytes 0-23 $got"
}

read -r px py < <(shot 1-black --black) || exit 1
echo "picture at $px,$py"

# The first notch, anywhere, draws the full view.
xdotool mousemove $((px + 37)) $((py + 251)) click 4
shot 2-full-view >/dev/null || exit 1

# A burst of four notches 1 ms apart, away from the user (button 4): the
# first is a left release at the pixel, the others are made while its render
# runs and are dropped.
xdotool mousemove $((px + 150)) $((py + 200)) click --repeat 4 --delay 1 4
shot 3-burst L:150,200 >/dev/null || exit 1
spot_is 3-burst L:150,200

# Away from the user a left release at the pixel, toward the user (button 5)
# a right release.
xdotool mousemove $((px + 300)) $((py + 100)) click 4
shot 4-wheel-in L:150,200 L:300,100 >/dev/null || exit 1
xdotool mousemove $((px + 123)) $((py + 321)) click 5
shot 5-wheel-out L:150,200 L:300,100 R:123,321 >/dev/null || exit 1
spot_is 5-wheel-out L:150,200 L:300,100 R:123,321

# Back by the keys and by the side button, Forward by both.
wait_active "$wid" Setscape
xdotool key alt+Left
shot 6-back L:150,200 L:300,100 >/dev/null || exit 1
spot_is 6-back L:150,200 L:300,100
xdotool mousemove $((px + 10)) $((py + 10)) click 8
shot 7-back-button L:150,200 >/dev/null || exit 1
spot_is 7-back-button L:150,200
wait_active "$wid" Setscape
xdotool key alt+Right
shot 8-forward L:150,200 L:300,100 >/dev/null || exit 1
spot_is 8-forward L:150,200 L:300,100
xdotool mousemove $((px + 390)) $((py + 390)) click 9
shot 9-forward-button L:150,200 L:300,100 R:123,321 >/dev/null || exit 1
spot_is 9-forward-button L:150,200 L:300,100 R:123,321

# Back to the full view; then a burst of four Left presses 1 ms apart: the
# first is a middle release a quarter of the picture left of the middle
# pixel, the others are made while its render runs and are dropped. Then +,
# a left release at the middle pixel.
wait_active "$wid" Setscape
xdotool key ctrl+r
shot 10-restart restart >/dev/null || exit 1
xdotool key --repeat 4 --delay 1 Left
shot 11-key-burst M:100,200 >/dev/null || exit 1
spot_is 11-key-burst M:100,200
wait_active "$wid" Setscape
xdotool key plus
shot 12-key-plus M:100,200 L:200,200 >/dev/null || exit 1
spot_is 12-key-plus M:100,200 L:200,200

# The View menu with Back and Forward after its items.
wait_active "$wid" Setscape
open_menu "$pid" alt+v
import -window root "$out/13-view-menu.png"
xdotool key Escape
wait_menu_closed "$pid"

exit_by_file_menu "$wid"
echo "PASS"
