#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# discovery-netns.sh real|hostile|bounds|bench
#
# Discovery against real parts, in network namespaces made here and joined
# by a veth pair with link-local addresses and multicast routes; nothing
# reaches the machine's own network, its D-Bus or its Avahi daemon.
#
#   real     the server side (the smbd fixture's namespace, "kinds" shares)
#            runs wsdd as LANSCRYWSD and an avahi-daemon, host name
#            lanscry-mdns, on its own system bus, publishing _smb._tcp; the
#            client side runs its own avahi-daemon and bus. From the client,
#            lanscry-list --discover and the dialog under Xvfb must find both
#            names, and picking each must list the fixture's shares; a
#            round of 5 s must end within 4 s, both found, once the
#            answers are in.
#            lanscry-list --discover in a namespace with no route and no
#            daemon must exit 1 with a reason.
#   hostile  the server side runs wsd_hostile_responder instead: malformed,
#            oversized and hostile replies and metadata, and a trap address
#            that no fetch may reach. lanscry-list --discover and the dialog
#            must stay up, find only the one well-formed machine and never
#            touch the trap.
#   bounds   the peers that once held a round far past its end, each in
#            turn (discovery_bounds_peer on the server side; the client runs
#            its own avahi-daemon and bus; discovery-bounds.sh): the
#            client's avahi-daemon stopped (SIGSTOP), 10,000 _smb._tcp
#            services announced, a datagram flood from 3 and from 6 senders,
#            and 60 (then 180) endpoints whose metadata stalls ahead of a
#            good one. lanscry-list --discover --timeout S must exit 0
#            within S s and LANSCRY_BOUND_MARGIN_MS (500) in each, find
#            lanscry-many.local among the 10,000 once its peer is quiet and
#            BOUNDSGOOD in every round; the dialog under Xvfb, with the
#            daemon stopped, must be gone with its process within that
#            margin of Escape. LANSCRY_BOUNDS_CASES picks cases (default
#            "daemon services flood stall"); every figure is printed before
#            the test fails.
#   bench    the server side of real without smbd; from the client,
#            lanscry-list --discover (its default time-out) and
#            avahi-browse -rt _smb._tcp, alternating, LANSCRY_BENCH_RUNS
#            (default 15) times each: prints each one's median wall time,
#            their ratio and in how many runs lanscry-list found both
#            machines (discovery-bench.sh; bench/lanscry_discover_bench.sh).
#
# Needs root, unshare, nsenter, ip; real and bench also wsdd, avahi-publish;
# real, bounds and bench avahi-daemon, dbus-daemon; bench avahi-browse. Exit status 77 (skip) when any is
# missing.
# Environment: QM_BIN_DIR (lanscry-list, lanscry), QM_TEST_BIN_DIR (the
# probe, the responder and the peers), QM_SOURCE_DIR; QM_SHOT_DIR for the
# screenshots.
set -u
mode="${1:-}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
support="$here/../../support"

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

if [[ "${LANSCRY_NETNS_INSIDE:-}" != 1 ]]; then
    case "$mode" in real | hostile | bounds | bench) ;; *)
        echo "usage: $0 real|hostile|bounds|bench" >&2
        exit 2
        ;;
    esac
    [[ "$(id -u)" == 0 ]] || skip "the discovery namespaces need root"
    tools=(unshare nsenter ip)
    [[ "$mode" == real || "$mode" == bench ]] && tools+=(wsdd avahi-publish)
    [[ "$mode" == bench ]] && tools+=(avahi-browse)
    [[ "$mode" != hostile ]] && tools+=(avahi-daemon dbus-daemon)
    [[ "$mode" == bounds ]] && tools+=(taskset)
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null 2>&1 ||
            skip "needs '$tool' (packages util-linux, iproute2, wsdd, avahi-daemon, avahi-utils, dbus)"
    done
    unshare --net --mount --pid --fork true 2>/dev/null ||
        skip "'unshare --net --mount --pid --fork' does not work here"
    export LANSCRY_NETNS_INSIDE=1
    if [[ "$mode" == real ]]; then
        # smbd on the veth too, once it exists (restarted below).
        LANSCRY_FIXTURE_INTERFACES=vs exec bash "$support/smbd-fixture.sh" kinds bash "$0" "$@"
    fi
    exec unshare --net --mount --pid --fork --kill-child bash "$0" "$@"
fi

# From here on: inside the server's namespaces, as PID 1 of its PID
# namespace (directly, or under the smbd fixture), so every process started
# here ends with it.
if [[ "$mode" != real ]]; then
    mount --make-rprivate /
    mount -t proc proc /proc
    ip link set lo up
fi

work="$(mktemp -d)"
shots="${QM_SHOT_DIR:-$work}"
mkdir -p "$shots"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do
        kill -CONT "$p" 2>/dev/null  # a stopped daemon ends only once continued
        kill "$p" 2>/dev/null
    done
    for p in "${pids[@]}"; do
        wait "$p" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.log; do
        [[ -s "$f" ]] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
    done
    exit 1
}

