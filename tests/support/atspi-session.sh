#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# atspi-session.sh CMD [ARG...]
#
# Runs CMD in a private D-Bus session with an accessibility bus of its own:
# at-spi-bus-launcher starts the bus at once, the registry (at-spi2-registryd)
# is started on it, and Qt programs started by CMD register with it
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), as they do when a screen reader
# runs. Nothing of the machine's own session bus is reached. Run it inside
# xvfb-session.sh for programs that show windows; atspi_probe.py dumps their
# accessible tree and records their events.
# CMD sees QM_ATSPI_PROBE, the path of atspi_probe.py, and QM_ATSPI_PYTHON,
# the Python that can run it.
# Exit status: CMD's; 77 (skip) when dbus-run-session, at-spi2-core or
# python3-pyatspi is missing; 99 when the buses do not come up.

set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
launcher=/usr/libexec/at-spi-bus-launcher
# Debian's own Python, which python3-pyatspi is installed for.
readonly python=/usr/bin/python3

if [[ "${QM_ATSPI_INSIDE:-}" != 1 ]]; then
    for tool in dbus-run-session dbus-daemon gdbus; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: the accessibility tests need '$tool' (packages dbus, libglib2.0-bin)" >&2
            exit 77
        fi
    done
    if [[ ! -x "$launcher" ]]; then
        echo "SKIP: $launcher is missing (package at-spi2-core)" >&2
        exit 77
    fi
    if ! "$python" -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: $python cannot import pyatspi (package python3-pyatspi)" >&2
        exit 77
    fi
    home="$(mktemp -d "${TMPDIR:-/tmp}/qm-atspi.XXXXXX")" || exit 99
    trap 'rm -rf "$home"' EXIT
    mkdir -p "$home/runtime" "$home/cache" "$home/config"
    chmod 700 "$home/runtime"
    # The launcher and the registry read their settings through dconf,
    # which writes under these folders: a private home keeps the machine's
    # own untouched.
    HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CACHE_HOME="$home/cache" \
        XDG_CONFIG_HOME="$home/config" QM_ATSPI_INSIDE=1 QM_ATSPI_HOME="$home" \
        dbus-run-session -- "$0" "$@"
    exit $?
fi

unset QM_ATSPI_INSIDE
# The launcher tells the session bus where the accessibility bus is; with
# --launch-immediately it starts that bus at once instead of on the first
# question.
"$launcher" --launch-immediately >"$QM_ATSPI_HOME/launcher.log" 2>&1 &
launcher_pid=$!
stop_launcher() {
    # The launcher ends its bus when it ends.
    kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
}
trap stop_launcher EXIT

bus_address() {
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress 2>/dev/null | grep -q "unix:"
}
up=""
for _ in $(seq 300); do
    if bus_address; then
        up=yes
        break
    fi
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
done
if [[ -z "$up" ]]; then
    echo "the accessibility bus did not come up within 30 s:" >&2
    cat "$QM_ATSPI_HOME/launcher.log" >&2
    exit 99
fi
# The registry is started on the accessibility bus by the first client
# that asks for the desktop; the probe asks and waits for its answer.
if ! "$python" "$here/atspi_probe.py" ping --timeout 30; then
    echo "the accessibility registry did not answer within 30 s" >&2
    exit 99
fi

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QM_ATSPI_PROBE="$here/atspi_probe.py" QM_ATSPI_PYTHON="$python"
"$@"
