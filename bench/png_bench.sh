#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# png_bench.sh BIN_DIR [RUNS] [SIZE]
#
# setscape-render's full view (default settings) at SIZE pixels (16384) as a
# BMP and as a PNG, alternating, in one run: the median wall time of each,
# their ratio, the sizes and each one's peak resident memory
# (/usr/bin/time -v); then png_bench for the indexed file against an RGB
# one of the same view.

set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bin="${1:?usage: $0 BIN_DIR [runs] [size]}"
runs="${2:-7}"
size="${3:-16384}"
render="$bin/setscape-render"

# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/config"
export XDG_CONFIG_HOME="$work/config"

# One warm-up run each.
time_ms "$render" --quiet --size "$size" "$work/v.bmp" >/dev/null
time_ms "$render" --quiet --size "$size" "$work/v.png" >/dev/null

bmp=()
png=()
for ((i = 0; i < runs; ++i)); do
    bmp+=("$(time_ms "$render" --quiet --size "$size" "$work/v.bmp")")
    png+=("$(time_ms "$render" --quiet --size "$size" "$work/v.png")")
done
bmp_median=$(printf '%s\n' "${bmp[@]}" | median)
png_median=$(printf '%s\n' "${png[@]}" | median)

peak() {
    /usr/bin/time -v "$render" --quiet --size "$size" "$1" 2>&1 >/dev/null |
        awk -F': ' '/Maximum resident set size/ { printf "%.1f MiB", $2 / 1024 }'
}

printf 'setscape-render, the full view at %d pixels, %d runs each, alternating\n' "$size" "$runs"
printf 'BMP  median %8.1f ms  %12d bytes  peak %s\n' "$bmp_median" \
    "$(stat -c %s "$work/v.bmp")" "$(peak "$work/v.bmp")"
printf 'PNG  median %8.1f ms  %12d bytes  peak %s\n' "$png_median" \
    "$(stat -c %s "$work/v.png")" "$(peak "$work/v.png")"
awk -v a="$png_median" -v b="$bmp_median" \
    'BEGIN { printf "ratio PNG / BMP: %.2f (below 1: the PNG is faster)\n", a / b }'
rm -f "$work/v.bmp" "$work/v.png"

if [[ -x "$bin/png_bench" ]]; then
    "$bin/png_bench" "$size" 5 "$work"
fi
