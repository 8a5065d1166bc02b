#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Both programs at the desktop's scale, end to end under a private X server
# (run through tests/support/xvfb-session.sh). For each scale in the table
# below it starts the viewer, clicks, turns the wheel and types the navigation keys
# with real X input at device pixels of the picture, and checks that
#  - the picture is shown one picture pixel to one device pixel (found whole
#    in a screenshot after every step),
#  - the saved spot is, byte for byte, the one the same device pixels give at
#    ratio 1 (the first row), and bytes 0-23 what the engine's arithmetic
#    gives,
#  - a click one pixel outside the picture does nothing,
#  - the Options dialog is the ratio times its size at ratio 1, within a
#    device pixel of rounding on each side;
# then starts Lanscry (off the network) and checks its dialog the same way.
#   scale-xvfb.sh SETSCAPE SHOT_CHECK STEPS_POSITION LANSCRY OUT_DIR
set -u
app="$1" check="$2" position="$3" lanscry="$4" out="$5"
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-helpers.sh"
rm -rf "$out"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
size=256
write_viewer_settings "$XDG_CONFIG_HOME" 100 "$size" >/dev/null

# name, ratio, how the desktop sets it (an X resource or Qt's variables).
cases=(
  "ratio-1 1 none"
  "xft-dpi-192 2 xft:192"
  "scale-1.25 1.25 QT_SCALE_FACTOR=1.25"
  "scale-1.5 1.5 QT_SCALE_FACTOR=1.5"
  "scale-2 2 QT_SCALE_FACTOR=2"
  "screen-1.5 1.5 QT_SCREEN_SCALE_FACTORS=1.5"
)

# The steps, as device pixels of the picture: the first click draws the
# full view; then releases of each button and notches both ways, on the
# picture's first and last rows and columns too; then the keys.
h=$((size / 2)) q=$((size / 4)) last=$((size - 1))
click_steps=("1 150,200 L" "4 17,230 I" "3 $last,0 R" "2 0,$last M" "5 128,129 O" "1 $last,$last L")
key_steps=("plus L:$h,$h" "Left M:$((h - q)),$h" "Up M:$h,$((h - q))" "minus R:$h,$h"
  "Right M:$((h + q)),$h" "Down M:$h,$((h + q))" "KP_Add L:$h,$h")

# Waits for the picture after the steps $@ and prints its top left.
shot() { # name, steps...
  local name="$1"
  shift
  "$check" --window "$X" "$Y" "$W" "$H" --shot "$out/$case/$name.png" --timeout 30 "$@" ||
    fail "$case: $name: picture not shown whole at one pixel per device pixel"
}

# Saves the spot with F7 as $1.spt under the case's folder; checks bytes
# 0-23 against the steps $2... and the whole file against ratio 1's.
spot_is() {
  local name="$1" want got
  shift
  want="$("$position" "$@")"
  got="$(save_spot_head "$out/$case/$name")"
  [ "$got" = "$want" ] || fail "$case: $name: spot bytes 0-23 $got, expected $want ($*)"
  cmp "$out/$case/$name.spt" "$out/ratio-1/$name.spt" ||
    fail "$case: $name.spt differs from ratio 1's"
}

# The Options dialog's size in device pixels, as "W H".
options_size() {
  local dialog
  wait_active "$wid" Setscape
  xdotool key ctrl+o
  dialog="$(window_named Options)"
  [ -n "$dialog" ] || fail "$case: no Options dialog"
  wait_active "$dialog" Options
  read -r _ _ dw dh < <(window_geometry "$dialog")
  xdotool key Escape
  wait_gone Options
  echo "$dw $dh"
}

# Succeeds when $1 is within 2 device pixels of $2 times $3.
scaled_by() {
  awk -v got="$1" -v ratio="$2" -v base="$3" \
    'BEGIN { d = got - ratio * base; exit !(d >= -2 && d <= 2) }'
}

# Lanscry's dialog size in device pixels, as "W H"; the dialog is closed.
lanscry_size() {
  local dialog
  LANSCRY_DISCOVERY=off "$lanscry" >"$out/$case/lanscry.log" 2>&1 &
  pid=$!
  dialog="$(window_named Lanscry)"
  [ -n "$dialog" ] || fail "$case: no Lanscry window"
  wait_active "$dialog" Lanscry
  read -r _ _ dw dh < <(window_geometry "$dialog")
  xdotool key Escape
  poll 30 ended "$pid" || fail "$case: Lanscry still running after Escape"
  echo "$dw $dh"
}

for row in "${cases[@]}"; do
  read -r case ratio how <<<"$row"
  mkdir -p "$out/$case"
  app_log="$out/$case/setscape.log"
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
  xprop -root -remove RESOURCE_MANAGER 2>/dev/null
  case "$how" in
  none) ;;
  xft:*) xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	${how#xft:}" ;;
  *) export "${how?}" ;;
  esac
  start_viewer
  read -r X Y W H < <(window_geometry "$wid")
  read -r px py < <(shot 0-black --black) || exit 1
  echo "$case: window ${W}x$H, picture at $px,$py"

  steps=()
  xdotool mousemove $((px + 37)) $((py + 251)) click 1
  shot 1-full-view >/dev/null || exit 1
  for step in "${click_steps[@]}"; do
    read -r button at as <<<"$step"
    xdotool mousemove $((px + ${at%,*})) $((py + ${at#*,})) click "$button"
    steps+=("$as:$at")
    shot "2-${#steps[@]}" "${steps[@]}" >/dev/null || exit 1
  done
  # One device pixel left of and below the picture: on the edge, no click.
  xdotool mousemove $((px - 1)) $((py + 10)) click 1
  xdotool mousemove $((px + 10)) $((py + size)) click 1
  spot_is clicks "${steps[@]}"

  for step in "${key_steps[@]}"; do
    read -r key as <<<"$step"
    wait_active "$wid" Setscape
    xdotool key "$key"
    steps+=("$as")
    shot "3-${#steps[@]}" "${steps[@]}" >/dev/null || exit 1
  done
  spot_is keys "${steps[@]}"

  read -r ow oh < <(options_size)
  echo "$case: Options ${ow}x$oh"
  if [ "$case" = ratio-1 ]; then
    base_w=$ow base_h=$oh
  else
    scaled_by "$ow" "$ratio" "$base_w" && scaled_by "$oh" "$ratio" "$base_h" ||
      fail "$case: Options is ${ow}x$oh, not $ratio times ${base_w}x$base_h"
  fi
  exit_by_file_menu "$wid"

  read -r lw lh < <(lanscry_size)
  echo "$case: Lanscry ${lw}x$lh"
  if [ "$case" = ratio-1 ]; then
    lanscry_w=$lw lanscry_h=$lh
  else
    scaled_by "$lw" "$ratio" "$lanscry_w" && scaled_by "$lh" "$ratio" "$lanscry_h" ||
      fail "$case: Lanscry is ${lw}x$lh, not $ratio times ${lanscry_w}x$lanscry_h"
  fi
done
xprop -root -remove RESOURCE_MANAGER
echo "PASS"
