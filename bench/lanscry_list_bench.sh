#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lanscry_list_bench.sh LANSCRY_LIST [RUNS]
#
# Lists the 3,000-share server of the smbd fixture with lanscry-list and with
# "smbclient -N -L" in the same run, alternating, and prints the median wall
# time of each and their ratios: lanscry-list as it is (its credential order:
# no ticket here, so anonymous), lanscry-list -N (anonymous alone), and both
# programs' --version. rpcclient lists the same shares at information level 1
# (names, types and comments, what smbclient asks for) and at level 2 (with
# the paths and user counts that lanscry-list prints), which shows what the
# server itself spends on the longer records. Every lanscry-list figure
# includes its listing helper,
# which does the listing in a process of its own. Then the shared libraries
# each run loads (the helper's counted with lanscry-list's). Needs root (the
# fixture's namespaces). Prints; never fails on a figure.

set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="${1:?usage: $0 path/to/lanscry-list [runs]}"
runs="${2:-15}"

if [[ "${LANSCRY_FIXTURE:-}" != many ]]; then
    exec "$here/../tests/support/smbd-fixture.sh" many bash "${BASH_SOURCE[0]}" "$tool" "$runs"
fi

# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"

ours=("$tool" 127.0.0.1)
anonymous=("$tool" -N 127.0.0.1)
theirs=(smbclient -N -L //127.0.0.1)
rpc_level1=(rpcclient -U% -c 'netshareenumall 1' 127.0.0.1)
rpc_level2=(rpcclient -U% -c 'netshareenumall 2' 127.0.0.1)
ours_version=("$tool" --version)
theirs_version=(smbclient --version)

ours_lines=$("${ours[@]}" </dev/null | wc -l)
anonymous_lines=$("${anonymous[@]}" </dev/null | wc -l)
theirs_lines=$("${theirs[@]}" </dev/null 2>/dev/null | grep $'^\t' | grep -cvE 'Sharename|-{5}')
# One warm-up run each.
for cmd in ours anonymous theirs rpc_level1 rpc_level2 ours_version theirs_version; do
    declare -n argv="$cmd"
    time_ms "${argv[@]}" >/dev/null
    unset -n argv
done

t_ours=()
t_anonymous=()
t_theirs=()
t_ours_version=()
t_theirs_version=()
t_rpc_level1=()
t_rpc_level2=()
for ((i = 0; i < runs; ++i)); do
    t_ours+=("$(time_ms "${ours[@]}")")
    t_theirs+=("$(time_ms "${theirs[@]}")")
    t_anonymous+=("$(time_ms "${anonymous[@]}")")
    t_rpc_level1+=("$(time_ms "${rpc_level1[@]}")")
    t_rpc_level2+=("$(time_ms "${rpc_level2[@]}")")
    t_theirs_version+=("$(time_ms "${theirs_version[@]}")")
    t_ours_version+=("$(time_ms "${ours_version[@]}")")
done
m_ours=$(printf '%s\n' "${t_ours[@]}" | median)
m_anonymous=$(printf '%s\n' "${t_anonymous[@]}" | median)
m_theirs=$(printf '%s\n' "${t_theirs[@]}" | median)
m_rpc_level1=$(printf '%s\n' "${t_rpc_level1[@]}" | median)
m_rpc_level2=$(printf '%s\n' "${t_rpc_level2[@]}" | median)
m_ours_version=$(printf '%s\n' "${t_ours_version[@]}" | median)
m_theirs_version=$(printf '%s\n' "${t_theirs_version[@]}" | median)

printf 'server: 3,000 disk shares and IPC$ on 127.0.0.1 (smbd fixture), %d runs each\n' "$runs"
printf 'lanscry-list 127.0.0.1        median %8.1f ms  (%d lines)\n' "$m_ours" "$ours_lines"
printf 'lanscry-list -N 127.0.0.1     median %8.1f ms  (%d lines)\n' "$m_anonymous" "$anonymous_lines"
printf 'smbclient -N -L //127.0.0.1   median %8.1f ms  (%d share lines)\n' "$m_theirs" "$theirs_lines"
printf 'rpcclient, level 1            median %8.1f ms\n' "$m_rpc_level1"
printf 'rpcclient, level 2            median %8.1f ms\n' "$m_rpc_level2"
printf 'lanscry-list --version        median %8.1f ms\n' "$m_ours_version"
printf 'smbclient --version           median %8.1f ms\n' "$m_theirs_version"
ratio "lanscry-list / smbclient -N -L" "$m_ours" "$m_theirs" ""
ratio "lanscry-list -N / smbclient -N -L" "$m_anonymous" "$m_theirs" 1.10
ratio "rpcclient level 2 / rpcclient level 1" "$m_rpc_level2" "$m_rpc_level1" ""
ratio "lanscry-list -N / rpcclient level 2" "$m_anonymous" "$m_rpc_level2" ""
ratio "lanscry-list --version / smbclient --version" "$m_ours_version" "$m_theirs_version" 1.10

printf 'shared libraries loaded: lanscry-list -N %s (with its helper), smbclient -N -L %s, lanscry-list --version %s, smbclient --version %s\n' \
    "$(libraries_loaded "${anonymous[@]}")" "$(libraries_loaded "${theirs[@]}")" \
    "$(libraries_loaded "${ours_version[@]}")" "$(libraries_loaded "${theirs_version[@]}")"
