#!/bin/sh
# SPDX-License-Identifier: MIT
# The README and the pages under doc/ name repository paths and symbols; a
# file moved or a symbol renamed must not leave them pointing at nothing.
# Fails, naming each one, when:
# - a path in backticks (`src/...`, `tests/...`, `scripts/...`, `bench/...`,
#   `fuzz/...`, `doc/...`, `debian/...`, `completion/...`, `.ci/...`) does not
#   exist; a command in backticks is checked by its first word;
# - a symbol of the "Where to look" table is not a word of the file it is
#   named with: each cell holds "`FILE`: `Symbol`, `Symbol`; `FILE`: ...".
# Usage: doc_paths_test.sh PROJECT_DIR
set -u
project=${1:?usage: doc_paths_test.sh PROJECT_DIR}
cd "$project" || exit 1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pages=README.md
for page in doc/*.md; do [ -f "$page" ] && pages="$pages $page"; done

# Every backticked text outside fenced blocks, one a line: "page<TAB>text".
backticked() {
  for page in $pages; do
    awk -v page="$page" '
      /^[ \t]*```/ { fenced = !fenced; next }
      fenced { next }
      {
        line = $0
        while (match(line, /`[^`]+`/)) {
          print page "\t" substr(line, RSTART + 1, RLENGTH - 2)
          line = substr(line, RSTART + RLENGTH)
        }
      }' "$page"
  done
}

checked=0
backticked > "$work/backticked"
while IFS='	' read -r page text; do
  first=${text%% *}
  case $first in
    src/* | tests/* | scripts/* | bench/* | fuzz/* | doc/* | debian/* | completion/* | .ci/*) ;;
    *) continue ;;
  esac
  checked=$((checked + 1))
  # A pattern such as `tests/unit/*_test.cpp` must match a file.
  # shellcheck disable=SC2086
  set -- $first
  [ -e "$1" ] || fail "$page names $first, which is not in the repository"
done < "$work/backticked"
[ "$checked" -gt 0 ] || fail "no repository path found in backticks in $pages"

# The rows of the "Where to look" table: its cells after the first column.
table=$(awk '
  /^## / { inside = ($0 == "## Where to look"); next }
  inside && /^\|/ && !/^\|[- |]*$/ {
    sub(/^\|[^|]*\|/, ""); sub(/\|[ \t]*$/, ""); print
  }' doc/developers.md)
[ -n "$table" ] || fail "doc/developers.md has no \"Where to look\" table"
pairs=0
printf '%s\n' "$table" | tr ';' '\n' > "$work/cells"
while IFS= read -r part; do
  # shellcheck disable=SC2016 # the backticks are the text looked for
  words=$(printf '%s\n' "$part" | grep -o '`[^`]*`' | tr -d '`')
  [ -n "$words" ] || continue
  file=$(printf '%s\n' "$words" | head -n 1)
  case $file in */*) ;; *) continue ;; esac  # the header row
  [ -f "$file" ] || { fail "the where-to-look table names $file, which is not a file"; continue; }
  for symbol in $(printf '%s\n' "$words" | tail -n +2); do
    pairs=$((pairs + 1))
    grep -qwF -- "$symbol" "$file" || fail "the where-to-look table names $symbol in $file, which has no such word"
  done
done < "$work/cells"
[ "$pairs" -gt 0 ] || fail "the where-to-look table names no symbol beside a file"

[ "$failures" -eq 0 ] || { echo "$failures fault(s) in the paths and symbols the documentation names"; exit 1; }
echo "every path and symbol the documentation names is there"
