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

# Waits (up to 20 s) for a visible window whose title is exactly $1 and prints its id.
window_named() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}

# Waits until window $1 (described by $2) has the input focus: keys typed
# before would go to another window. The window manager focuses a new window
# when it gets round to it, which takes seconds on a loaded machine.
wait_active() {
  for _ in $(seq 200); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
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
  sleep 0.3
}

# Types the name $2 into the file dialog titled $1, which has the keyboard
# focus in its file name field, presses Enter and waits until the dialog has
# gone. With a third argument $3, screenshots $out/$3.png with the name typed
# and $out/$3-still-open.png when the dialog stays.
type_into_dialog() {
  local title="$1" name="$2" shotname="${3:-}" dialog
  dialog="$(window_named "$title")"
  [ -n "$dialog" ] || fail "no dialog titled $title"
  wait_active "$dialog" "$title"
  sleep 0.3
  xdotool type --delay 20 "$name"
  sleep 0.3
  [ -n "$shotname" ] && import -window root "$out/$shotname.png"
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  [ -n "$shotname" ] && import -window root "$out/$shotname-still-open.png"
  fail "dialog $title still open"
}

# Waits until file $1 exists and is not empty: the handler writes it after
# its dialog has gone.
wait_file() {
  for _ in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  import -window root "$out/no-file-$(basename "$1").png"
  fail "$1 was not written"
}

# Ends the viewer (window $1, process $pid) by File > Exit from the keyboard
# and checks that it quits at once, with no question, and exits with 0.
exit_by_file_menu() {
  wait_active "$1" Setscape
  xdotool key alt+f
  sleep 0.3
  xdotool key x
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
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
