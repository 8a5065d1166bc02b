#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks one Debian package made from this build.
#   check-package.sh DEB_DIR PACKAGE VERSION FILES_LIST [options]
#     --depends PKG      Depends names PKG (repeatable)
#     --recommends PKG   Recommends names PKG (repeatable)
#     --tool PROGRAM     a command-line program of the package (repeatable)
#     --discover-tool PROGRAM  PROGRAM --discover, run from the extracted
#                        package in a network namespace of its own with no
#                        system bus, reaches its discovery plugin: it says
#                        that no discovery source could run (skipped with a
#                        note where no namespace can be made)
# - the control fields: name, version, maintainer with an address, section,
#   an extended description, the computed Depends and the Recommends;
# - the contents (dpkg-deb -c) are exactly FILES_LIST, owned by root, with
#   the modes of programs and data; the programs and the plugins in
#   /usr/lib/TRIPLET/PACKAGE/ are stripped, and the plugins load;
# - from the package extracted with dpkg-deb -x: every tool answers --help
#   (and --version when its help offers it, with VERSION); every manual page
#   and the changelog are compressed with gzip -9n, the pages render without
#   warnings, name VERSION and cover every long option of the tool's --help;
#   the changelog's entry is VERSION; the metainfo and desktop files validate;
#   the Description is the metainfo's summary and description; each hicolor
#   icon is a PNG of the size its folder names.
set -u
dir="$1" package="$2" version="$3" files="$4"
shift 4
depends=() recommends=() tools=() discover_tools=()
while [ $# -gt 0 ]; do
  case "$1" in
    --depends) depends+=("$2") ;;
    --recommends) recommends+=("$2") ;;
    --tool) tools+=("$2") ;;
    --discover-tool) discover_tools+=("$2") ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
for tool in dpkg-deb dpkg-parsechangelog man appstreamcli desktop-file-validate /usr/bin/python3; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed (scripts/setup.sh)" >&2; exit 1; }
done

shopt -s nullglob
debs=("$dir/${package}_${version}_"*.deb)
if [ ${#debs[@]} -ne 1 ]; then
  echo "FAIL: expected one ${package}_${version}_*.deb in $dir, found: $(ls "$dir")" >&2
  exit 1
fi
deb="${debs[0]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A comma-separated relation field names PKG (with or without a version).
names() { printf '%s\n' "$1" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//'; }

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package is '$(field Package)', not $package"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
field Maintainer | grep -Eq '^[^<]*[^ <] <[^@<> ]+@[^@<> ]+\.[^@<> ]+>$' ||
  fail "Maintainer '$(field Maintainer)' is not NAME <ADDRESS>"
[ -n "$(field Section)" ] || fail "no Section"
description="$(field Description)"
[ "$(printf '%s\n' "$description" | sed 1d | grep -c '[a-z]')" -ge 2 ] ||
  fail "the extended description is missing: $description"
depends_field="$(field Depends)"
for d in "${depends[@]}"; do
  names "$depends_field" | grep -qx "$d" || fail "Depends lacks $d: $depends_field"
done
# dpkg-shlibdeps gives the C library a minimum version.
printf '%s\n' "$depends_field" | grep -Eq '(^|, )libc6 \(>= [0-9]' ||
  fail "Depends was not computed by dpkg-shlibdeps: $depends_field"
recommends_field="$(field Recommends)"
for r in "${recommends[@]}"; do
  names "$recommends_field" | grep -qx "$r" || fail "Recommends lacks $r: $recommends_field"
done

# Contents: the files (not the folders) are exactly the list.
dpkg-deb -c "$deb" > "$work/contents"
awk '$1 !~ /^d/ {print $6}' "$work/contents" | sort > "$work/have"
sort "$files" > "$work/want"
if ! diff -u "$work/want" "$work/have" > "$work/diff"; then
  fail "contents differ from $(basename "$files") (- missing, + extra):"
  sed -n '3,$p' "$work/diff" | grep '^[-+]' >&2
fi
while read -r mode owner _ _ _ path _; do
  case "$mode" in
    d*) want_mode=drwxr-xr-x ;;
    *) case "$path" in ./usr/bin/* | ./usr/libexec/*/*) want_mode=-rwxr-xr-x ;; *) want_mode=-rw-r--r-- ;; esac ;;
  esac
  [ "$mode" = "$want_mode" ] || fail "$path has mode $mode, not $want_mode"
  [ "$owner" = root/root ] || fail "$path is owned by $owner"
done < "$work/contents"

