# SPDX-License-Identifier: GPL-3.0-or-later
# Shell functions for the end-to-end tests that drive a program with real X
# input (source it from a script run through xvfb-session.sh).
# The sourcing script may set `pid` (the program under test, killed on
# failure) and `app_log` (its output, shown on failure); it sets `app` (the
# viewer) and `app_log` before it calls start_viewer, and `out` (the folder
# for screenshots) before it calls type_into_dialog or wait_file.

# Reports a failure, stops the program under test and ends the script.
fail() {
  echo "FAIL: $*" >&2
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  [ -n "${app_log:-}" ] && [ -s "$app_log" ] && sed 's/^/  program: /' "$app_log" >&2
  exit 1
}

# Runs COMMAND [ARGS...] every 0.1 s until it succeeds, for up to $1
# seconds; returns 1 when it never did.
poll() {
  local bound="$1" end
  shift
  end=$((SECONDS + bound))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# Succeeds when COMMAND [ARGS...] fails: `poll 30 not window_shown Open`.
not() {
  ! "$@"
}

# Succeeds when process $1 has ended.
ended() {
  ! kill -0 "$1" 2>/dev/null
}

# Waits (up to 30 s) for a visible window whose title is exactly $1 and prints its id.
window_named() {
  timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}

# Succeeds when a visible window's title is exactly $1.
window_shown() {
  xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1
}

# Waits (up to 30 s) until no visible window's title is exactly $1.
wait_gone() {
  poll 30 not window_shown "$1" || fail "window $1 still shown"
}

# Succeeds when window $1 is framed by the window manager (it has set the
# frame's extents): its place on the screen is final.
framed() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}

# Succeeds when process $1 shows a popup (a menu): a visible window of its
# own that the window manager does not frame (override-redirect).
shows_popup() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' && return 0
  done
  return 1
}

# Presses the keys $2... that open a menu of process $1 (the menu bar's
# Alt+letter, say) and waits until the menu is shown.
open_menu() {
  local owner="$1"
  shift
  xdotool key "$@"
  poll 30 shows_popup "$owner" || fail "no menu shown after $*"
}

# Waits until process $1 shows no popup any more.
wait_menu_closed() {
  poll 30 not shows_popup "$1" || fail "a menu is still shown"
}

# Waits until window $1 (described by $2) has the input focus: keys typed
# before would go to another window. The window manager focuses a new window
# when it gets round to it, which takes seconds on a loaded machine.
wait_active() {
  for _ in $(seq 300); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && framed "$1" && return 0
    sleep 0.1
  done
  fail "window $1 ($2) never became active; active: $(xdotool getactivewindow getwindowname 2>&1)"
}

# Prints "X Y W H" of window $1 on the screen.
window_geometry() {
  local info
  info="$(xwininfo -id "$1")"
  echo "$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")" \
    "$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")" \
    "$(awk '/Width:/ {print $2}' <<<"$info")" \
    "$(awk '/Height:/ {print $2}' <<<"$info")"
}

# Starts the viewer $app with its output in $app_log, sets `pid` and `wid`
# (its main window) and waits until that window has the input focus.
start_viewer() {
  "$app" >"$app_log" 2>&1 &
  pid=$!
  wid="$(window_named Setscape)"
  [ -n "$wid" ] || fail "no window titled Setscape"
  wait_active "$wid" Setscape
}

# Types the name $2 into the file dialog titled $1, which has the keyboard
# focus in its file name field, presses Enter and waits until the dialog has
# gone. The keys reach the dialog in the order they are made, after the
# focus it has been given. With a third argument $3, screenshots $out/$3.png with the name typed
# and $out/$3-still-open.png when the dialog stays.
type_into_dialog() {
  local title="$1" name="$2" shotname="${3:-}" dialog
  dialog="$(window_named "$title")"
  [ -n "$dialog" ] || fail "no dialog titled $title"
  wait_active "$dialog" "$title"
  xdotool type --delay 20 "$name"
  [ -n "$shotname" ] && import -window root "$out/$shotname.png"
  xdotool key Return
  poll 30 not window_shown "$title" && return 0
  [ -n "$shotname" ] && import -window root "$out/$shotname-still-open.png"
  fail "dialog $title still open"
}

# Waits until file $1 exists and is not empty: the handler writes it after
# its dialog has gone.
wait_file() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  import -window root "$out/no-file-$(basename "$1").png"
  fail "$1 was not written"
}

# Saves the viewer's spot with F7 as PATH.spt, its window $wid made active
# first, and prints the file's bytes 0-23 in hex (the position's three
# doubles).
save_spot_head() { # PATH without .spt
  wait_active "$wid" Setscape
  xdotool key F7
  type_into_dialog "Save As" "$1"
  wait_file "$1.spt"
  head -c 24 "$1.spt" | od -An -tx1 -v | tr -d ' \n'
}

# Ends the viewer (window $1, process $pid) by File > Exit from the keyboard
# and checks that it quits at once, with no question, and exits with 0.
exit_by_file_menu() {
  wait_active "$1" Setscape
  open_menu "$pid" alt+f
  xdotool key x
  poll 30 ended "$pid"
  kill -0 "$pid" 2>/dev/null && fail "still running after File > Exit"
  wait "$pid" || fail "exit status $?"
}

# Writes the viewer's settings file under the XDG_CONFIG_HOME $1 and prints
# its path: asymmetric colours with their high bytes set (a red/blue swap or
# a lost high byte shows), 24-bit pictures, zoom rate 3, Max Iterations $2,
# Window Size $3.
write_viewer_settings() {
  local conf="$1/Quillmoor/Setscape.conf"
  mkdir -p "$1/Quillmoor"
  cat >"$conf" <<CONF
[General]
In%20Color=$((0x7F123456))
Out%20Color=$((0x80ABCDEF))
Force%2024-bit=1
Zoom%20Rate=3
Max%20Iterations=$2
Window%20Size=$3
CONF
  echo "$conf"
}
