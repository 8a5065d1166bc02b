#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# View > Deep Zoom chosen from the keyboard, Go To to the boundary point i,
# then left releases at the middle pixel at Zoom Rate 50 down to a half-width
# below 1e-100 and right releases back up; a text spot saved at the bottom
# holds the exact centre, and loading it after the way back shows the
# picture of the bottom again, pixel for pixel.
# setscape-render --deep draws the same picture from that text spot.
#   deep-xvfb.sh SETSCAPE SETSCAPE_RENDER OUT_DIR
set -u
app="$1" render="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
conf="$(write_viewer_settings "$XDG_CONFIG_HOME" 2000 200)"
# Zoom Rate 50 keeps the clicks few; Rainbow's palette shows the filaments
# at every depth.
sed -i 's/^Zoom%20Rate=3$/Zoom%20Rate=50/' "$conf"
echo "Coloring=rainbow" >>"$conf"
grep -q '^Zoom%20Rate=50$' "$conf" || fail "the settings file has no Zoom Rate 50"

start_viewer
read -r X Y _ H < <(window_geometry "$wid")
px=$((X + 2)) py=$((Y + H - 202))
mid_x=$((px + 100)) mid_y=$((py + 100))

# Screenshots the picture as $out/$1-picture.png.
shot() {
  import -window root -crop "200x200+$px+$py" +repage "$out/$1-picture.png"
}
# Succeeds when the picture differs from $out/$1-picture.png.
changed_from() {
  shot now
  [ "$(compare -metric AE "$out/now-picture.png" "$out/$1-picture.png" null: 2>&1)" != "0" ]
}
# Succeeds when the picture is $out/$1-picture.png.
same_as() {
  shot now
  [ "$(compare -metric AE "$out/now-picture.png" "$out/$1-picture.png" null: 2>&1)" = "0" ]
}
# A release of button $1 at the middle pixel, then a wait for its picture.
click_middle() {
  shot before
  xdotool mousemove "$mid_x" "$mid_y" click "$1"
  poll 60 changed_from before || fail "no new picture after release $2 of button $1"
}
# Saves a text spot as $1.spx with F7.
save_text_spot() {
  wait_active "$wid" Setscape
  xdotool key F7
  type_into_dialog "Save As" "$1.spx"
  wait_file "$1.spx"
}
# The value of key $2 in text spot $1.
spot_value() {
  sed -n "s/^$2=//p" "$1"
}

wait_active "$wid" Setscape
open_menu "$pid" alt+v
xdotool key d
wait_menu_closed "$pid"
poll 30 grep -q '^Deep%20Zoom=1$' "$conf" || fail "Deep Zoom was not stored"

wait_active "$wid" Setscape
open_menu "$pid" alt+v
xdotool key g
dialog="$(window_named "Go To")"
[ -n "$dialog" ] || fail "no dialog titled Go To"
wait_active "$dialog" "Go To"
xdotool type --delay 20 "0"
xdotool key Tab
xdotool type --delay 20 "1"
xdotool key Tab
xdotool type --delay 20 "2"
xdotool key Return
wait_gone "Go To"
poll 60 changed_from now || true
wait_active "$wid" Setscape

# 2 / 50^59 is about 3.5e-100.
for i in $(seq 60); do
  click_middle 1 "$i"
done
save_text_spot "$out/bottom"
hw="$(spot_value "$out/bottom.spx" half-width)"
awk -v h="$hw" 'BEGIN { split(h, p, "e"); exit !(p[2] + 0 <= -101) }' ||
  fail "the half-width at the bottom is $hw"
[ "$(spot_value "$out/bottom.spx" center-re)" = "0" ] || fail "the centre moved: $(cat "$out/bottom.spx")"
[ "$(spot_value "$out/bottom.spx" center-im)" = "1" ] || fail "the centre moved: $(cat "$out/bottom.spx")"
echo "down to half-width $hw at the centre i"
shot bottom
"$render" --deep --size 200 --quiet "$out/bottom.spx" "$out/rendered.bmp" ||
  fail "setscape-render --deep"
[ "$(compare -metric AE "$out/rendered.bmp" "$out/bottom-picture.png" null: 2>&1)" = "0" ] ||
  fail "setscape-render --deep draws another picture of the text spot"
echo "setscape-render --deep draws the same picture"

for i in $(seq 60); do
  click_middle 3 "$i"
done
save_text_spot "$out/top"
echo "back up to half-width $(spot_value "$out/top.spx" half-width)"
awk -v h="$(spot_value "$out/top.spx" half-width)" 'BEGIN { exit !(h > 1.99 && h < 2.01) }' ||
  fail "the way back ends at half-width $(spot_value "$out/top.spx" half-width)"

wait_active "$wid" Setscape
xdotool key F8
type_into_dialog "Open" "$out/bottom.spx"
poll 60 same_as bottom || fail "the reloaded text spot does not show the picture of the bottom"
echo "the reloaded text spot shows the same picture"

exit_by_file_menu "$wid"
echo "PASS"
