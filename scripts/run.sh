#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts Setscape (or Lanscry: run.sh lanscry).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-setscape}"
case "$program" in
  setscape|lanscry) ;;
  *) echo "usage: run.sh [setscape|lanscry]" >&2; exit 2 ;;
esac
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
exec "$root/build/bin/$program"
