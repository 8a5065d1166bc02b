#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats every C and C++ file of the tree with the checked-in .clang-format.
# With --check, changes nothing and fails, listing the files, when any drifts.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if ! command -v clang-format > /dev/null; then
  echo "format.sh: clang-format is not installed (bash scripts/setup.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' '*.inc')
if [ "${1:-}" = "--check" ]; then
  drift=()
  for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" > /dev/null 2>&1; then
      drift+=("$f")
    fi
  done
  if [ ${#drift[@]} -ne 0 ]; then
    echo "format.sh: these files differ from .clang-format (run bash scripts/format.sh):" >&2
    printf '  %s\n' "${drift[@]}" >&2
    exit 1
  fi
  echo "format.sh: ${#files[@]} files match .clang-format"
  exit 0
fi
clang-format -i "${files[@]}"
