#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole tree with address and undefined-behaviour sanitizers
# (the asan preset, build-asan/) and runs every test there, GUI tests
# included. Leaks that libdbus, GLib under libsecret and Samba's talloc keep
# for the life of a process are suppressed by function in lsan.supp; nothing
# of ours is.
#   scripts/asan.sh [JOBS] [extra ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${1:-$(nproc)}"
shift || true
cd "$root"

# The same options for the build (test discovery runs the test programs)
# and for the tests. glib, libdbus and Samba's libraries have no frame
# pointers: the fast unwinder's stack of an allocation would end in them,
# and lsan.supp's entries, which name their functions, would match nothing.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:fast_unwind_on_malloc=0"
export LSAN_OPTIONS="suppressions=$root/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

source "$root/scripts/preset-run.sh"
run_preset asan "$jobs" "$@"
