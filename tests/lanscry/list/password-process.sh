#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# password-process.sh LANSCRY_LIST TCP_FAULT_PROXY
#
# Run inside tests/support/smbd-fixture.sh refused. While lanscry-list waits
# on a server that stops answering (tcp_fault_proxy on 127.0.0.9:445 in
# stall mode, in front of the fixture's smbd), its /proc/PID/cmdline and
# /proc/PID/environ, and those of any process it started, are read from
# outside: the password given with -U, --user or PASSWD must not be there,
# while the rest of the arguments and the environment still are. Then a
# failed login against the fixture: the password is not in standard output
# or standard error. Exit status 0, 1 on a failure, 77 outside the fixture.

set -u
tool="${1:?usage: $0 LANSCRY_LIST TCP_FAULT_PROXY}"
proxy="${2:?usage: $0 LANSCRY_LIST TCP_FAULT_PROXY}"
if [[ "${LANSCRY_FIXTURE:-}" != refused ]]; then
    echo "SKIP: run inside tests/support/smbd-fixture.sh refused" >&2
    exit 77
fi

work="$(mktemp -d)"
proxy_pid=""
tool_pid=""
finish() {
    [[ -n "$tool_pid" ]] && kill -KILL "$tool_pid" 2>/dev/null
    [[ -n "$proxy_pid" ]] && kill "$proxy_pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The relay stalls every connection before the server's first byte.
"$proxy" 127.0.0.9:445 127.0.0.1:445 stall 0 1000 "$work/stats" >"$work/proxy.out" 2>&1 &
proxy_pid=$!
for ((i = 0; i < 300; ++i)); do
    grep -q ready "$work/proxy.out" 2>/dev/null && break
    sleep 0.1
done
if ! grep -q ready "$work/proxy.out"; then
    echo "password-process: the relay did not come up" >&2
    exit 1
fi

# The processes below `pid`, at any depth.
descendants() {
    local child
    for child in $(pgrep -P "$1"); do
        echo "$child"
        descendants "$child"
    done
}

# Text of a /proc file with NUL separators as new lines.
proc_text() {
    tr '\0' '\n' <"$1" 2>/dev/null
}

# check_running WHAT SECRET EXPECT_ARG ENV... -- ARG...
# Starts lanscry-list with ENV (NAME=VALUE words) and ARGs, waits until it
# (through its listing helper) holds a connection to the stalled relay, and
# looks for SECRET in the arguments and environment of both.
check_running() {
    local what="$1" secret="$2" expect_arg="$3"
    shift 3
    local envs=()
    while [[ "$1" != -- ]]; do
        envs+=("$1")
        shift
    done
    shift
    env "${envs[@]}" LANSCRY_PROBE_MARK=present "$tool" "$@" >"$work/out" 2>"$work/err" </dev/null &
    tool_pid=$!
    local connected="" holder
    # The connection is the listing helper's, a child of lanscry-list.
    for ((i = 0; i < 600; ++i)); do
        for holder in "$tool_pid" $(descendants "$tool_pid"); do
            if ss -Htnp state established dst 127.0.0.9:445 2>/dev/null | grep -q "pid=$holder,"; then
                connected=yes
                break 2
            fi
        done
        sleep 0.05
    done
    if [[ -z "$connected" ]] || ! kill -0 "$tool_pid" 2>/dev/null; then
        fail "$what: lanscry-list did not wait on the stalled relay ($(cat "$work/err"))"
    else
        local cmdline environ
        cmdline="$(proc_text "/proc/$tool_pid/cmdline")"
        environ="$(proc_text "/proc/$tool_pid/environ")"
        # What is read is the running tool's: its machine argument and the
        # marker in its environment are there.
        grep -qxF -- "$expect_arg" <<<"$cmdline" || fail "$what: '$expect_arg' missing from cmdline: $cmdline"
        grep -qxF LANSCRY_PROBE_MARK=present <<<"$environ" || fail "$what: the marker is missing from environ"
        grep -qF -- "$secret" <<<"$cmdline" && fail "$what: the password is in /proc/PID/cmdline"
        grep -qF -- "$secret" <<<"$environ" && fail "$what: the password is in /proc/PID/environ"
        # The block keeps the name; its value is overwritten.
        grep -q '^PASSWD=.' <<<"$environ" && fail "$what: PASSWD keeps a value in /proc/PID/environ"
        local child
        for child in $(descendants "$tool_pid"); do
            echo "note: $what: lanscry-list runs child $child: $(proc_text "/proc/$child/cmdline" | tr '\n' ' ')"
            proc_text "/proc/$child/cmdline" | grep -qF -- "$secret" &&
                fail "$what: the password is in the arguments of child $child"
            proc_text "/proc/$child/environ" | grep -qF -- "$secret" &&
                fail "$what: the password is in the environment of child $child"
        done
    fi
    kill -KILL "$tool_pid" 2>/dev/null
    wait "$tool_pid" 2>/dev/null
    tool_pid=""
    grep -qF -- "$secret" "$work/out" "$work/err" && fail "$what: the password is in the output"
}

user="$LANSCRY_USER"
check_running "-U user%password" 'Stall-secret-1' 127.0.0.9 -- -U "$user%Stall-secret-1" 127.0.0.9
check_running "-U DOMAIN\\user%password" 'Stall-secret-2' 127.0.0.9 \
    -- -U "WORKGROUP\\$user%Stall-secret-2" 127.0.0.9
check_running "--user=user%password" 'Stall-secret-3' 127.0.0.9 \
    -- "--user=$user%Stall-secret-3" 127.0.0.9
check_running "-Uuser%password" 'Stall-secret-4' 127.0.0.9 -- "-U$user%Stall-secret-4" 127.0.0.9
check_running "PASSWD with -U user" 'Stall-secret-5' 127.0.0.9 \
    PASSWD=Stall-secret-5 -- -U "$user" 127.0.0.9
check_running "PASSWD ignored beside -U user%password" 'Stall-secret-6' 127.0.0.9 \
    PASSWD=Stall-secret-6 -- -U "$user%Stall-secret-7" 127.0.0.9

# A failed login against the real server: the reason, and no password in
# what the tool writes.
# run_failed WHAT SECRET ENV... -- ARG...
run_failed() {
    local what="$1" secret="$2"
    shift 2
    local envs=()
    while [[ "$1" != -- ]]; do
        envs+=("$1")
        shift
    done
    shift
    env "${envs[@]}" "$tool" "$@" >"$work/out" 2>"$work/err" </dev/null
    local status=$?
    [[ "$status" == 3 ]] || fail "$what: exit status $status, not 3 ($(cat "$work/err"))"
    grep -qi "logon failure" "$work/err" || fail "$what: no logon failure in: $(cat "$work/err")"
    grep -qF -- "$secret" "$work/out" "$work/err" && fail "$what: the password is in the output"
    grep -qF -- "$LANSCRY_PASSWORD" "$work/out" "$work/err" && fail "$what: the fixture's password is in the output"
}
run_failed "-U with a wrong password" 'Wrong-secret-1' -- -U "$user%Wrong-secret-1" 127.0.0.1
run_failed "PASSWD wrong" 'Wrong-secret-2' PASSWD=Wrong-secret-2 -- -U "$user" 127.0.0.1
printf 'username = %s\npassword = %s\n' "$user" 'Wrong-secret-3' >"$work/auth"
chmod 600 "$work/auth"
run_failed "-A with a wrong password" 'Wrong-secret-3' -- -A "$work/auth" 127.0.0.1

if ((failures > 0)); then
    echo "password-process: $failures failure(s)" >&2
    exit 1
fi
echo "password-process: all checks passed"
