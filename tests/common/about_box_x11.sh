#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The About box on a real X server with real input: the link opens on a
# click, a failed open leaves the address on the clipboard, the link is drawn
# blue, and Escape and OK close the box with their results.
#   about_box_x11.sh PROBE SHOT_DIR   (run inside tests/support/xvfb-session.sh)
set -u
probe="$1"
shots="$2"
mkdir -p "$shots"
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
fail() { echo "FAIL: $*" >&2; [ -f "$log" ] && sed 's/^/  probe: /' "$log" >&2; exit 1; }

# wait_for PATTERN: waits up to 10 s for a line of the probe's output.
wait_for() {
  for _ in $(seq 200); do
    grep -q "$1" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -q "$1" "$log"
}
field() { grep "^$1 " "$log" | head -n1 | cut -d' ' -f"$2"; }

# run PROGRAM OPENS CLOSE_KEY: one showing of the box.
run() {
  local program="$1" opens="$2" close="$3"
  log="$shots/$program.log"
  QM_PROBE_OPENS="$opens" "$probe" "$program" >"$log" 2>"$shots/$program.err" &
  pid=$!
  wait_for '^ready' || fail "$program: the About box did not become active"
  # The window manager names the active window a little after Qt has
  # activated it; under load the old one can still be named (or be gone).
  local title=""
  for _ in $(seq 600); do
    title="$(xdotool getactivewindow getwindowname 2>/dev/null)"
    [ "$title" = "About $program" ] && break
    sleep 0.05
  done
  [ "$title" = "About $program" ] || fail "$program: active window is '$title'"

  local lx ly lw lh
  lx=$(field link 2); ly=$(field link 3); lw=$(field link 4); lh=$(field link 5)
  import -window root "$shots/$program.png"
  # Blue link pixels: red and green low, blue high.
  local blue
  blue=$(convert "$shots/$program.png" -crop "${lw}x${lh}+${lx}+${ly}" -depth 8 txt:- |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '$1 < 90 && $2 < 90 && $3 > 160 { n++ } END { print n + 0 }')
  [ "$blue" -gt 30 ] || fail "$program: only $blue blue pixels in the link"

  xdotool mousemove $((lx + 5)) $((ly + lh / 2)) click 1
  wait_for '^open ' || fail "$program: the click did not open the link"
  [ "$(field open 2)" = "https://www.quillmoor.example/" ] || fail "$program: opened $(field open 2)"
  if [ "$opens" = 0 ]; then
    wait_for '^clipboard ' || fail "$program: no clipboard report"
    [ "$(field clipboard 2)" = "https://www.quillmoor.example/" ] ||
      fail "$program: clipboard holds '$(field clipboard 2)'"
  fi

  local expected
  if [ "$close" = ok ]; then
    xdotool mousemove $(($(field ok 2) + $(field ok 4) / 2)) $(($(field ok 3) + $(field ok 5) / 2)) click 1
    expected=1
  else
    xdotool key Escape
    expected=2
  fi
  wait_for '^result ' || fail "$program: the box did not close"
  [ "$(field result 2)" = "$expected" ] || fail "$program: result $(field result 2), not $expected"
  wait "$pid" || fail "$program: probe exited with $?"
  echo "$program: box $(field box 4)x$(field box 5), $blue blue link pixels, result $expected"
}

run Setscape 1 escape
run Lanscry 0 ok
