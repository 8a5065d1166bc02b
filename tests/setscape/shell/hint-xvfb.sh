#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# a view deeper than doubles can draw, typed into Go To, shows the precision
# hint as a tool tip window of its own; a deeper view does not show it again
# until Start/Restart, after which it comes back.
#   hint-xvfb.sh SETSCAPE SETSCAPE_RENDER OUT_DIR
set -u
app="$1" render="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
write_viewer_settings "$XDG_CONFIG_HOME" 60 400 >/dev/null

# The picture setscape-render draws of a view at -0.75+0.1i, half-width $1.
expect_view() {
  "$render" --size 400 --bits 24 --center -0.75,0.1 --half-width "$1" --iterations 60 \
    --in-color 563412 --out-color EFCDAB "$out/expected-$1.bmp" ||
    fail "setscape-render"
}

start_viewer
read -r X Y W H < <(window_geometry "$wid")
px=$((X + 2)) py=$((Y + H - 402))
# The pointer beside the window: the tip at the pointer leaves the picture
# to the screenshots.
xdotool mousemove $((X + W + 40)) $((py + 100))

# Succeeds when the window shows the picture of half-width $1.
shows_view() {
  import -window root "$out/$2.png"
  convert "$out/$2.png" -crop "400x400+$px+$py" +repage "$out/$2-picture.png"
  [ "$(compare -metric AE "$out/$2-picture.png" "$out/expected-$1.bmp" null: 2>&1)" = "0" ]
}

# Goes to -0.75+0.1i at half-width $1 by Go To from the keyboard and waits
# until the picture is shown.
go_to() {
  expect_view "$1"
  wait_active "$wid" Setscape
  open_menu "$pid" alt+v
  xdotool key g
  dialog="$(window_named "Go To")"
  [ -n "$dialog" ] || fail "no dialog titled Go To"
  wait_active "$dialog" "Go To"
  xdotool type --delay 20 -- "-0.75"
  xdotool key Tab
  xdotool type --delay 20 "0.1"
  xdotool key Tab
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "60"
  xdotool key Return
  wait_gone "Go To"
  poll 30 shows_view "$1" "$2" || fail "the view of half-width $1 is not shown"
}

# A key hides the tool tip; no menu or tip is shown afterwards.
hide_tip() {
  wait_active "$wid" Setscape
  xdotool key shift
  poll 30 not shows_popup "$pid" || fail "the tool tip stays"
}

go_to 4e-14 1-clean
shows_popup "$pid" && fail "a tool tip at 4e-14, which doubles draw"
go_to 4e-16 2-deep
poll 30 shows_popup "$pid" || fail "no tool tip at 4e-16"
import -window root "$out/2-tip.png"
echo "the hint is shown at 4e-16"
hide_tip

go_to 4e-17 3-deeper
shows_popup "$pid" && fail "the hint is shown a second time"
echo "the hint is not shown again"

wait_active "$wid" Setscape
xdotool key ctrl+r
poll 30 not shows_view 4e-17 4-restarted || fail "Start/Restart did not leave the view"
go_to 4e-16 5-after-restart
poll 30 shows_popup "$pid" || fail "no tool tip after Start/Restart"
echo "the hint is shown again after Start/Restart"
hide_tip

exit_by_file_menu "$wid"
echo "PASS"
