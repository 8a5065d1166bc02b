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
