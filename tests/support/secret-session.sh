#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# secret-session.sh MODE CMD [ARG...]
#
# Runs CMD in a private D-Bus session with a Secret Service of its own, in a
# private home (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR under
# a temporary folder), so no keyring of the machine's is read or changed.
#
# MODE:
#   unlocked  gnome-keyring-daemon's login keyring unlocked with a test
#             password; one login stored with secret-tool for server
#             127.0.0.1 (user alice, domain WORKGROUP)
#   locked    the same, with the keyring locked again before CMD runs
#   nobus     no session bus at all (DBUS_SESSION_BUS_ADDRESS unset, an
#             empty XDG_RUNTIME_DIR)
#   noservice a session bus that has no Secret Service and cannot start one
#
# CMD sees LANSCRY_SECRET_MODE, LANSCRY_SECRET_SERVER, _USER, _DOMAIN and
# _PASSWORD (the stored login). Run inside tests/support/smbd-fixture.sh, the
# stored login is the fixture's LANSCRY_USER and LANSCRY_PASSWORD. Afterwards what CMD wrote to standard output
# and standard error is searched for the stored password: found there, the
# script fails with 98. Exit status: CMD's, 77 (skip) when dbus-run-session,
# gnome-keyring-daemon or secret-tool is missing, 99 when the set-up fails.

set -u

mode="${1:-}"
shift || true
case "$mode" in unlocked | locked | nobus | noservice) ;; *)
    echo "usage: $0 unlocked|locked|nobus|noservice CMD [ARG...]" >&2
    exit 2
    ;;
esac

if [[ "${LANSCRY_SECRET_INSIDE:-}" != 1 ]]; then
    for tool in dbus-run-session dbus-daemon gnome-keyring-daemon secret-tool gdbus; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: the Secret Service tests need '$tool' (packages dbus, gnome-keyring, libsecret-tools, libglib2.0-bin)" >&2
            exit 77
        fi
    done
    home="$(mktemp -d "${TMPDIR:-/tmp}/lanscry-secrets.XXXXXX")" || exit 99
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/data" "$home/config" "$home/runtime" "$home/cache"
    chmod 700 "$home/runtime"
    export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/cache"
    # Inside the smbd fixture the stored login is the fixture's user, so the
    # saved login lists the protected shares; LANSCRY_SECRET_USER and
    # LANSCRY_SECRET_PASSWORD, when set, win over both.
    export LANSCRY_SECRET_MODE="$mode" LANSCRY_SECRET_SERVER=127.0.0.1 \
        LANSCRY_SECRET_USER="${LANSCRY_SECRET_USER:-${LANSCRY_USER:-alice}}" \
        LANSCRY_SECRET_DOMAIN=WORKGROUP \
        LANSCRY_SECRET_PASSWORD="${LANSCRY_SECRET_PASSWORD:-${LANSCRY_PASSWORD:-Keyring-secret-4711}}"
    unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
    out="$home/cmd.out"
    err="$home/cmd.err"
    case "$mode" in
    nobus)
        "$@" >"$out" 2>"$err"
        status=$?
        ;;
    noservice)
        # A session bus without service directories: nothing can be started.
        cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
        dbus-run-session --config-file="$home/bus.conf" -- "$@" >"$out" 2>"$err"
        status=$?
        ;;
    *)
        LANSCRY_SECRET_INSIDE=1 dbus-run-session -- bash "$0" "$mode" "$@" >"$out" 2>"$err"
        status=$?
        ;;
    esac
    cat "$out"
    # dbus-daemon's own notes on its file limit are noise.
    grep -v "Failed to set fd limit" "$err" >&2
    if grep -qF -- "$LANSCRY_SECRET_PASSWORD" "$out" "$err"; then
        echo "secret-session: the stored password appeared in the output of $1" >&2
        exit 98
    fi
    exit "$status"
fi

# Inside the private session bus.
keyring_pid=""
stop_keyring() {
    if [[ -n "$keyring_pid" ]]; then
        kill "$keyring_pid" 2>/dev/null
    fi
}
trap stop_keyring EXIT

printf '%s' 'test-pass' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
owner_pid() {
    gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
        -m org.freedesktop.DBus.GetConnectionUnixProcessID org.freedesktop.secrets 2>/dev/null |
        tr -dc '0-9'
}
for ((i = 0; i < 300; ++i)); do
    keyring_pid="$(owner_pid)"
    [[ -n "$keyring_pid" ]] && break
    sleep 0.1
done
if [[ -z "$keyring_pid" ]]; then
    echo "secret-session: gnome-keyring-daemon did not come up on the session bus" >&2
    exit 99
fi
if ! printf '%s' "$LANSCRY_SECRET_PASSWORD" | secret-tool store --label="alice on 127.0.0.1" \
    xdg:schema org.gnome.keyring.NetworkPassword protocol smb server "$LANSCRY_SECRET_SERVER" \
    user "$LANSCRY_SECRET_USER" domain "$LANSCRY_SECRET_DOMAIN"; then
    echo "secret-session: secret-tool could not store the test login" >&2
    exit 99
fi
if [[ "$mode" == locked ]]; then
    collection="$(gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets \
        -m org.freedesktop.Secret.Service.ReadAlias default | grep -o "/org/freedesktop/secrets/collection/[A-Za-z0-9_]*")"
    if ! gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets \
        -m org.freedesktop.Secret.Service.Lock "[objectpath '$collection']" >/dev/null; then
        echo "secret-session: the keyring could not be locked" >&2
        exit 99
    fi
fi
"$@"
