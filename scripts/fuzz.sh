#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one libFuzzer target for a while and keeps its corpus minimal in the repo.
#   scripts/fuzz.sh TARGET SECONDS
# TARGET: settings_store, share_records, spot_file, packed_dib, wsd_replies,
# wsd_datagram, listing_frames, position_text (see fuzz/CMakeLists.txt). Several targets
# may run at once, each in its own invocation.
# Builds build-fuzz/ with clang (address + undefined sanitizers, coverage in
# every library), fuzzes from fuzz/corpus/TARGET into a work folder, merges
# what is new back into fuzz/corpus/TARGET (libFuzzer's minimising merge),
# and appends a line with the executions to fuzz/runs.log. Crashes land in
# build-fuzz/artifacts/TARGET/; once fixed, copy one into the corpus as
# regress-NAME.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?target}"
seconds="${2:?seconds}"
cd "$root"

# One build at a time when several targets start together.
mkdir -p build-fuzz
(
  flock 9
  if [ ! -f build-fuzz/CMakeCache.txt ]; then
    flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF -DQM_FUZZ=ON \
      -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  fi
  cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$target" >/dev/null
) 9>build-fuzz/.build-lock || { echo "fuzz.sh: the build of fuzz_$target failed" >&2; exit 1; }

bin="$root/build-fuzz/fuzz/bin/fuzz_$target"
corpus="$root/fuzz/corpus/$target"
work="$root/build-fuzz/work/$target"
artifacts="$root/build-fuzz/artifacts/$target"
log="$root/build-fuzz/logs/$target.$(date -u +%Y%m%dT%H%M%S).log"
mkdir -p "$corpus" "$work" "$artifacts" "$(dirname "$log")"
cp -n "$corpus"/* "$work"/ 2>/dev/null || true

opts=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/"
      -timeout=10 -rss_limit_mb=2048)
case "$target" in
  settings_store) opts+=(-max_len=16384 -dict="$root/fuzz/dict/settings_store.dict") ;;
  wsd_replies | wsd_datagram) opts+=(-max_len=16384 -dict="$root/fuzz/dict/wsd_replies.dict") ;;
  position_text) opts+=(-max_len=8192 -dict="$root/fuzz/dict/position_text.dict") ;;
  *) opts+=(-max_len=8192) ;;
esac

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/lsan.supp:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
"$bin" "${opts[@]}" "$work" >"$log" 2>&1 || status=$?
execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{print $2}' | tail -1)"
crashes="$(find "$artifacts" -type f | wc -l)"

# Minimise: keep only inputs that add coverage, plus every regress-* file
# (inputs that once found a fault, kept under their names).
merged="$root/build-fuzz/merged/$target"
rm -rf "$merged"
mkdir -p "$merged"
"$bin" -merge=1 "${opts[@]:3:2}" "$merged" "$corpus" "$work" >>"$log" 2>&1
find "$corpus" -type f ! -name 'regress-*' -delete
cp -n "$merged"/* "$corpus"/
files="$(find "$corpus" -type f | wc -l)"
bytes="$(du -sb "$corpus" | cut -f1)"

line="$(date -u +%Y-%m-%dT%H:%MZ) $target ${seconds}s execs=${execs:-?} exit=$status artifacts=$crashes corpus=${files}files/${bytes}B"
echo "$line" | tee -a "$root/fuzz/runs.log"
echo "log: $log"
exit "$status"
