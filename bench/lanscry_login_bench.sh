#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lanscry_login_bench.sh LANSCRY_LIST [RUNS]
#
# A protected listing: the smbd fixture that refuses anonymous listing, the
# fixture's login saved in a private gnome-keyring (secret-session.sh). Times
# "lanscry-list 127.0.0.1" (the saved login found in the Secret Service),
# "lanscry-list -A FILE 127.0.0.1" and "smbclient -L //127.0.0.1 -A FILE" in
# the same run, alternating, and prints the median wall time of each and the
# ratios to smbclient; every lanscry-list figure includes its listing
# helper, which does the listing in a process of its own. Then the shared
# libraries each run loads (the helper's counted with lanscry-list's): only
# the saved-login run loads the Secret Service client. No credential cache is given (KRB5CCNAME names a file
# that does not exist), so the saved login is the first source presented.
# Needs root (the fixture's namespaces). Prints; never fails on a figure.

set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="${1:?usage: $0 path/to/lanscry-list [runs]}"
runs="${2:-15}"

if [[ "${LANSCRY_FIXTURE:-}" != refused ]]; then
    exec "$here/../tests/support/smbd-fixture.sh" refused \
        bash "$here/../tests/support/secret-session.sh" unlocked \
        bash "${BASH_SOURCE[0]}" "$tool" "$runs"
fi

export KRB5CCNAME="FILE:/nonexistent/lanscry-bench-ccache"
auth="$(mktemp)"
trap 'rm -f "$auth"' EXIT
chmod 600 "$auth"
printf 'username = %s\npassword = %s\ndomain = WORKGROUP\n' "$LANSCRY_USER" "$LANSCRY_PASSWORD" >"$auth"

# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"

saved=("$tool" 127.0.0.1)
file=("$tool" -A "$auth" 127.0.0.1)
theirs=(smbclient -L //127.0.0.1 -A "$auth")

# Each must list the protected share, or its figure means nothing.
for cmd in saved file theirs; do
    declare -n argv="$cmd"
    if ! "${argv[@]}" </dev/null 2>/dev/null | grep -q 'private'; then
        echo "lanscry_login_bench: '${argv[*]}' did not list the protected share" >&2
    fi
    unset -n argv
done
# One warm-up run each.
time_ms "${saved[@]}" >/dev/null
time_ms "${file[@]}" >/dev/null
time_ms "${theirs[@]}" >/dev/null

t_saved=()
t_file=()
t_theirs=()
for ((i = 0; i < runs; ++i)); do
    t_saved+=("$(time_ms "${saved[@]}")")
    t_theirs+=("$(time_ms "${theirs[@]}")")
    t_file+=("$(time_ms "${file[@]}")")
done
m_saved=$(printf '%s\n' "${t_saved[@]}" | median)
m_file=$(printf '%s\n' "${t_file[@]}" | median)
m_theirs=$(printf '%s\n' "${t_theirs[@]}" | median)

printf 'server: smbd, anonymous listing refused, one protected share on 127.0.0.1 (smbd fixture), %d runs each\n' "$runs"
printf 'lanscry-list 127.0.0.1 (saved login)      median %8.1f ms\n' "$m_saved"
printf 'lanscry-list -A FILE 127.0.0.1            median %8.1f ms\n' "$m_file"
printf 'smbclient -L //127.0.0.1 -A FILE          median %8.1f ms\n' "$m_theirs"
ratio "lanscry-list (saved login) / smbclient -A" "$m_saved" "$m_theirs" 1.25
ratio "lanscry-list -A / smbclient -A" "$m_file" "$m_theirs" 1.15
printf 'shared libraries loaded: lanscry-list (saved login) %s, lanscry-list -A %s (each with its helper), smbclient -A %s\n' \
    "$(libraries_loaded "${saved[@]}")" "$(libraries_loaded "${file[@]}")" "$(libraries_loaded "${theirs[@]}")"
