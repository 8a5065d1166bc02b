#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# View > Coloring chosen from the keyboard with real X input. Each choice must
# show the picture setscape-render draws in that mode (whose pixels
# render_coloring_tests checks against the documented rules), store the
# Coloring key and leave the six keys as they were; Save (Ctrl+S) must write
# that picture; a new start must show the stored mode.
#   coloring-xvfb.sh SETSCAPE SETSCAPE_RENDER OUT_DIR
set -u
app="$1" render="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
conf="$(write_viewer_settings "$XDG_CONFIG_HOME" 300 400)"
six="$(cat "$conf")"

for mode in linear smooth fire; do
  "$render" --quiet --size 400 --bits 24 --coloring "$mode" "$out/$mode.bmp" ||
    fail "setscape-render --coloring $mode"
done
cmp -s "$out/linear.bmp" "$out/smooth.bmp" && fail "linear and smooth pictures are the same"

# Succeeds when the screen shows the picture $1 at $px,$py.
shows() {
  import -window root "$out/shot.png" &&
    convert "$out/shot.png" -crop "400x400+$px+$py" +repage "$out/picture.png" &&
    [ "$(compare -metric AE "$out/picture.png" "$1" null: 2>&1)" = "0" ]
}

# Succeeds when process $1 shows at least two popups: a menu and its submenu.
shows_submenu() {
  local w n=0
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && n=$((n + 1))
  done
  [ "$n" -ge 2 ]
}

# View > Coloring > the item of mnemonic $1, from the keyboard.
choose_coloring() {
  wait_active "$wid" Setscape
  open_menu "$pid" alt+v
  xdotool key l
  poll 30 shows_submenu "$pid" || fail "View > Coloring did not open"
  xdotool key "$1"
  wait_menu_closed "$pid"
}

# The six keys of the settings file are those written at the start, in any order.
six_unchanged() {
  diff <(grep -v '^Coloring=' "$conf" | sort) <(sort <<<"$six") >/dev/null
}

start_viewer
read -r X Y _ H < <(window_geometry "$wid")
# The picture sits inside the 2-pixel sunken edge at the window's bottom.
px=$((X + 2)) py=$((Y + H - 402))

xdotool key F5
poll 60 shows "$out/linear.bmp" || fail "the first picture is not the Linear one"
echo "Linear is shown at $px,$py"

choose_coloring s
poll 60 shows "$out/smooth.bmp" || fail "View > Coloring > Smooth did not draw the Smooth picture"
grep -qx 'Coloring=smooth' "$conf" || fail "Coloring=smooth not stored: $(cat "$conf")"
six_unchanged || fail "the six keys changed: $(cat "$conf")"
echo "Smooth is shown and stored"

wait_active "$wid" Setscape
xdotool key ctrl+s
type_into_dialog "Save As" "$out/saved" save-dialog
wait_file "$out/saved.bmp"
cmp "$out/saved.bmp" "$out/smooth.bmp" || fail "the saved BMP is not the Smooth picture"
echo "Ctrl+S wrote the Smooth picture"

exit_by_file_menu "$wid"

# A new start reads the stored mode.
start_viewer
xdotool key F5
poll 60 shows "$out/smooth.bmp" || fail "after a new start the Smooth picture is not shown"
echo "the stored Smooth is read at start"

choose_coloring f
poll 60 shows "$out/fire.bmp" || fail "View > Coloring > Fire did not draw the Fire picture"
grep -qx 'Coloring=fire' "$conf" || fail "Coloring=fire not stored"
six_unchanged || fail "the six keys changed: $(cat "$conf")"

choose_coloring l
poll 60 shows "$out/linear.bmp" || fail "View > Coloring > Linear did not draw the Linear picture"
grep -qx 'Coloring=linear' "$conf" || fail "Coloring=linear not stored"
echo "Fire and Linear again"

exit_by_file_menu "$wid"
echo "PASS"
