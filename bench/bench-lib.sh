# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts.

# Milliseconds (fractional) that one command takes, its output thrown away.
time_ms() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 </dev/null
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))" | awk '{ printf "%.1f\n", $1 / 1000 }'
}

# The median of the numbers on standard input, one a line.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Prints "ratio LABEL: A/B", with "(goal: at most GOAL)" when GOAL is given.
ratio() {
    awk -v label="$1" -v a="$2" -v b="$3" -v goal="$4" 'BEGIN {
        printf "ratio %s: %.2f", label, a / b
        if (goal != "") printf " (goal: at most %.2f)", goal
        printf "\n" }'
}

# The shared libraries that one run of a command and every program it starts
# load, the dynamic loader's own count (LD_DEBUG=libs, one file a process).
libraries_loaded() {
    local dir
    dir="$(mktemp -d)"
    LD_DEBUG=libs LD_DEBUG_OUTPUT="$dir/libs" "$@" >/dev/null 2>&1 </dev/null
    cat "$dir"/libs.* 2>/dev/null | grep -c 'calling init:'
    rm -rf "$dir"
}
