#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a prefix of its own and checks what the viewer
# puts there.   install-check.sh BUILD_DIR PREFIX
set -eu
build="$1" prefix="$2"
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for f in bin/setscape share/applications/setscape.desktop \
         share/icons/hicolor/16x16/apps/setscape.png share/icons/hicolor/32x32/apps/setscape.png \
         share/icons/hicolor/48x48/apps/setscape.png share/icons/hicolor/256x256/apps/setscape.png; do
  if [ ! -s "$prefix/$f" ]; then
    echo "missing: $f" >&2
    status=1
  fi
done
[ -x "$prefix/bin/setscape" ] || { echo "not executable: bin/setscape" >&2; status=1; }
grep -qx 'Comment=Setscape Set Generator' "$prefix/share/applications/setscape.desktop" ||
  { echo "desktop entry without its comment" >&2; status=1; }
exit $status
