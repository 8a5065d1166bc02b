#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with a private accessibility bus, inside a private D-Bus
# session (run it under dbus-run-session): Qt's AT-SPI bridge becomes active
# and hands accessibility events to the program's own handlers too.
#   a11y-bus-run.sh COMMAND [ARGS...]
# Exit status: the command's; 77 when the bus launcher is missing.
set -u
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ]; then
  echo "SKIP: $launcher (at-spi2-core) is not installed" >&2
  exit 77
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "no D-Bus session: run under dbus-run-session" >&2
  exit 1
fi
"$launcher" --launch-immediately &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null; wait "$launcher_pid" 2>/dev/null' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QM_A11Y_BUS=1
"$@"
