#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End to end under a private X server (run through tests/support/xvfb-session.sh):
# the viewer's file commands with Qt's file dialogs, typed into with real X
# input. Load Spot (F8) must show the spot's picture, the one setscape-render
# draws from the same file; Save (Ctrl+S) must write that picture's BMP byte
# for byte; Save Spot (F7) must write the spot's 40 bytes back.
#   filecmds-xvfb.sh SETSCAPE SETSCAPE_RENDER OUT_DIR
set -u
app="$1" render="$2" out="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-helpers.sh"
app_log="$out/setscape.log"
rm -rf "$out"
mkdir -p "$out/my spots"
export XDG_CONFIG_HOME="$out/config"
conf="$(write_viewer_settings "$XDG_CONFIG_HOME" 60 400)"

# Scale 0.0625, centre (-0.75, 0.125), In Color 0x01A0B0C0, Out Color
# 0xFE1F8F3F, Max Iterations 150, zero padding: 40 little-endian bytes.
spot="$out/my spots/seahorse.spt"
printf '\x00\x00\x00\x00\x00\x00\xb0\x3f''\x00\x00\x00\x00\x00\x00\xe8\xbf''\x00\x00\x00\x00\x00\x00\xc0\x3f''\xc0\xb0\xa0\x01''\x3f\x8f\x1f\xfe''\x96\x00\x00\x00''\x00\x00\x00\x00' >"$spot"
[ "$(stat -c %s "$spot")" -eq 40 ] || { echo "FAIL: spot file is not 40 bytes" >&2; exit 1; }
"$render" --size 400 --bits 24 "$spot" "$out/expected.bmp" || { echo "FAIL: setscape-render" >&2; exit 1; }


start_viewer
read -r X Y _ H < <(window_geometry "$wid")
# The picture sits inside the 2-pixel sunken edge at the window's bottom.
px=$((X + 2)) py=$((Y + H - 402))

# Load Spot before any picture, the name typed without its suffix.
xdotool key F8
type_into_dialog Open "$out/my spots/seahorse" 1-open-dialog

shown=""
for _ in $(seq 100); do
  import -window root "$out/2-loaded.png"
  convert "$out/2-loaded.png" -crop "400x400+$px+$py" +repage "$out/2-picture.png"
  diff="$(compare -metric AE "$out/2-picture.png" "$out/expected.bmp" null: 2>&1)"
  if [ "$diff" = "0" ]; then
    shown=yes
    break
  fi
  sleep 0.2
done
[ -n "$shown" ] || fail "the spot's picture is not shown ($diff pixels differ)"
echo "the spot's picture is shown at $px,$py"

wait_active "$wid" Setscape

# Save as BMP through the dialog: the same picture, byte for byte.
xdotool key ctrl+s
type_into_dialog "Save As" "$out/my spots/seahorse" 3-save-dialog
wait_file "$out/my spots/seahorse.bmp"
cmp "$out/my spots/seahorse.bmp" "$out/expected.bmp" || fail "saved BMP differs from setscape-render's"
echo "Ctrl+S wrote the picture"

# Save Spot: the same 40 bytes.
wait_active "$wid" Setscape
xdotool key F7
type_into_dialog "Save As" "$out/my spots/again" 4-save-spot-dialog
wait_file "$out/my spots/again.spt"
cmp "$out/my spots/again.spt" "$spot" || fail "saved spot differs from the loaded one"
echo "F7 wrote the spot"

# The settings file is untouched by all of it.
grep -q "^Max%20Iterations=60$" "$conf" || fail "settings changed"

exit_by_file_menu "$wid"
echo "PASS"
