#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# impacket-fixture.sh CONFIG CMD [ARG...]
#
# Runs CMD next to impacket's SMB server (impacket-server.py beside this
# script) listening on 127.0.0.1:445, inside private network, mount and PID
# namespaces: tmpfs over Samba's state, log, cache and configuration folders
# and a private client smb.conf, the same as smbd-fixture.sh gives its
# clients. Nothing of the machine's own Samba set-up is read or changed, and
# when CMD ends (or fails, or the script is killed) the PID namespace ends
# with every process in it.
#
# CONFIG (the shares are the same in each: IPC$, then the disk shares
# PUBLIC "Public files", BÜCHER "Ünïcödé — 日本語 ✓" and NOCOMMENT ""):
#   stock      impacket's server as it is: any login is accepted, and every
#              share enumeration is answered at level 1 whatever level was
#              asked
#   level1     enumeration as a server answers a caller who is not an
#              administrator: level 2 (and 502) refused with status 5,
#              ERROR_ACCESS_DENIED; levels 0 and 1 answered (IPC$ as
#              0x80000003); other levels 124, ERROR_INVALID_LEVEL, or a
#              broken pipe where impacket cannot read the request (503);
#              any login is accepted
#   level1user the "level1" enumeration, but only LANSCRY_USER with
#              LANSCRY_PASSWORD may log on (anonymous: NT_STATUS_LOGON_FAILURE)
#   smb1       impacket's server without SMB2: it speaks SMB1 only, which
#              the clients' default "client min protocol" refuses
#
# CMD sees LANSCRY_FIXTURE=CONFIG, LANSCRY_USER, LANSCRY_PASSWORD,
# LANSCRY_SHARES (the share names in the server's order, separated by
# spaces, IPC$ first) and LANSCRY_SHARES_FILE (one line per share: name,
# type in decimal and comment, separated by tabs, UTF-8, as a proper level-1
# answer carries them).
#
# Exit status: CMD's, or 77 (skip) when the namespaces cannot be made (not
# root, no unshare, no python3 impacket), or 99 when the server does not
# come up.

set -u

readonly fixture_user=lanscryuser
readonly fixture_password='Fixture-pass-1'
readonly python=/usr/bin/python3
readonly state_dir=/var/lib/samba/impacket
readonly log_file=/var/log/samba/log.impacket

if [[ "${LANSCRY_FIXTURE_INSIDE:-}" != 1 ]]; then
    if [[ $# -lt 2 ]]; then
        echo "usage: $0 stock|level1|level1user|smb1 CMD [ARG...]" >&2
        exit 2
    fi
    case "$1" in stock | level1 | level1user | smb1) ;; *)
        echo "$0: unknown configuration '$1'" >&2
        exit 2
        ;;
    esac
    if [[ "$(id -u)" != 0 ]]; then
        echo "SKIP: the impacket fixture needs root (the server must listen on port 445 inside private namespaces)" >&2
        exit 77
    fi
    for tool in unshare ip smbclient; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: the impacket fixture needs '$tool' (packages util-linux, iproute2, smbclient)" >&2
            exit 77
        fi
    done
    if ! "$python" -c 'import impacket.smbserver' >/dev/null 2>&1; then
        echo "SKIP: the impacket fixture needs impacket for $python (package python3-impacket)" >&2
        exit 77
    fi
    if ! unshare --net --mount --pid --fork true 2>/dev/null; then
        echo "SKIP: 'unshare --net --mount --pid --fork' does not work here (no namespaces in this container?)" >&2
        exit 77
    fi
    LANSCRY_FIXTURE_INSIDE=1 exec unshare --net --mount --pid --fork --kill-child bash "$0" "$@"
fi

# From here on this shell is PID 1 of the new PID namespace.
config="$1"
shift
export LANSCRY_FIXTURE="$config"
server_script="$(cd "$(dirname "$0")" && pwd -P)/impacket-server.py"
server_pid=""

# A listing that names the first disk share: the server is up and its
# share enumeration answers. SMB1 needs the client's minimum lowered.
server_ready() {
    local -a args=(-L //127.0.0.1)
    case "$config" in
    level1user) args+=(-U "$fixture_user%$fixture_password") ;;
    *) args+=(-N) ;;
    esac
    if [[ "$config" == smb1 ]]; then
        args+=(--option='client min protocol=NT1')
    fi
    # A TCP connect first: smbclient takes longer to say that nothing
    # listens yet.
    (exec 3<>/dev/tcp/127.0.0.1/445) 2>/dev/null || return 1
    timeout 10 smbclient "${args[@]}" 2>/dev/null </dev/null | grep -q '^[[:space:]]*PUBLIC[[:space:]]'
}

server_stop() {
    local i
    [[ -n "$server_pid" ]] || return 0
    kill -TERM "$server_pid" 2>/dev/null
    # Up to 5 s for it to end, then it is killed.
    timeout 5 tail --pid="$server_pid" -s 0.05 -f /dev/null 2>/dev/null
    kill -KILL "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
    return 0
}

cleanup() {
    server_stop
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# shellcheck source=samba-namespace.sh
source "$(dirname "${BASH_SOURCE[0]}")/samba-namespace.sh"
set -e
samba_namespace_setup
mkdir -p "$state_dir/shares"

set +e

LANSCRY_USER="$fixture_user" LANSCRY_PASSWORD="$fixture_password" \
    "$python" "$server_script" "$config" "$state_dir/shares" "$state_dir/shares.tsv" \
    "$log_file" </dev/null >>"$log_file" 2>&1 &
server_pid=$!

up=""
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)) && kill -0 "$server_pid" 2>/dev/null; do
    if server_ready; then
        up=1
        break
    fi
    sleep 0.1
done
if [[ -z "$up" ]]; then
    echo "impacket-fixture: the server did not answer a share listing within 30 s; its log:" >&2
    tail -n 30 "$log_file" >&2 2>/dev/null
    exit 99
fi

export LANSCRY_USER="$fixture_user"
export LANSCRY_PASSWORD="$fixture_password"
export LANSCRY_SHARES_FILE="$state_dir/shares.tsv"
LANSCRY_SHARES="$(cut -f1 "$LANSCRY_SHARES_FILE" | paste -sd ' ')"
export LANSCRY_SHARES
unset LANSCRY_FIXTURE_INSIDE
"$@"
exit $?
