# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the sanitizer scripts: run_preset PRESET JOBS [ctest arguments...]
# builds the preset, runs its tests, prints the build and test times and
# exits with ctest's status.
run_preset() {
  local preset="$1" jobs="$2" start built done_ status=0
  shift 2
  start=$(date +%s)
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  built=$(date +%s)
  ctest --preset "$preset" -j "$jobs" --timeout 900 "$@" || status=$?
  done_=$(date +%s)
  echo "$preset: build $((built - start)) s, tests $((done_ - built)) s, jobs $jobs"
  exit "$status"
}