# The programs, run from the extracted package.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for tool in "${tools[@]}"; do
  exe="$root/usr/bin/$tool"
  [ -x "$exe" ] || { fail "$tool is not in the package"; continue; }
  help="$("$exe" --help 2>"$work/err")"
  status=$?
  [ $status -eq 0 ] || fail "$tool --help exits with $status: $(cat "$work/err")"
  printf '%s\n' "$help" | head -1 | grep -q "^Usage: $tool" ||
    fail "$tool --help does not start with its usage: $(printf '%s\n' "$help" | head -1)"
  if printf '%s\n' "$help" | grep -q -- '--version'; then
    out="$("$exe" --version 2>"$work/err")"
    status=$?
    [ $status -eq 0 ] || fail "$tool --version exits with $status: $(cat "$work/err")"
    printf '%s\n' "$out" | grep -qF "$version" || fail "$tool --version says '$out', not $version"
  fi
  # Every long option of the help is in the tool's manual page.
  page="$root/usr/share/man/man1/$tool.1.gz"
  if [ -f "$page" ]; then
    gzip -dc "$page" | sed 's/\\-/-/g' > "$work/page"
    for option in $(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z0-9-]*' | sort -u); do
      grep -qF -- "$option" "$work/page" || fail "$tool.1 does not describe $option"
    done
  fi
done
for exe in "$root"/usr/bin/* "$root"/usr/libexec/*/* "$root"/usr/lib/*/"$package"/*.so; do
  [ -e "$exe" ] || continue
  readelf -S "$exe" | grep -q ' \.symtab ' && fail "${exe#"$root"} is not stripped"
done
# The programs' plugins (in their private folder) load: every library they
# need is installed, and nothing in them is left unresolved.
for plugin in "$root"/usr/lib/*/"$package"/*.so; do
  [ -e "$plugin" ] || continue
  out="$(/usr/bin/python3 -c 'import ctypes, sys; ctypes.CDLL(sys.argv[1], mode=ctypes.RTLD_LOCAL)' "$plugin" 2>&1)" ||
    fail "${plugin#"$root"} does not load: $out"
done
for tool in "${discover_tools[@]}"; do
  if ! unshare -n true 2> /dev/null; then
    echo "note: no network namespace can be made here; $tool --discover is not run" >&2
    continue
  fi
  out="$(DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent unshare -n "$root/usr/bin/$tool" \
    --discover --timeout 1 2>&1)"
  printf '%s\n' "$out" | grep -q 'no discovery source could run' ||
    fail "$tool --discover does not reach its plugin in the package: $out"
done
# Programs for users have a manual page; helpers in libexec, which only
# the programs start, do not.
for exe in "$root"/usr/bin/*; do
  [ -f "$root/usr/share/man/man1/$(basename "$exe").1.gz" ] || fail "$(basename "$exe") has no manual page"
done

# gzip -9n: the file is what compressing its content again gives.
check_gzip() {
  gzip -dc "$1" | gzip -9n | cmp -s - "$1" || fail "${1#"$root"} is not compressed with gzip -9n"
}
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name="${page#"$root"}"
  check_gzip "$page"
  warnings="$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 > /dev/null)"
  [ -z "$warnings" ] || fail "$name renders with warnings: $warnings"
  gzip -dc "$page" | grep -E '^\.TH ' | grep -qF " $version\"" || fail "$name does not name version $version"
done

doc="$root/usr/share/doc/$package"
if [ -f "$doc/changelog.gz" ]; then
  check_gzip "$doc/changelog.gz"
  gzip -dc "$doc/changelog.gz" > "$work/changelog"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Source)" = "$package" ] ||
    fail "the changelog is not $package's"
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's latest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version), not $version"
fi
head -1 "$doc/copyright" 2>/dev/null | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"

# Each hicolor icon is a PNG of the size its folder names (NxN).
for icon in "$root"/usr/share/icons/hicolor/*/apps/*.png; do
  [ -e "$icon" ] || continue
  folder="$(basename "$(dirname "$(dirname "$icon")")")"
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { fail "${icon#"$root"} is not a PNG"; continue; }
  dims="$(od -An -j16 -N8 -tu1 "$icon" |
    awk '{printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8}')"
  [ "$dims" = "$folder" ] || fail "${icon#"$root"} is $dims, not $folder"
done
for desktop in "$root"/usr/share/applications/*.desktop; do
  out="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $out"
done
for meta in "$root"/usr/share/metainfo/*.xml; do
  out="$(appstreamcli validate --no-net "$meta" 2>&1)" || fail "appstreamcli validate: $out"
  launchable="$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$meta")"
  [ -n "$launchable" ] && [ -f "$root/usr/share/applications/$launchable" ] ||
    fail "$(basename "$meta") launches '$launchable', which is not in the package"
  grep -q "<release version=\"$version\"" "$meta" || fail "$(basename "$meta") has no release $version"
  out="$(field Description | "$here/same-description.py" "$meta" 2>&1)" || fail "$out"
done

if [ $failures -ne 0 ]; then
  echo "$package: $failures failures" >&2
  exit 1
fi
echo "$package $version: control, contents, programs, pages and metadata as expected"
