#!/bin/sh
# SPDX-License-Identifier: MIT
# The package check (scripts/need-packages --check) over a stand-in dpkg-query
# that reports a chosen set of installed packages: an entry is met by any
# installed alternative or by a package that provides it, and the message for
# what is missing never sends the user back to the command that just ran it.
# Usage: need_packages_test.sh PROJECT_DIR
set -u
project=${1:?usage: need_packages_test.sh PROJECT_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/scripts" "$work/bin"
cp "$project/scripts/need-packages" "$work/scripts/"
printf 'build   make libncurses-dev|libtinfo-dev\ntest    clang\ndeb     debhelper\n' > "$work/scripts/packages"
# dpkg-query -W -f=... prints, for every package dpkg knows, the line the
# STATUS file holds for it ("status name provides...").
cat > "$work/bin/dpkg-query" <<EOS
#!/bin/sh
cat "$work/status"
EOS
chmod +x "$work/bin/dpkg-query"
PATH=$work/bin:$PATH
export PATH
unset KALDOREX_INSTALLED_BY

# name, dpkg's lines, the status expected, a text the message must hold.
check() {
  name=$1 status_lines=$2 want=$3 want_text=$4
  printf '%b' "$status_lines" > "$work/status"
  out=$(sh "$work/scripts/need-packages" --check build 2>&1)
  got=$?
  [ "$got" = "$want" ] || fail "$name: status $got, want $want ($out)"
  [ -z "$want_text" ] || printf '%s' "$out" | grep -qF -- "$want_text" || fail "$name: no '$want_text' in: $out"
}

check "a provider meets the virtual name" \
  'installed make \ninstalled libncurses-dev libtinfo-dev (= 6.5), libncurses5-dev (= 6.5)\n' 0 ""
check "the current name meets the entry" 'installed make \ninstalled libncurses-dev \n' 0 ""
check "the older name meets the entry" 'installed make \ninstalled libtinfo-dev \n' 0 ""
check "a package only known, not installed, does not" \
  'installed make \nconfig-files libncurses-dev libtinfo-dev\nnot-installed libtinfo-dev \n' 1 \
  "missing Debian packages: libncurses-dev"
check "a provided name is not a prefix match" 'installed make \ninstalled libfoo libtinfo-dev-extra\n' 1 \
  "missing Debian packages: libncurses-dev"
check "outside the install commands, they are named" 'installed make \n' 1 "./run.sh or ./test.sh installs them"

# Each group's message names the command that installs that group: neither
# ./run.sh nor ./test.sh installs the package build's tools.
printf 'installed make \ninstalled libncurses-dev \n' > "$work/status"
while IFS='|' read -r group names not_names; do
  out=$(sh "$work/scripts/need-packages" --check "$group" 2>&1)
  printf '%s' "$out" | grep -qF -- "$names" || fail "group $group: no '$names' in: $out"
  printf '%s' "$out" | grep -qF -- "$not_names" && fail "group $group: '$not_names' in: $out"
done <<'GROUPS'
test|./test.sh installs them|./run.sh
deb|scripts/need-packages deb installs them|./test.sh
GROUPS

# Right after ./run.sh's install the message points elsewhere.
printf 'installed make \n' > "$work/status"
out=$(KALDOREX_INSTALLED_BY=./run.sh sh "$work/scripts/need-packages" --check build 2>&1)
printf '%s' "$out" | grep -qF "./run.sh or ./test.sh installs" && fail "under run.sh it names run.sh again: $out"
printf '%s' "$out" | grep -qF "sudo apt-get install libncurses-dev" || fail "under run.sh, no install command: $out"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "package check: all cases hold"
