#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one shell's completion of kaldorex in that shell, scripted, and checks
# what it offers for a table of command lines.
# Usage: offers.sh bash|zsh|fish COMPLETION_DIR
set -eu
shell=$1
dir=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
command -v "$shell" >/dev/null 2>&1 || { echo "$shell is not installed"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/c/WC30/sub" "$tmp/c/WC31" "$tmp/d/BBS" "$tmp/outside"
: > "$tmp/c/notadir"

# What the shell offers for the command line $1, one a line, sorted.
offers() {
  case $shell in
    bash) bash --norc --noprofile "$here/bash_offers.bash" "$dir/kaldorex.bash" "$1" ;;
    zsh) zsh -f "$here/zsh_offers.zsh" "$dir" "$1" ;;
    fish) fish --no-config -c 'source $argv[1]; complete -C $argv[2] | string replace -r "\t.*" ""' \
            "$dir/kaldorex.fish" "$1" ;;
  esac | sed '/^$/d; s|/$||' | sort -u | tr '\n' ' '
}

failed=0
# The command line, the mappings (mapped: C: and D:, and B: naming no
# directory, which is then no drive; none), the working directory under the temporary tree, then the
# offers expected (a directory's trailing "/" dropped, as zsh adds it later).
check() {
  line=$1 mapping=$2 cwd=$3 expected=$4
  got=$(
    cd "$tmp/$cwd"
    unset KALDOREX_DRIVE_B KALDOREX_DRIVE_C KALDOREX_DRIVE_D
    if [ "$mapping" = mapped ]; then
      export KALDOREX_DRIVE_B="$tmp/none" KALDOREX_DRIVE_C="$tmp/c" KALDOREX_DRIVE_D="$tmp/d"
    fi
    offers "$line"
  )
  if [ "$got" != "$expected" ]; then
    echo "$shell: '$line' ($mapping, in $cwd): offered [$got], expected [$expected]"
    failed=1
  fi
}

check 'kaldorex --d' mapped c/WC30 '--drive '
check 'kaldorex --drive ' mapped c/WC30 'C: D: '
check 'kaldorex --drive ' none c/WC30 'C: '
check 'kaldorex --home ' mapped c/WC30 'WC30 WC31 '
check 'kaldorex --home ' mapped d/BBS 'BBS '
check 'kaldorex --home ' mapped outside 'WC30 WC31 '  # the first drive that is one
check 'kaldorex --drive D: --home ' mapped c/WC30 'BBS '
check 'kaldorex -- --' mapped c/WC30 ''

# fish shows a description beside an offer: an option's beside the option
# alone, never repeated against each of its values.
if [ "$shell" = fish ]; then
  described() {
    (
      cd "$tmp/c/WC30"
      export KALDOREX_DRIVE_C="$tmp/c" KALDOREX_DRIVE_D="$tmp/d"
      fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$dir/kaldorex.fish" "$1"
    ) | grep -v '^$' | sort | tr '\t\n' '|;'
  }
  for case in 'kaldorex --d=--drive|answer the drive question;' \
              'kaldorex --drive =C:;D:;' \
              'kaldorex --h=--help|show the usage text and exit;--home|answer the home directory question;' \
              'kaldorex --home =WC30/;WC31/;'; do
    line=${case%%=*} expected=${case#*=}
    got=$(described "$line")
    [ "$got" = "$expected" ] || { echo "fish: '$line' described [$got], expected [$expected]"; failed=1; }
  done
fi
exit $failed
