#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Setscape's modal windows under openbox (run through
# tests/support/xvfb-session.sh): Options, the About box and a message box
# are dialogs owned by the frame (WM_TRANSIENT_FOR) whose Motif hints offer
# neither minimise nor maximise and which the window manager does not let
# be maximised; minimising the frame, or the dialog, hides both, and
# activating the frame (as a task bar does) brings the dialog back, active.
#   modal-hints-x11.sh SETSCAPE OUT_DIR
set -u
app="$1" out="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/x-helpers.sh"
rm -rf "$out"
mkdir -p "$out"
export XDG_CONFIG_HOME="$out/config"
write_viewer_settings "$XDG_CONFIG_HOME" 60 200 >/dev/null

"$app" >"$out/setscape.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
wid="$(window_named Setscape)"
[ -n "$wid" ] || fail "no window titled Setscape"
wait_active "$wid" Setscape

map_state() { xwininfo -id "$1" | sed -n 's/.*Map State: //p'; }

# The dialog's hints: $1 window, $2 name.
check_hints() {
  local dlg="$1" name="$2" motif flags functions decorations
  motif="$(xprop -id "$dlg" _MOTIF_WM_HINTS)"
  # flags, functions, decorations, input mode, status
  read -r flags functions decorations _ < <(sed 's/.*= //; s/,//g' <<<"$motif")
  [ -n "$decorations" ] || fail "$name: no _MOTIF_WM_HINTS: $motif"
  (((functions & 0x18) == 0)) || fail "$name: functions allow minimise or maximise: $motif"
  (((decorations & 0x60) == 0)) || fail "$name: decorations ask for minimise or maximise: $motif"
  (((flags & 3) == 3)) || fail "$name: hints do not restrict functions and decorations: $motif"
  xprop -id "$dlg" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
    fail "$name: not a dialog: $(xprop -id "$dlg" _NET_WM_WINDOW_TYPE)"
  xprop -id "$dlg" WM_TRANSIENT_FOR | grep -qi "$(printf '0x%x' "$wid")" ||
    fail "$name: not owned by the frame: $(xprop -id "$dlg" WM_TRANSIENT_FOR)"
  if xprop -id "$dlg" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MAXIMIZE; then
    fail "$name: may be maximised: $(xprop -id "$dlg" _NET_WM_ALLOWED_ACTIONS)"
  fi
  echo "$name: $motif"
}

# Minimises $2 (the frame or the dialog $1), then activates the frame: the
# dialog must be hidden in between and shown and active after.
check_way_back() {
  local dlg="$1" target="$2" name="$3"
  xdotool windowminimize "$target"
  for _ in $(seq 300); do
    [ "$(map_state "$dlg")" = IsUnMapped ] && [ "$(map_state "$wid")" = IsUnMapped ] && break
    sleep 0.1
  done
  [ "$(map_state "$dlg")" = IsUnMapped ] || fail "$name: still shown after minimising"
  [ "$(map_state "$wid")" = IsUnMapped ] || fail "$name: the frame stayed up with its dialog hidden"
  xdotool windowactivate "$wid"
  for _ in $(seq 300); do
    [ "$(map_state "$dlg")" = IsViewable ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$dlg" ] &&
      return 0
    sleep 0.1
  done
  fail "$name: not back after activating the frame: $(map_state "$dlg"), active $(xdotool getactivewindow 2>/dev/null)"
}

# Waits for a new window named $1 other than the frame, shown and active.
wait_dialog() {
  local found=""
  for _ in $(seq 300); do
    for w in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
      [ "$w" != "$wid" ] && found="$w"
    done
    [ -n "$found" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$found" ] && framed "$found" && break
    sleep 0.1
  done
  [ -n "$found" ] || fail "no window named $1"
  echo "$found"
}

# name, window name, keys that open it (a menu's key, then the entry's, when
# there are two), keys that close it
run_case() {
  local name="$1" title="$2" open="$3" close="$4" dlg
  wait_active "$wid" Setscape
  if [[ "$open" == *" "* ]]; then
    open_menu "$pid" "${open%% *}"
    xdotool key ${open#* }
  else
    xdotool key $open
  fi
  dlg="$(wait_dialog "$title")"
  check_hints "$dlg" "$name"
  check_way_back "$dlg" "$wid" "$name, frame minimised"
  check_way_back "$dlg" "$dlg" "$name, dialog minimised"
  xdotool key $close
  for _ in $(seq 300); do
    [ "$(map_state "$dlg" 2>/dev/null)" = IsViewable ] || break
    sleep 0.1
  done
}

run_case Options '^Options$' ctrl+o Escape
run_case About '^About Setscape$' 'alt+h a' Escape
# A message box: Load Spot of a file too short to be a spot.
head -c 10 /dev/zero >"$out/short.spt"
wait_active "$wid" Setscape
xdotool key F8
open_dlg="$(wait_dialog '.')"
xdotool type --delay 20 "$out/short.spt"
xdotool key Return
box="$(wait_dialog '^Setscape$')"
[ "$box" != "$open_dlg" ] || fail "the file dialog is still active"
check_hints "$box" "message box"
check_way_back "$box" "$wid" "message box, frame minimised"
xdotool key Return
echo "PASS"
