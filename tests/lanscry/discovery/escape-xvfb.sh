#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# escape-xvfb.sh LANSCRY BOUND_MS
#
# Run through tests/support/xvfb-session.sh, in a namespace of
# discovery-netns.sh. Starts LANSCRY with discovery on (its first round
# starts as the dialog opens), presses Escape as soon as the dialog has the
# input focus, and checks that the window is gone and the process has ended
# within BOUND_MS of the key, with exit status 0. Prints how long it took.
set -u
lanscry="${1:?usage: $0 LANSCRY BOUND_MS}"
bound="${2:?usage: $0 LANSCRY BOUND_MS}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../../support/x-helpers.sh
. "$here/../../support/x-helpers.sh"

work="$(mktemp -d)"
app_log="$work/lanscry.log"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

# Ended: gone, or a zombie not yet reaped by this shell.
ended() {
    local state
    state="$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)"
    [[ -z "$state" || "$state" == Z ]]
}

# Discovery on (the tests turn it off for Lanscry); settings and the
# keyring's bus of its own: nothing of the machine's.
env -u LANSCRY_DISCOVERY HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus" \
    "$lanscry" >"$app_log" 2>&1 &
pid=$!
main="$(window_named Lanscry)"
[ -n "$main" ] || fail "no Lanscry window"
wait_active "$main" Lanscry
start=$(date +%s%N)
xdotool key Escape
# Generous: today's bound is BOUND_MS, but the figure is printed either way.
for _ in $(seq 3000); do
    ended && break
    sleep 0.01
done
elapsed=$((($(date +%s%N) - start) / 1000000))
ended || fail "Lanscry still runs $elapsed ms after Escape"
wait "$pid"
status=$?
pid=""
echo "Escape in a round: the process ended after $elapsed ms (bound $bound ms), exit $status"
xdotool search --onlyvisible --name '^Lanscry$' >/dev/null 2>&1 && fail "the window is still shown"
((elapsed <= bound)) || fail "the process ended $elapsed ms after Escape (bound $bound ms)"
[[ $status == 0 ]] || fail "exit status $status"
exit 0
