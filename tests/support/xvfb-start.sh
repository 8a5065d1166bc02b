# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the session scripts. start_xvfb WxH starts a private Xvfb of
# that size: makes the folder $tmp, sets xvfb_pid and exports DISPLAY, or
# says why and exits 1. The caller's EXIT trap ends $xvfb_pid (when set)
# and removes $tmp (when set).
start_xvfb() {
  tmp="$(mktemp -d)"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$tmp/display" \
    2>"$tmp/xvfb.log" &
  xvfb_pid=$!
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
}
