#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the release tree in build/ (programs in build/bin/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
extra=()
if [ "${CI:-}" = "true" ]; then
  extra+=(-DQM_WERROR=ON)
fi
cmake --preset release "${extra[@]}" > build-configure.log 2>&1 || { cat build-configure.log; exit 1; }
rm -f build-configure.log
cmake --build --preset release -j "$(nproc)"
