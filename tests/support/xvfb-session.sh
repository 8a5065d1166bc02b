#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a private Xvfb display (1920x1280x24) with openbox as the
# window manager, then stops both. The display number is chosen by Xvfb, so
# several sessions can run at once.
#   xvfb-session.sh COMMAND [ARGS...]
# Exit status: the command's; 77 when Xvfb or openbox is missing.
set -u
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "SKIP: Xvfb or openbox is not installed" >&2
  exit 77
fi
tmp="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp -noreset 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
for _ in $(seq 300); do
  [ -s "$tmp/display" ] && break
  sleep 0.1
done
if [ ! -s "$tmp/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$tmp/display")"
unset QT_QPA_PLATFORM
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# Wait until the window manager owns the screen: without it no window is
# focused or framed, and a loaded machine can take seconds to start it.
wm_up=""
for _ in $(seq 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_up=yes
    break
  fi
  sleep 0.1
done
if [ -z "$wm_up" ]; then
  echo "openbox did not take the screen within 30 s" >&2
  exit 1
fi
"$@"
