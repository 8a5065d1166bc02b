#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs lintian on every package in a folder and fails on any error tag (or
# when lintian itself fails). All tags, info included, are printed.
#   lintian-check.sh DEB_DIR
set -eu
dir="$1"
command -v lintian > /dev/null || { echo "lintian is not installed (scripts/setup.sh)" >&2; exit 1; }
shopt -s nullglob
debs=("$dir"/*.deb)
[ ${#debs[@]} -ne 0 ] || { echo "no package in $dir" >&2; exit 1; }
# lintian leaves temporary files of its own (mldbm-elf-*) in TMPDIR: it
# gets a folder that goes with this script.
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
status=0
output="$(TMPDIR="$tmp" lintian --fail-on error --display-info "${debs[@]}" 2>&1)" || status=$?
# CI runs as root, which lintian only remarks on.
printf '%s\n' "$output" | grep -v '^running with root privileges' || true
if [ $status -ne 0 ]; then
  echo "lintian failed (status $status) on: ${debs[*]##*/}" >&2
  exit 1
fi
echo "lintian: no errors in ${debs[*]##*/}"
