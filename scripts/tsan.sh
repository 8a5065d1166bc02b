#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole tree with the thread sanitizer (the tsan preset,
# build-tsan/) and runs the tests that start threads of ours: discovery,
# the saved logins and the listing, and the renderers. The libraries are
# not instrumented; what they do is not checked (see tsan.supp), and any
# report that stays in one of their functions is suppressed there by
# function; nothing of ours is.
#   scripts/tsan.sh [JOBS] [extra ctest arguments...]
# With extra arguments these take the place of the default test selection
# (for instance -R 'Grid' or nothing but -L gui).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-$(nproc)}"
shift || true
cd "$root"

# The same options for the build (test discovery runs the test programs)
# and for the tests. halt_on_error stops a test at its first race, so the
# race shows as a failure of that test. ignore_noninstrumented_modules: the
# libraries' own hand-overs between their threads are under locks the
# sanitizer cannot see (tsan.supp says more); our code is checked in full.
# die_after_fork=0: the sanitizer takes the listing helper's posix_spawn for
# a fork, and the dialog, which goes on starting threads after it, would
# die as a child that had not run exec yet. atexit_sleep_ms=0: by default
# every process sleeps a second at exit, which the bounds on how soon a
# program ends would count.
export TSAN_OPTIONS="suppressions=$root/tsan.supp:ignore_noninstrumented_modules=1:die_after_fork=0:halt_on_error=1:second_deadlock_stack=1:history_size=4:atexit_sleep_ms=0"
# GLib's slice allocator hides frees from the sanitizer.
export G_SLICE=always-malloc
# The discovery bounds are timing checks: under this sanitizer the programs
# run several times slower, so their margin past the time-out is widened
# here; the release build's tests hold the real 500 ms.
export LANSCRY_BOUND_MARGIN_MS="${LANSCRY_BOUND_MARGIN_MS:-3000}"

if (($# == 0)); then
  set -- -R 'discovery|Discovery|credential|Credential|login|Login|secret|Secret|listing|Listing|Grid|engine|Engine|render|Render'
fi

source "$root/scripts/preset-run.sh"
run_preset tsan "$jobs" "$@"
