# SPDX-License-Identifier: GPL-3.0-or-later
# The cases of discovery-netns.sh bounds, sourced by it inside the server's
# namespaces once the client and its avahi-daemon run: uses its work, pids,
# in_client, server_ip, here and support. Each case prints its figures;
# run_bounds fails after all of them when any was out of bounds.

margin="${LANSCRY_BOUND_MARGIN_MS:-500}"
cases="${LANSCRY_BOUNDS_CASES:-daemon services flood stall}"
failures=()
peer="$QM_TEST_BIN_DIR/discovery_bounds_peer"
pin=()  # a command prefix for the client and the peer

want() { [[ " $cases " == *" $1 "* ]]; }

# lanscry-list --discover --timeout SECONDS in the client, as case NAME:
# sets status and elapsed (ms, from the start to the exit); the output in
# $work/NAME.out and $work/NAME.log. Notes a failure when it did not exit 0
# within SECONDS s and the margin; one that still runs 30 s later is killed.
discover() { # NAME SECONDS
    local name="$1" seconds="$2" start
    start=$(date +%s%N)
    in_client "${pin[@]}" timeout -s KILL $((seconds + 30)) \
        "$QM_BIN_DIR/lanscry-list" --discover --timeout "$seconds" \
        >"$work/$name.out" 2>"$work/$name.log"
    status=$?
    elapsed=$((($(date +%s%N) - start) / 1000000))
    local bound=$((seconds * 1000 + margin))
    echo "$name: exit $status after $elapsed ms (bound $bound ms), $(wc -l <"$work/$name.out") lines"
    ((elapsed <= bound)) || failures+=("$name: $elapsed ms for a $seconds s round")
    [[ $status == 0 ]] || failures+=("$name: exit $status: $(head -c 300 "$work/$name.log")")
}

# Starts the peer with ARGS on the server side; its pid in peer_pid, its
# output in $work/peer-MODE.log.
start_peer() { # MODE ARGS...
    "${pin[@]}" "$peer" "$@" >"$work/peer-$1.log" 2>&1 &
    peer_pid=$!
    pids+=("$peer_pid")
}

stop_peer() {
    kill "$peer_pid" 2>/dev/null
    wait "$peer_pid" 2>/dev/null
}

# Waits up to 20 s for a line matching PATTERN in FILE.
wait_log() { # FILE PATTERN
    for _ in $(seq 200); do
        grep -q "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# The client's avahi-daemon stopped: the daemon's bus takes every call and
# nothing answers. Then the dialog: Escape during its first round.
case_daemon() {
    local avahi
    avahi="$(cat "$work/pid-avahi-lanscry-client")"
    [[ "$(cat "/proc/$avahi/comm" 2>/dev/null)" == avahi-daemon ]] ||
        failures+=("process $avahi is not the client's avahi-daemon")
    kill -STOP "$avahi"
    discover stopped-daemon 3
    in_client bash "$support/xvfb-session.sh" \
        bash "$here/escape-xvfb.sh" "$QM_BIN_DIR/lanscry" "$margin" ||
        failures+=("the dialog with the daemon stopped: see above")
    kill -CONT "$avahi"
}

# 10,000 services on one peer, announced over and over for 6 s (the
# daemon is kept busy: each call waits behind the packets it reads), then
# only when asked: the round ends in time either way, and once the peer is
# quiet the host the services are on is found among them.
case_services() {
    start_peer mdns vs "$server_ip" 10000 200 6
    wait_log "$work/peer-mdns.log" '^announced' || failures+=("the mDNS peer announced nothing")
    discover services-busy 3
    wait_log "$work/peer-mdns.log" '^quiet' || failures+=("the mDNS peer never turned quiet")
    discover services-quiet 3
    grep -q "^lanscry-many.local	$server_ip	mDNS\$" "$work/services-quiet.out" ||
        failures+=("lanscry-many.local not found among the services: $(head -c 300 "$work/services-quiet.out")")
    stop_peer
}

# A flood of datagrams at the probe's port from 3, then 6 senders: each a
# ProbeMatches of 63 KB that answers the probe, so that reading one costs
# far more than sending it. The senders and the client share two CPUs, as
# on a small machine, where a flood hurts most. Rounds of 1 s: reading the
# first datagrams of a flood in full (kMaxDatagrams of them) takes longer.
case_flood() {
    local n i senders
    for i in $(seq 11 16); do
        ip addr add "169.254.10.$i/16" dev vs
    done
    pin=(taskset -c 0,1)
    for n in 3 6; do
        senders=()
        for i in $(seq 11 $((10 + n))); do
            senders+=("169.254.10.$i")
        done
        start_peer flood vs 60 "${senders[@]}"
        wait_log "$work/peer-flood.log" '^flooding' || failures+=("the flood peer did not start")
        discover flood-$n 1
        stop_peer
    done
    pin=()
}

# Endpoints that answer the probe and then stall, trickle or stream, ahead
# of a good one that answers 100 ms after them; the good one must be found
# in every round (of 2 s). First 60: 15 of them on the good machine's own
# address (a Get that stalls must make room), 45 dealt among three others.
# Then 180 among three others (the Gets go to the senders in turn).
case_stall() {
    local i
    for i in 21 22 23; do
        ip addr add "169.254.10.$i/16" dev vs
    done
    stall_rounds stall-60 20 15 45
    stall_rounds stall-180 10 0 180
}

stall_rounds() { # NAME ROUNDS OWN SPREAD
    local run found=0
    start_peer stall vs "$server_ip" 300 "$3" "$4" 169.254.10.21 169.254.10.22 169.254.10.23
    wait_log "$work/peer-stall.log" '^listening' || failures+=("the stalling peer did not start")
    for run in $(seq "$2"); do
        discover "$1-$run" 2
        grep -q '^BOUNDSGOOD	' "$work/$1-$run.out" && found=$((found + 1))
    done
    echo "$1: BOUNDSGOOD found in $found of $2 rounds"
    ((found == $2)) || failures+=("$1: BOUNDSGOOD found in only $found of $2 rounds")
    stop_peer
}

run_bounds() {
    local c
    for c in daemon services flood stall; do
        want "$c" && "case_$c"
    done
    ((${#failures[@]} == 0)) || fail "$(printf '%s\n' "${failures[@]}")"
    echo "PASS (bounds)"
}
