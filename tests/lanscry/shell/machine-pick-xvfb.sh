#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# machine-pick-xvfb.sh PROGRAM [STARTS]
#
# Runs PROGRAM (lanscry_machine_pick_xvfb) STARTS times (5), each a fresh
# start of the dialog on the X display that xvfb-session.sh made, and adds
# up the picks it reports ("picks: Return R/N, click C/M"). Passes when
# every run passes and every pick, by Return and by click, picked the
# machine aimed at; stops after the first run that fails, which waits out
# the bound of each pick that did not happen. Exit status 77 (skip) without
# an X display or xdotool.
set -u
program="$1"
starts="${2:-5}"
if [[ -z "${DISPLAY:-}" ]] || ! command -v xdotool >/dev/null; then
    echo "SKIP: needs an X display and xdotool (run under tests/support/xvfb-session.sh)" >&2
    exit 77
fi
status=0
ran=0
byReturn=0 returnTries=0 byClick=0 clickTries=0
for start in $(seq "$starts"); do
    ran=$start
    out="$("$program" 2>&1)"
    code=$?
    line="$(grep -o 'picks: Return [0-9]*/[0-9]*, click [0-9]*/[0-9]*' <<<"$out")"
    echo "start $start: ${line:-no picks reported} (exit $code)"
    if [[ $code != 0 || -z "$line" ]]; then
        grep -E 'FAIL|QWARN|Loc:' <<<"$out" | sed 's/^/  /'
        status=1
    fi
    if [[ "$line" =~ Return\ ([0-9]+)/([0-9]+),\ click\ ([0-9]+)/([0-9]+) ]]; then
        byReturn=$((byReturn + BASH_REMATCH[1]))
        returnTries=$((returnTries + BASH_REMATCH[2]))
        byClick=$((byClick + BASH_REMATCH[3]))
        clickTries=$((clickTries + BASH_REMATCH[4]))
    fi
    [[ $status == 0 ]] || break
done
echo "over $ran of $starts starts: Return picked $byReturn of $returnTries," \
    "click $byClick of $clickTries"
if ((byReturn != returnTries || byClick != clickTries || returnTries != 4 * starts ||
    clickTries != 4 * starts)); then
    status=1
fi
exit $status
