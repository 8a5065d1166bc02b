#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kerberos-listing.sh, run by tests/support/smbd-fixture.sh kerberos
#
# lanscry-list against a server that refuses anonymous listing and has no
# NTLM password for anyone, with a ticket from a real KDC: kinit here, then
# lanscry-list with nothing in its environment but PATH, the realm's
# krb5.conf, (in one case) KRB5CCNAME and the sanitizers' options where they
# are set, and no password in its arguments.
# Each cache form (KRB5CCNAME, and the default cache when it is unset):
#   - with the ticket, the server named by host name lists its shares, and
#     the cache then holds the server's service ticket;
#   - the same ticket with the server named by address is refused (Kerberos
#     needs the name);
#   - after kdestroy the same listing is refused.
# A valid ticket of a principal that has no account on the server is
# refused too. A refusal is exit status 3 with "access denied" or "logon
# failure" opening the first line on standard error.
#
# Environment: QM_BIN_DIR (lanscry-list), and what the fixture exports.
set -u

tool="$QM_BIN_DIR/lanscry-list"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
passed=0

check() {
    local what="$1"
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $what" >&2
        echo "  exit status $status; standard output:" >&2
        sed 's/^/    /' "$work/out" >&2
        echo "  standard error:" >&2
        sed 's/^/    /' "$work/err" >&2
    fi
}

# CACHE MACHINE: lanscry-list MACHINE, with KRB5CCNAME=CACHE unless CACHE is
# empty. Sets status; output in $work/out and $work/err.
list() {
    local cache="$1" machine="$2"
    local env=(PATH=/usr/sbin:/usr/bin:/sbin:/bin "KRB5_CONFIG=$KRB5_CONFIG")
    [[ -n "$cache" ]] && env+=("KRB5CCNAME=$cache")
    # A sanitizer build reads its options (and the leak suppressions) from
    # these; without them it reports the libraries' own leaks as failures.
    local name
    for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
        [[ -n "${!name:-}" ]] && env+=("$name=${!name}")
    done
    env -i "${env[@]}" "$tool" "$machine" >"$work/out" 2>"$work/err" </dev/null
    status=$?
}

# CACHE COMMAND...: a Kerberos tool on CACHE ("" for the default cache).
with_cache() {
    local cache="$1"
    shift
    if [[ -n "$cache" ]]; then
        KRB5CCNAME="$cache" "$@"
    else
        env -u KRB5CCNAME "$@"
    fi
}

# Name, type, path and comment of each share (the users field counts the
# connections of the moment).
listed() {
    [[ "$status" == 0 ]] &&
        [[ "$(cut -f1,2,4,5 "$work/out")" == "$(printf '%s\t%s\t%s\t%s\n' \
            private 'Disk Drive' 'C:\\var\\lib\\samba\\shares\\private' 'Members only' \
            'IPC$' 'Interprocess Communication' 'C:\\tmp' 'IPC Service (Lanscry test server)')" ]]
}

refused() {
    [[ "$status" == 3 && ! -s "$work/out" ]] &&
        head -n 1 "$work/err" | grep -Eq '^(access denied|logon failure): '
}

holds_service_ticket() {
    with_cache "$1" klist 2>/dev/null | grep -qF "cifs/$LANSCRY_SERVER_NAME@$LANSCRY_REALM"
}

for cache in "FILE:$work/ccache" ""; do
    label="${cache:-the default cache}"
    status=-
    : >"$work/out"
    : >"$work/err"
    printf '%s\n' "$LANSCRY_PASSWORD" |
        with_cache "$cache" kinit "$LANSCRY_USER@$LANSCRY_REALM" >"$work/err" 2>&1
    check "kinit into $label" with_cache "$cache" klist -s

    list "$cache" "$LANSCRY_SERVER_NAME"
    check "$label: the ticket lists $LANSCRY_SERVER_NAME" listed
    check "$label: the cache holds the server's service ticket" holds_service_ticket "$cache"

    list "$cache" 127.0.0.1
    check "$label: the same ticket is refused for the address" refused

    with_cache "$cache" kdestroy -q
    list "$cache" "$LANSCRY_SERVER_NAME"
    check "$label: refused after kdestroy" refused
done

outsider="FILE:$work/outsider"
KRB5CCNAME="$outsider" kinit -k -t "$LANSCRY_OUTSIDER_KEYTAB" "$LANSCRY_OUTSIDER@$LANSCRY_REALM" \
    >"$work/err" 2>&1
list "$outsider" "$LANSCRY_SERVER_NAME"
check "a principal without an account on the server is refused" refused
check "the outsider's ticket was presented" holds_service_ticket "$outsider"

echo "$passed passed, $failed failed"
[[ "$failed" == 0 ]]
