#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# wheel notches made with real X input (buttons 4 and 5) must zoom in and out
# about the point under the pointer, that point staying under its pixel to
# within half a pixel at several pixels and Zoom Rates, a burst of notches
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
  got="$(save_spot_head "$out/$name")"
  [ "$got" = "$want" ] || fail "$name: spot bytes 0-23 $got, expected $want ($*)"
  echo "$name: spot bytes 0-23 $got"
}

read -r px py < <(shot 1-black --black) || exit 1
echo "picture at $px,$py"

# The first notch, anywhere, draws the full view.
xdotool mousemove $((px + 37)) $((py + 251)) click 4
shot 2-full-view >/dev/null || exit 1

# A burst of four notches 1 ms apart, away from the user (button 4): the
# first zooms in about the pixel, the others are made while its render
# runs and are dropped.
xdotool mousemove $((px + 150)) $((py + 200)) click --repeat 4 --delay 1 4
shot 3-burst I:150,200 >/dev/null || exit 1
spot_is 3-burst I:150,200

# Away from the user in about the pixel, toward the user (button 5) out.
xdotool mousemove $((px + 300)) $((py + 100)) click 4
shot 4-wheel-in I:150,200 I:300,100 >/dev/null || exit 1
xdotool mousemove $((px + 123)) $((py + 321)) click 5
shot 5-wheel-out I:150,200 I:300,100 O:123,321 >/dev/null || exit 1
spot_is 5-wheel-out I:150,200 I:300,100 O:123,321

# Back by the keys and by the side button, Forward by both.
wait_active "$wid" Setscape
xdotool key alt+Left
shot 6-back I:150,200 I:300,100 >/dev/null || exit 1
spot_is 6-back I:150,200 I:300,100
xdotool mousemove $((px + 10)) $((py + 10)) click 8
shot 7-back-button I:150,200 >/dev/null || exit 1
spot_is 7-back-button I:150,200
wait_active "$wid" Setscape
xdotool key alt+Right
shot 8-forward I:150,200 I:300,100 >/dev/null || exit 1
spot_is 8-forward I:150,200 I:300,100
xdotool mousemove $((px + 390)) $((py + 390)) click 9
shot 9-forward-button I:150,200 I:300,100 O:123,321 >/dev/null || exit 1
spot_is 9-forward-button I:150,200 I:300,100 O:123,321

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

# The point under the pointer stays under it: for each Zoom Rate, notches
# both ways at pixels across the picture, its corners too, each picture
# checked against the engine's grid and each saved spot against the engine's
# arithmetic; then the point the renderer draws at the pixel in the spot
# before the notch must be drawn there in the spot after it, to within half
# a pixel. At rate 50 the notches go deep (a half-width near 3e-7).
for rate in 2 7 50; do
  conf="$(write_viewer_settings "$XDG_CONFIG_HOME" 300 400)"
  sed -i "s/^Zoom%20Rate=.*/Zoom%20Rate=$rate/" "$conf"
  start_viewer
  read -r X Y W H < <(window_geometry "$wid")
  read -r px py < <(shot "rate$rate-black" --black) || exit 1
  xdotool mousemove $((px + 10)) $((py + 10)) click 1
  shot "rate$rate-0" >/dev/null || exit 1
  spot_is "rate$rate-0" >/dev/null
  steps=()
  for step in "4 300,100" "4 17,390" "5 399,0" "4 0,0" "4 123,321" "4 399,399" "5 200,200"; do
    read -r button at <<<"$step"
    xdotool mousemove $((px + ${at%,*})) $((py + ${at#*,})) click "$button"
    steps+=("$([ "$button" = 4 ] && echo I || echo O):$at")
    n=${#steps[@]}
    shot "rate$rate-$n" "${steps[@]}" >/dev/null || exit 1
    spot_is "rate$rate-$n" "${steps[@]}" >/dev/null
    stayed="$("$position" --stays "${at%,*}" "${at#*,}" "$out/rate$rate-$((n - 1)).spt" \
      "$out/rate$rate-$n.spt")" || fail "rate $rate, button $button at $at: moved: $stayed"
    echo "rate $rate, button $button at $at: $stayed"
  done
  exit_by_file_menu "$wid"
done
echo "PASS"
