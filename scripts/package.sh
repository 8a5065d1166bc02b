#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian packages setscape and lanscry from the release build into
# build/packages/ (installs what is missing and builds first).
#   scripts/package.sh            set-up, build, then both packages
#   scripts/package.sh --no-build both packages from the build as it is
# Each package has a CPack configuration of its own (packaging/CMakeLists.txt),
# since CPack's DEB generator gives all components of one run one version.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
if [ "${1:-}" != "--no-build" ]; then
  bash scripts/setup.sh
  bash scripts/build.sh
fi
out="$root/build/packages"
bash "$root/packaging/make-debs.sh" "$root/build" "$out"
ls -1 "$out"/*.deb
