#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as a client of a private weston compositor, then stops it.
# weston runs with its X11 backend inside a private Xvfb (its headless
# backend has no input devices), so xdotool on $DISPLAY moves weston's
# pointer and presses its buttons; --debug lets weston-screenshooter take
# pictures of the output.
#   weston-session.sh [--scale=N] COMMAND [ARGS...]
# The command gets WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=wayland,
# DISPLAY (the Xvfb, for xdotool only), QM_WESTON_WIDTH, QM_WESTON_HEIGHT
# and QM_WESTON_SCALE (the output's size in X pixels and its scale; X pixel
# (x, y) is output point (x / scale, y / scale)).
# Exit status: the command's; 77 when Xvfb, weston or xdotool is missing or
# Qt's Wayland platform plugin is not installed.
set -u
scale=1
case "${1:-}" in
  --scale=*) scale="${1#--scale=}"; shift ;;
esac
width=1280
height=800
for tool in Xvfb weston weston-screenshooter xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
if ! ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1; then
  echo "SKIP: Qt's Wayland platform (qt6-wayland) is not installed" >&2
  exit 77
fi
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-start.sh"
tmp="" xvfb_pid="" weston_pid=""
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$tmp" ] && rm -rf "$tmp"
}
trap cleanup EXIT
start_xvfb "${width}x${height}"
mkdir -m 0700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime"
socket="qm-weston-$$"
# No panel, no screen lock, a plain background the pictures can be read on.
cat >"$tmp/weston.ini" <<INI
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff203040
locking=false
INI
# weston's X window fills the X screen, at (0, 0) as no window manager runs:
# its size is the output's in points times the scale.
weston --backend=x11-backend.so --use-pixman --socket="$socket" --debug \
  --config="$tmp/weston.ini" --width=$((width / scale)) --height=$((height / scale)) \
  --scale="$scale" \
  >"$tmp/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 300); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
  echo "weston did not start:" >&2
  cat "$tmp/weston.log" >&2
  exit 1
fi
# weston's X11 backend moves its pointer by the X pointer's relative motion,
# clamped to the output: a move to the X screen's corner puts both pointers
# at (0, 0), and from then on they stay together.
xdotool mousemove 0 0
export WAYLAND_DISPLAY="$socket"
export QT_QPA_PLATFORM=wayland
export QM_WESTON_WIDTH="$width" QM_WESTON_HEIGHT="$height" QM_WESTON_SCALE="$scale"
"$@"
