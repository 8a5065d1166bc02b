#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tree's structure checks. Each prints nothing but its findings and
# fails when it has any.
#   scripts/structure.sh [functions|duplicates|spdx|appstream]...   (default: all four)
#   functions   no function of the product folders is longer than $max_lines
#               lines (clang-tidy's readability-function-size over the
#               release build's compile_commands.json: build first)
#   duplicates  no block of $min_tokens or more tokens appears twice in the
#               product folders (jscpd, pinned in scripts/jscpd/)
#   spdx        every source file and script that git tracks names its
#               licence in an SPDX-License-Identifier line near its top
#   appstream   appstreamcli validates the metainfo files of packaging/metainfo/
# scripts/setup.sh installs clang-tidy, appstream and jscpd.
set -euo pipefail

# The folders of the programs' own code; tests/, bench/ and fuzz/ are not held
# to the function length and duplicate rules.
products=(setscape lanscry common)
max_lines=60
min_tokens=50
spdx_line='SPDX-License-Identifier: GPL-3.0-or-later'
# Tracked files whose bytes are data that tests compare: never given a
# licence line even when their names look like sources.
spdx_data=('**/corpus/**' '**/testdata/**' '**/*.bmp' '**/*.png')

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

say() { echo "structure.sh: $*" >&2; }

need_products() {
  local d
  for d in "${products[@]}"; do
    [ -d "$d" ] || { say "the product folder $d/ is missing (update products in $0)"; return 1; }
  done
}

# clang-tidy on every product source of the build, $(nproc) at a time. Each
# run writes a file of its own, so that outputs do not interleave; headers of
# the product folders are checked through the sources that include them.
check_functions() {
  need_products || return 1
  command -v clang-tidy > /dev/null || { say "clang-tidy is not installed (bash scripts/setup.sh)"; return 1; }
  local db="$build/compile_commands.json"
  [ -f "$db" ] || { say "$db is missing (bash scripts/build.sh)"; return 1; }
  local prefix
  # The path of the tree as a regular expression: its special characters escaped.
  prefix="^$(printf '%s' "$root" | sed 's/[][\.*^$+?(){}|]/\\&/g')/($(IFS='|'; echo "${products[*]}"))/"
  # CMake writes one "file" entry a line.
  sed -n 's/^ *"file": *"\(.*\)",\{0,1\}$/\1/p' "$db" | grep -E "$prefix" | sort -u > "$work/sources" || true
  [ -s "$work/sources" ] || { say "no product source in $db"; return 1; }
  local config
  # A configuration given on the command line: no .clang-tidy file is read.
  # shellcheck disable=SC2089,SC2090
  config="{Checks: '-*,readability-function-size', CheckOptions: [{key: readability-function-size.LineThreshold, value: '$max_lines'}]}"
  mkdir -p "$work/tidy"
  # shellcheck disable=SC2090
  export build work config prefix
  # shellcheck disable=SC2016
  tr '\n' '\0' < "$work/sources" | xargs -0 -n 1 -P "$(nproc)" bash -c '
    out="$work/tidy/$(printf "%s" "$1" | md5sum | cut -c1-32)"
    clang-tidy -p "$build" --quiet -checks="-*,readability-function-size" -config="$config" \
      -header-filter="$prefix" "$1" > "$out.log" 2>&1 || echo "$1" > "$out.failed"' _
  local failed=0 f
  for f in "$work"/tidy/*.failed; do
    [ -e "$f" ] || continue
    say "clang-tidy could not read $(sed "s|^$root/||" "$f"):"
    grep -E 'error:' "${f%.failed}.log" | sed "s|^$root/||" | head -20 >&2
    failed=1
  done
  # A warning names the function at file:line:col; its note gives the lines.
  cat "$work"/tidy/*.log | awk -v root="$root/" '
    / warning: function .* exceeds recommended size\/complexity thresholds/ {
      split($1, at, ":"); file = at[1]
      if (index(file, root) == 1) file = substr(file, length(root) + 1)
      name = $0; sub(/^[^'\'']*'\''/, "", name); sub(/'\''.*$/, "", name)
      where = file ":" at[2]; next }
    where != "" && / note: [0-9]+ lines including whitespace and comments/ {
      n = $0; sub(/.* note: /, "", n); sub(/ lines.*/, "", n)
      print where " " name " " n " lines"; where = "" }' | sort -t: -k1,1 -k2,2n -u > "$work/long"
  if [ -s "$work/long" ]; then
    say "functions longer than $max_lines lines (file:line function lines):"
    sed 's/^/  /' "$work/long" >&2
    failed=1
  fi
  return "$failed"
}

