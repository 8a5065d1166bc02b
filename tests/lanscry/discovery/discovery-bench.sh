# SPDX-License-Identifier: GPL-3.0-or-later
# The bench of discovery-netns.sh bench, sourced by it inside the server's
# namespaces once wsdd, the server's avahi-daemon with its _smb._tcp
# service and the client's avahi-daemon run: uses its work, in_client,
# expect and here. lanscry-list --discover (its default time-out) and
# avahi-browse -rt _smb._tcp from the client, alternating; prints the
# median wall time of each (from the start to the exit, nsenter included
# for both), their ratio, and in how many runs each found what it looks
# for.

# shellcheck source=../../../bench/bench-lib.sh
. "$here/../../../bench/bench-lib.sh"

# Runs NAME's command in the client; its wall time in ms goes to stdout,
# its output to $work/NAME.out.
bench_once() { # NAME COMMAND...
    local name="$1" start end
    shift
    start=$(date +%s%N)
    in_client "$@" >"$work/$name.out" 2>"$work/$name.log" </dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))" | awk '{ printf "%.1f\n", $1 / 1000 }'
}

# Whether the last lanscry-list run found every expected name.
found_all() {
    local name
    for name in $expect; do
        grep -q "^$name	" "$work/ours.out" || return 1
    done
}

run_bench() {
    local runs="${LANSCRY_BENCH_RUNS:-15}" i ours=() theirs=() ours_found=0 theirs_found=0
    local list=("$QM_BIN_DIR/lanscry-list" --discover)
    local browse=(avahi-browse -rtp _smb._tcp)
    # The service is up once the server's daemon has established it.
    for i in $(seq 200); do
        grep -q 'Established' "$work/publish.log" && break
        sleep 0.1
    done
    grep -q 'Established' "$work/publish.log" || fail "avahi-publish did not establish the service"
    # One warm-up run each.
    bench_once ours "${list[@]}" >/dev/null
    bench_once theirs "${browse[@]}" >/dev/null
    for ((i = 0; i < runs; ++i)); do
        ours+=("$(bench_once ours "${list[@]}")")
        found_all && ours_found=$((ours_found + 1))
        theirs+=("$(bench_once theirs "${browse[@]}")")
        grep -q '^=;.*;lanscry-mdns\.local;' "$work/theirs.out" && theirs_found=$((theirs_found + 1))
    done
    local ours_median theirs_median
    ours_median=$(printf '%s\n' "${ours[@]}" | median)
    theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
    printf 'two namespaces: wsdd (LANSCRYWSD) and avahi-daemon (lanscry-mdns.local) on one side, %d runs each\n' "$runs"
    printf 'lanscry-list --discover         median %8.1f ms  (min %s, max %s; both found in %d of %d)\n' \
        "$ours_median" "$(printf '%s\n' "${ours[@]}" | sort -g | head -1)" \
        "$(printf '%s\n' "${ours[@]}" | sort -g | tail -1)" "$ours_found" "$runs"
    printf 'avahi-browse -rt _smb._tcp      median %8.1f ms  (min %s, max %s; resolved in %d of %d)\n' \
        "$theirs_median" "$(printf '%s\n' "${theirs[@]}" | sort -g | head -1)" \
        "$(printf '%s\n' "${theirs[@]}" | sort -g | tail -1)" "$theirs_found" "$runs"
    awk -v a="$ours_median" -v b="$theirs_median" \
        'BEGIN { printf "ratio lanscry-list / avahi-browse: %.2f\n", a / b }'
}