# The client: its own network and mount namespaces, held by a sleeper.
unshare --net --mount sleep 100000 &
client=$!
pids+=("$client")
sleep 0.1
in_client() { nsenter -t "$client" -n -m -- "$@"; }

server_ip=169.254.10.1
client_ip=169.254.10.2
trap_ip=169.254.10.3
ip link add vs type veth peer name vc
ip link set vc netns "$client"
ip addr add "$server_ip/16" dev vs
ip link set vs up
ip route add 224.0.0.0/4 dev vs
in_client ip link set lo up
in_client ip addr add "$client_ip/16" dev vc
in_client ip link set vc up
in_client ip route add 224.0.0.0/4 dev vc

# A system bus and an avahi-daemon in the current mount namespace.
start_avahi() { # NAME INTERFACE
    local name="$1" iface="$2" i
    mkdir -p /run/dbus /run/avahi-daemon
    mount -t tmpfs -o mode=0755 tmpfs /run/dbus
    mount -t tmpfs -o mode=0755 tmpfs /run/avahi-daemon
    dbus-daemon --system --nofork --nopidfile >"$work/dbus-$name.log" 2>&1 &
    echo "$!" >"$work/pid-dbus-$name"
    for i in $(seq 100); do
        [[ -S /run/dbus/system_bus_socket ]] && break
        sleep 0.05
    done
    cat >"$work/avahi-$name.conf" <<CONF
[server]
host-name=$name
use-ipv4=yes
use-ipv6=no
allow-interfaces=$iface
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-addresses=yes
publish-hinfo=no
publish-workstation=no
CONF
    # In a session of its own: stopped (bounds) in the script's process
    # group, the kernel would continue it (SIGHUP, SIGCONT) as soon as an
    # exit left that group orphaned.
    setsid avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$work/avahi-$name.conf" \
        >"$work/avahi-$name.log" 2>&1 &
    echo "$!" >"$work/pid-avahi-$name"
    for i in $(seq 100); do
        grep -q 'Server startup complete' "$work/avahi-$name.log" && return 0
        sleep 0.1
    done
    echo "avahi-daemon $name did not start" >&2
    return 1
}
export -f start_avahi
export work

if [[ "$mode" == real || "$mode" == bench ]]; then
    if [[ "$mode" == real ]]; then
        # smbd listens on the veth's address from now on.
        $LANSCRY_SMBD_CTL stop
        $LANSCRY_SMBD_CTL start || fail "smbd did not come back on the veth"
    fi
    wsdd -i vs -4 -n LANSCRYWSD -w LANSCRYGROUP >"$work/wsdd.log" 2>&1 &
    pids+=("$!")
    start_avahi lanscry-mdns vs || fail "server avahi-daemon"
    pids+=("$(cat "$work/pid-dbus-lanscry-mdns")" "$(cat "$work/pid-avahi-lanscry-mdns")")
    avahi-publish -s "Lanscry test share" _smb._tcp 445 >"$work/publish.log" 2>&1 &
    pids+=("$!")
    expect="LANSCRYWSD lanscry-mdns.local"
elif [[ "$mode" == hostile ]]; then
    ip addr add "$trap_ip/16" dev vs
    "$QM_TEST_BIN_DIR/wsd_hostile_responder" vs "$server_ip" "$trap_ip" "$work/trap.log" \
        >"$work/responder.log" 2>&1 &
    pids+=("$!")
    expect="HOSTILEGOOD"
fi

# The client resolves the names found as the network's DNS would; its
# Samba client configuration is the fixture's (name resolve order = host).
echo "127.0.0.1 localhost" >"$work/hosts"
echo "$server_ip LANSCRYWSD lanscry-mdns.local HOSTILEGOOD" >>"$work/hosts"
in_client mount --bind "$work/hosts" /etc/hosts
if [[ "$mode" != hostile ]]; then
    in_client bash -c 'start_avahi lanscry-client vc' || fail "client avahi-daemon"
    pids+=("$(cat "$work/pid-dbus-lanscry-client")" "$(cat "$work/pid-avahi-lanscry-client")")
fi
if [[ "$mode" == bench ]]; then
    # shellcheck source=discovery-bench.sh
    . "$here/discovery-bench.sh"
    run_bench
    exit 0
fi
if [[ "$mode" == bounds ]]; then
    # shellcheck source=discovery-bounds.sh
    . "$here/discovery-bounds.sh"
    run_bounds
    exit 0
fi

# 1. lanscry-list --discover from the client.
start=$(date +%s%N)
in_client "$QM_BIN_DIR/lanscry-list" --discover --timeout 3 >"$work/discover.out" 2>"$work/discover.log"
status=$?
elapsed=$((($(date +%s%N) - start) / 1000000))
echo "lanscry-list --discover: exit $status after $elapsed ms:"
sed 's/^/  /' "$work/discover.out"
[[ $status == 0 ]] || fail "lanscry-list --discover exited $status"
((elapsed < 6000)) || fail "lanscry-list --discover took $elapsed ms for a 3 s round"
for name in $expect; do
    grep -q "^$name	" "$work/discover.out" || fail "lanscry-list --discover did not find $name"
