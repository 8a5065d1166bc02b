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
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-start.sh"
tmp="" xvfb_pid="" wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$tmp" ] && rm -rf "$tmp"
}
trap cleanup EXIT
start_xvfb 1920x1280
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
