#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lanscry_list_bench.sh LANSCRY_LIST [RUNS]
#
# Lists the 3,000-share server of the smbd fixture with lanscry-list and with
# "smbclient -N -L" in the same run, alternating, and prints the median wall
# time of each and their ratio. Needs root (the fixture's namespaces).

set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="${1:?usage: $0 path/to/lanscry-list [runs]}"
runs="${2:-15}"

if [[ "${LANSCRY_FIXTURE:-}" != many ]]; then
    exec "$here/../tests/support/smbd-fixture.sh" many bash "${BASH_SOURCE[0]}" "$tool" "$runs"
fi

# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"

ours_lines=$("$tool" 127.0.0.1 </dev/null | wc -l)
theirs_lines=$(smbclient -N -L //127.0.0.1 </dev/null 2>/dev/null | grep $'^\t' | grep -cvE 'Sharename|-{5}')
# One warm-up run each.
time_ms "$tool" 127.0.0.1 >/dev/null
time_ms smbclient -N -L //127.0.0.1 >/dev/null

ours=()
theirs=()
for ((i = 0; i < runs; ++i)); do
    ours+=("$(time_ms "$tool" 127.0.0.1)")
    theirs+=("$(time_ms smbclient -N -L //127.0.0.1)")
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
theirs_median=$(printf '%s\n' "${theirs[@]}" | median)

printf 'server: 3,000 disk shares and IPC$ on 127.0.0.1 (smbd fixture), %d runs each\n' "$runs"
printf 'lanscry-list 127.0.0.1        median %8.1f ms  (%d lines)\n' "$ours_median" "$ours_lines"
printf 'smbclient -N -L //127.0.0.1   median %8.1f ms  (%d share lines)\n' "$theirs_median" "$theirs_lines"
awk -v a="$ours_median" -v b="$theirs_median" \
    'BEGIN { printf "ratio lanscry-list / smbclient: %.2f (below 1: lanscry-list is faster)\n", a / b }'