check_duplicates() {
  need_products || return 1
  local jscpd="$root/scripts/jscpd/node_modules/.bin/jscpd"
  [ -x "$jscpd" ] || { say "jscpd is not installed in scripts/jscpd (bash scripts/setup.sh)"; return 1; }
  local formats=c,cpp,c-header,cpp-header status=0
  # Headers are c-header to jscpd; --cross-formats compares them with the
  # sources too. --min-lines 1: the token count alone decides.
  "$jscpd" --silent --no-colors --absolute --min-tokens "$min_tokens" --min-lines 1 \
    --format "$formats" --cross-formats "$formats" --fail-on-empty \
    --reporters json --output "$work/jscpd" "${products[@]}" > "$work/jscpd.log" 2>&1 || status=$?
  local report="$work/jscpd/jscpd-report.json"
  if [ ! -f "$report" ] || [ "$status" -ne 0 ]; then
    say "jscpd failed (status $status):"
    cat "$work/jscpd.log" >&2
    return 1
  fi
  # shellcheck disable=SC2016
  node -e '
    const [report, root] = process.argv.slice(1);
    const at = (f) => `${f.name.replace(root, "")}:${f.start}-${f.end}`;
    for (const d of JSON.parse(require("fs").readFileSync(report, "utf8")).duplicates)
      console.log(`  ${at(d.firstFile)} and ${at(d.secondFile)} (${d.lines} lines, ${d.tokens} tokens)`);
  ' "$report" "$root/" > "$work/duplicates"
  if [ -s "$work/duplicates" ]; then
    say "blocks of $min_tokens or more tokens that appear twice:"
    cat "$work/duplicates" >&2
    return 1
  fi
}

# Sources by name (C, C++, CMake, shell, Python), and any other file that
# starts with #! (.ci/run).
check_spdx() {
  local exclude=() p f missing=()
  for p in "${spdx_data[@]}"; do exclude+=(":(exclude,glob)$p"); done
  while IFS= read -r -d '' f; do
    case "$f" in
      *.c | *.cc | *.cpp | *.h | *.hpp | *.inc | *.cmake | *.cmake.in | CMakeLists.txt | */CMakeLists.txt | \
        *.sh | *.py) ;;
      *) [ "$(head -c 2 "$f" | tr '\0' ' ')" = '#!' ] || continue ;;
    esac
    head -n 5 "$f" | grep -qF "$spdx_line" || missing+=("$f")
  done < <(git ls-files -z -- . "${exclude[@]}")
  if [ ${#missing[@]} -ne 0 ]; then
    say "no '$spdx_line' in the first 5 lines of:"
    printf '  %s\n' "${missing[@]}" >&2
    return 1
  fi
}

# --strict fails on infos as well as warnings and errors. The one info left
# out is that the ids (example.quillmoor.*) may not be reverse domain names,
# which they are, of a domain reserved for examples.
check_appstream() {
  command -v appstreamcli > /dev/null || { say "appstreamcli is not installed (bash scripts/setup.sh)"; return 1; }
  local failed=0 f
  shopt -s nullglob
  local files=(packaging/metainfo/*.metainfo.xml)
  shopt -u nullglob
  [ ${#files[@]} -ne 0 ] || { say "no metainfo file in packaging/metainfo/"; return 1; }
  for f in "${files[@]}"; do
    if ! appstreamcli validate --no-net --strict --override=cid-maybe-not-rdns=pedantic "$f" \
      > "$work/appstream.log" 2>&1; then
      say "appstreamcli validate fails on $f:"
      cat "$work/appstream.log" >&2
      failed=1
    fi
  done
  return "$failed"
}

checks=("$@")
[ ${#checks[@]} -ne 0 ] || checks=(functions duplicates spdx appstream)
for c in "${checks[@]}"; do
  case "$c" in
    functions | duplicates | spdx | appstream) ;;
    *) say "unknown check '$c' (functions, duplicates, spdx, appstream)"; exit 2 ;;
  esac
done
status=0
for c in "${checks[@]}"; do
  case "$c" in
    functions) check_functions || status=1 ;;
    duplicates) check_duplicates || status=1 ;;
    spdx) check_spdx || status=1 ;;
    appstream) check_appstream || status=1 ;;
  esac
done
exit $status
