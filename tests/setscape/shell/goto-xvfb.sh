#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# Go To opened from the keyboard (Alt+V, G) and a view typed into it with real
# X keys must show the picture setscape-render draws from the same position
# text; Copy Position (Alt+V, T) and a paste into Go To must bring the view
# back after Start/Restart; Save Spot then writes the view's 40 bytes; the
# settings file is never written.
#   goto-xvfb.sh SETSCAPE SETSCAPE_RENDER OUT_DIR
set -u
app="$1" render="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
conf="$(write_viewer_settings "$XDG_CONFIG_HOME" 60 400)"
cp "$conf" "$out/settings-before"

# The view typed below, with the stored colours, as a position text.
text="setscape-position=1
center-re=-0.75
center-im=0.125
half-width=0.0625
iterations=150
in-color=#7F563412
out-color=#80EFCDAB"
"$render" --size 400 --bits 24 --view "$text" "$out/expected.bmp" ||
  { echo "FAIL: setscape-render" >&2; exit 1; }

start_viewer
read -r X Y _ H < <(window_geometry "$wid")
# The picture sits inside the 2-pixel sunken edge at the window's bottom.
px=$((X + 2)) py=$((Y + H - 402))

# Succeeds when the window shows the expected picture.
shows_expected() {
  import -window root "$out/$1.png"
  convert "$out/$1.png" -crop "400x400+$px+$py" +repage "$out/$1-picture.png"
  [ "$(compare -metric AE "$out/$1-picture.png" "$out/expected.bmp" null: 2>&1)" = "0" ]
}

# Opens Go To from the keyboard and waits until it has the focus.
open_goto() {
  wait_active "$wid" Setscape
  open_menu "$pid" alt+v
  xdotool key g
  dialog="$(window_named "Go To")"
  [ -n "$dialog" ] || fail "no dialog titled Go To"
  wait_active "$dialog" "Go To"
}

# The first field has the focus with its text selected; Tab selects the next.
open_goto
xdotool type --delay 20 -- "-0.75"
xdotool key Tab
xdotool type --delay 20 "0.125"
xdotool key Tab
xdotool type --delay 20 "0.0625"
xdotool key Tab
xdotool type --delay 20 "150"
import -window root "$out/1-typed.png"
xdotool key Return
wait_gone "Go To"
poll 30 shows_expected 2-gone-to || fail "the typed view is not shown"
echo "the typed view is shown"

# Copy Position, away to the full view, and back by pasting into Go To.
wait_active "$wid" Setscape
open_menu "$pid" alt+v
xdotool key t
wait_menu_closed "$pid"
wait_active "$wid" Setscape
xdotool key ctrl+r
poll 30 not shows_expected 3-restarted || fail "Start/Restart did not leave the view"
open_goto
xdotool key ctrl+v
import -window root "$out/4-pasted.png"
xdotool key Return
wait_gone "Go To"
poll 30 shows_expected 5-pasted-back || fail "the copied position is not shown again"
echo "the copied position is shown again"

# Save Spot: the view's 40 bytes.
printf '\x00\x00\x00\x00\x00\x00\xb0\x3f''\x00\x00\x00\x00\x00\x00\xe8\xbf''\x00\x00\x00\x00\x00\x00\xc0\x3f''\x56\x34\x12\x7f''\xef\xcd\xab\x80''\x96\x00\x00\x00''\x00\x00\x00\x00' >"$out/expected.spt"
wait_active "$wid" Setscape
xdotool key F7
type_into_dialog "Save As" "$out/view" 6-save-spot-dialog
wait_file "$out/view.spt"
cmp "$out/view.spt" "$out/expected.spt" || fail "the saved spot differs from the typed view"
echo "F7 wrote the view's spot"

cmp "$conf" "$out/settings-before" || fail "the settings file was written"

exit_by_file_menu "$wid"
echo "PASS"
