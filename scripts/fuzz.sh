#!/bin/bash
# Runs one libFuzzer target for a while and keeps its corpus minimal in the repo.
#   scripts/fuzz.sh TARGET SECONDS [JOBS]
# TARGET: settings_store, share_records, ... (see fuzz/CMakeLists.txt).
# Builds build-fuzz/ with clang (address + undefined sanitizers, coverage in
# every library), fuzzes from fuzz/corpus/TARGET into a work folder, merges
# what is new back into fuzz/corpus/TARGET (libFuzzer's minimising merge),
# and appends a line with the executions to fuzz/runs.log. Crashes land in
# build-fuzz/artifacts/TARGET/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?target}"
seconds="${2:?seconds}"
jobs="${3:-1}"
cd "$root"

if [ ! -f build-fuzz/CMakeCache.txt ]; then
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF -DQM_FUZZ=ON \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
fi
cmake --build build-fuzz -j "$(nproc)" --target "fuzz_$target" >/dev/null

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
  *) opts+=(-max_len=8192) ;;
esac

export ASAN_OPTIONS="detect_leaks=1:suppressions=$root/lsan.supp:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/lsan.supp:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
if [ "$jobs" -gt 1 ]; then
  "$bin" "${opts[@]}" -fork="$jobs" -ignore_crashes=1 "$work" >"$log" 2>&1 || status=$?
else
  "$bin" "${opts[@]}" "$work" >"$log" 2>&1 || status=$?
fi
# Fork mode prints "stat::number_of_executed_units" per job; sum them all.
execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | awk '{s+=$2} END {print s+0}')"
if [ "$execs" = 0 ]; then
  execs="$(grep -o '#[0-9]*' "$log" | tail -1 | tr -d '#')"
fi
crashes="$(find "$artifacts" -type f | wc -l)"

# Minimise: keep only inputs that add coverage.
merged="$root/build-fuzz/merged/$target"
rm -rf "$merged"
mkdir -p "$merged"
"$bin" -merge=1 "${opts[@]:3:2}" "$merged" "$corpus" "$work" >>"$log" 2>&1
rm -f "$corpus"/*
cp "$merged"/* "$corpus"/
files="$(find "$corpus" -type f | wc -l)"
bytes="$(du -sb "$corpus" | cut -f1)"

line="$(date -u +%Y-%m-%dT%H:%MZ) $target ${seconds}s jobs=$jobs execs=$execs exit=$status artifacts=$crashes corpus=${files}files/${bytes}B"
echo "$line" | tee -a "$root/fuzz/runs.log"
echo "log: $log"
exit "$status"
