#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lanscry_discover_bench.sh LANSCRY_LIST [RUNS]
#
# Finds the two machines of the discovery fixture (wsdd and an avahi-daemon
# in network namespaces of their own) with lanscry-list --discover, at its
# default time-out, and with "avahi-browse -rt _smb._tcp" in the same run,
# alternating, and prints the median wall time of each and their ratio.
# Needs root (the namespaces), wsdd, avahi-daemon, avahi-utils and dbus.

set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tool="${1:?usage: $0 path/to/lanscry-list [runs]}"
QM_BIN_DIR="$(cd "$(dirname "$tool")" && pwd)" LANSCRY_BENCH_RUNS="${2:-15}" \
    exec bash "$here/../tests/lanscry/discovery/discovery-netns.sh" bench
