#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages of scripts/packages.txt that are missing,
# Debian's nodejs and npm when there is no npm at all, and the pinned npm
# tools of scripts/jscpd/ (npm ci) when they are not installed as locked.
# Run as root (or with sudo available). Does nothing when all are present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# A machine may have its own Node.js and npm; Debian's are installed only
# where there is no npm.
command -v npm > /dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# jscpd for scripts/structure.sh, at the version of package-lock.json. The
# copy of the lock file in node_modules says what was installed last.
tools="$here/jscpd"
if ! cmp -s "$tools/package-lock.json" "$tools/node_modules/.installed-lock.json"; then
  echo "Installing the npm tools of scripts/jscpd (npm ci)"
  (cd "$tools" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  cp "$tools/package-lock.json" "$tools/node_modules/.installed-lock.json"
fi
