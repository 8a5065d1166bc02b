#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs CPack once per package on a configured and built tree.
#   make-debs.sh BUILD_DIR OUT_DIR [PACKAGE...]   (default: setscape lanscry)
# OUT_DIR receives PACKAGE_VERSION_ARCH.deb; CPack works in OUT_DIR/.cpack.
set -euo pipefail
build="$1" out="$2"
shift 2
packages=("$@")
[ ${#packages[@]} -ne 0 ] || packages=(setscape lanscry)
# Directories in the packages are 0755 and files 0644 whatever the caller's
# umask: the install creates them.
umask 022
# CPack builds the tree's preinstall target first; a parallel make walks the
# up-to-date tree in a fraction of the time of a serial one.
export MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}"
mkdir -p "$out"
for p in "${packages[@]}"; do
  config="$build/packaging/CPackConfig-$p.cmake"
  [ -f "$config" ] || { echo "make-debs.sh: $config is missing (configure the build first)" >&2; exit 1; }
  rm -f "$out/${p}"_*.deb
  log="$out/.cpack/$p.log"
  mkdir -p "$out/.cpack"
  if ! cpack --config "$config" -B "$out/.cpack" > "$log" 2>&1; then
    cat "$log" >&2
    echo "make-debs.sh: cpack failed for $p" >&2
    exit 1
  fi
  mv "$out/.cpack/${p}"_*.deb "$out/"
done