done
if [[ "$mode" == real ]]; then
    # 1a. The round ends when the answers are in, well before its time-out
    # (both sides answer within about a second; the bound leaves room for
    # a loaded machine), with both machines found.
    start=$(date +%s%N)
    in_client "$QM_BIN_DIR/lanscry-list" --discover --timeout 5 >"$work/early.out" 2>"$work/early.log"
    status=$?
    early=$((($(date +%s%N) - start) / 1000000))
    echo "lanscry-list --discover --timeout 5: exit $status after $early ms"
    [[ $status == 0 ]] || fail "lanscry-list --discover --timeout 5 exited $status"
    ((early < 4000)) || fail "a 5 s round took $early ms: it did not end when the answers were in"
    for name in $expect; do
        grep -q "^$name	" "$work/early.out" || fail "the round that ended early did not find $name"
    done
    grep -q "^LANSCRYWSD	$server_ip	WS-Discovery\$" "$work/discover.out" ||
        fail "LANSCRYWSD's line is not name, address, WS-Discovery"
    grep -q "^lanscry-mdns.local	$server_ip	mDNS\$" "$work/discover.out" ||
        fail "lanscry-mdns.local's line is not name, address, mDNS"
else
    lines=$(wc -l <"$work/discover.out")
    grep -qv -e '^HOSTILEGOOD	' -e '^MANY-[0-9]*	' "$work/discover.out" &&
        fail "names that no well-formed reply gave: $(grep -v -e '^HOSTILEGOOD' -e '^MANY-' "$work/discover.out" | head -3)"
    many=$(grep -c '^MANY-' "$work/discover.out")
    ((many <= 256)) || fail "$many metadata fetches in one round (at most 256)"
    echo "hostile: $lines lines, $many MANY- names"
    [[ -s "$work/trap.log" ]] && fail "a fetch went to an address no reply came from: $(head -3 "$work/trap.log")"
fi

# 2. The dialog under Xvfb in the client: the list, a pick, its shares.
in_client env QM_SHOT_DIR="$shots" LANSCRY_EXPECT="$expect" LANSCRY_MODE="$mode" \
    bash "$support/xvfb-session.sh" "$QM_TEST_BIN_DIR/lanscry_discovery_probe" ||
    fail "the dialog's discovery probe failed"
if [[ "$mode" == hostile ]]; then
    [[ -s "$work/trap.log" ]] && fail "the dialog fetched from the trap: $(head -3 "$work/trap.log")"
    kill -0 "${pids[-1]}" 2>/dev/null || fail "the responder died (it should outlive the test)"
fi

# 2b. The same machines with names that nothing resolves (no DNS entry, as
# on a home network): each is listed at the address it was found at, by
# lanscry-list --discover --shares and by a pick in the dialog.
if [[ "$mode" == real ]]; then
    echo "127.0.0.1 localhost" >"$work/hosts-bare"
    in_client mount --bind "$work/hosts-bare" /etc/hosts
    # The client library caches the names it resolved above for minutes.
    in_client net cache flush >/dev/null 2>&1 || fail "net cache flush failed"
    for name in $expect; do
        in_client getent hosts "$name" >/dev/null && fail "$name still resolves in the client"
    done
    in_client "$QM_BIN_DIR/lanscry-list" --discover --shares --timeout 3 \
        >"$work/shares.out" 2>"$work/shares.log"
    status=$?
    echo "lanscry-list --discover --shares (names unresolved): exit $status"
    sed 's/^/  /' "$work/shares.out" "$work/shares.log"
    [[ $status == 0 ]] || fail "lanscry-list --discover --shares exited $status"
    for name in $expect; do
        grep -q "^$name	public	Disk Drive	" "$work/shares.out" ||
            fail "--discover --shares did not list $name's share public at its address"
    done
    in_client env QM_SHOT_DIR="$shots" LANSCRY_EXPECT="$expect" LANSCRY_MODE="$mode" \
        bash "$support/xvfb-session.sh" "$QM_TEST_BIN_DIR/lanscry_discovery_probe" ||
        fail "the dialog did not list the machines found at their addresses"
    in_client mount --bind "$work/hosts" /etc/hosts
fi

# 3. No route and no daemon: exit 1 with a reason.
if [[ "$mode" == real ]]; then
    unshare --net env DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/bus \
        "$QM_BIN_DIR/lanscry-list" --discover --timeout 1 >"$work/none.out" 2>"$work/none.log"
    status=$?
    echo "no source: exit $status: $(cat "$work/none.log")"
    [[ $status == 1 ]] || fail "with no route and no daemon, exit $status (want 1)"
    [[ -s "$work/none.out" ]] && fail "with no source, output: $(cat "$work/none.out")"
    grep -q 'multicast' "$work/none.log" && grep -q 'Avahi' "$work/none.log" ||
        fail "the reason names neither the route nor the daemon: $(cat "$work/none.log")"
fi
echo "PASS ($mode)"
