#!/bin/sh
# SPDX-License-Identifier: MIT
# `make install` and `make uninstall` through the project's Makefile and
# scripts, on a small stand-in CMake project (three files to install, a fourth
# with STANDIN_EXTRA), with a stand-in dpkg-query that says which paths a
# package owns.
# Usage: uninstall.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The project as a checkout has it (the Makefile and the scripts), once with
# the stand-in's build and once as a fresh clone without one.
proj=$tmp/project
clone=$tmp/clone
mkdir -p "$proj" "$clone" "$tmp/standin" "$tmp/bin"
cp "$src/Makefile" "$proj/"
cp -R "$src/scripts" "$proj/"
cp "$src/Makefile" "$clone/"
cp -R "$src/scripts" "$clone/"
cat > "$tmp/standin/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(kaldorex NONE)
option(STANDIN_EXTRA "Install a fourth file, in a directory of its own" OFF)
file(WRITE ${CMAKE_BINARY_DIR}/kaldorex "#!/bin/sh\n")
file(WRITE ${CMAKE_BINARY_DIR}/kaldorex.1.gz "manual\n")
file(WRITE ${CMAKE_BINARY_DIR}/README.md "readme\n")
install(PROGRAMS ${CMAKE_BINARY_DIR}/kaldorex DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/kaldorex.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/README.md DESTINATION share/doc/kaldorex)
if(STANDIN_EXTRA)
  install(FILES ${CMAKE_BINARY_DIR}/README.md DESTINATION share/kaldorex-extra RENAME extra)
endif()
CMAKE
configure() { cmake -S "$tmp/standin" -B "$proj/build" "$@" >/dev/null; }
configure

# dpkg-query -S: "PACKAGE: PATH" for the paths listed in $tmp/owned.
: > "$tmp/owned"
cat > "$tmp/bin/dpkg-query" <<EOF2
#!/bin/sh
[ "\$1" = -S ] || exit 1
[ "\$2" = -- ] && shift
grep -qxF -- "\$2" "$tmp/owned" || { echo "dpkg-query: no path found matching pattern \$2" >&2; exit 1; }
echo "kaldorex: \$2"
EOF2
chmod +x "$tmp/bin/dpkg-query"
PATH=$tmp/bin:$PATH
# A make of its own, not a sub-make of whatever runs the test.
unset MAKEFLAGS MFLAGS MAKELEVEL

failed=0
fail() { echo "FAILED: $*"; failed=1; }

# Runs make in the project (the program's build taken as done; in $in, the
# project unless given) and keeps its status and standard error. The PREFIX is
# one no host has, so that even a DESTDIR lost on the way cannot touch a real
# file.
prefix=/kaldorex-uninstall-test
in=$proj
run_make() {
  status=0
  make -s -C "$in" -o build PREFIX="$prefix" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
}
expect_success() {
  [ "$status" = 0 ] || fail "$1: status $status: $(cat "$tmp/err")"
}

# $1: what, $2: text the single error line holds. A refusal is status 1 from
# the script, which make reports as its own status 2 with its "***" line.
expect_refusal() {
  [ "$status" = 2 ] || fail "$1: status $status, wanted make's 2 for a failed step"
  grep -q '^make: \*\*\* .*Error 1$' "$tmp/err" || fail "$1: the step did not end with status 1: $(cat "$tmp/err")"
  lines=$(grep -vc '^make: \*\*\*' "$tmp/err" || true)
  [ "$lines" = 1 ] || fail "$1: $lines lines on standard error, wanted one: $(cat "$tmp/err")"
  grep -qF -- "$2" "$tmp/err" || fail "$1: the line does not say '$2': $(cat "$tmp/err")"
}

record_of() { echo "$1$prefix/share/kaldorex/installed"; }
files_in() {  # the installed files under $1, each on its own line
  for f in bin/kaldorex share/man/man1/kaldorex.1.gz share/doc/kaldorex/README.md; do
    echo "$1$prefix/$f"
  done
}
all_there() { for f in $(files_in "$1"); do [ -f "$f" ] || return 1; done; }
none_there() { for f in $(files_in "$1"); do [ ! -e "$f" ] || return 1; done; }
tree() { (cd "$1" 2>/dev/null && find . | LC_ALL=C sort) || true; }

# A package build staged an install and left CMake's manifest of the real
# paths: that is no install of ours, so nothing of the package is removed, and
# the refusal names the record it looked for and the way on.
pkg=$tmp/pkgroot
mkdir -p "$pkg$prefix/bin" "$pkg$prefix/share/man/man1" "$pkg$prefix/share/doc/kaldorex"
for f in $(files_in "$pkg"); do echo x > "$f"; done
files_in "" > "$proj/build/install_manifest.txt"
run_make uninstall DESTDIR="$pkg"
expect_refusal "a staged package build's manifest" "no record of an install to PREFIX=$prefix with DESTDIR=$pkg: $(record_of "$pkg") is not there"
grep -q 'make install with the same PREFIX and DESTDIR, then make uninstall' "$tmp/err" ||
  fail "no record: the line does not say how to go on: $(cat "$tmp/err")"
all_there "$pkg" || fail "a staged package build's manifest: the package's files were removed"
rm -f "$proj/build/install_manifest.txt"

# Two destinations, then make clean: the uninstall of the first removes
# exactly what went there (a tree with files of its own beforehand) and leaves
# the second as it was.
a=$tmp/a b=$tmp/b
mkdir -p "$a$prefix/bin" "$a$prefix/share/doc"
echo other > "$a$prefix/bin/other"
echo other > "$a$prefix/share/doc/other"
tree "$a" > "$tmp/a-before"
run_make install DESTDIR="$a"
expect_success "install to a"
run_make install DESTDIR="$b"
expect_success "install to a second DESTDIR"
all_there "$a" && all_there "$b" || fail "two installs: the files are not all there"
for d in "$a" "$b"; do
  [ -f "$(record_of "$d")" ] || { fail "no record at $(record_of "$d")"; continue; }
  grep -q "$tmp" "$(record_of "$d")" && fail "the record names the DESTDIR: $(cat "$(record_of "$d")")"
  grep -q '^file share/doc/kaldorex/README.md$' "$(record_of "$d")" ||
    fail "the record lists no path relative to PREFIX: $(cat "$(record_of "$d")")"
done
tree "$b" > "$tmp/b-before"
make -s -C "$proj" clean
[ ! -e "$proj/build" ] || fail "make clean left the build"
run_make uninstall DESTDIR="$a"
expect_success "uninstall from a after make clean"
tree "$a" > "$tmp/a-after"
cmp -s "$tmp/a-before" "$tmp/a-after" ||
  fail "uninstall from a: the tree is not as before the install: $(diff "$tmp/a-before" "$tmp/a-after")"
tree "$b" | cmp -s "$tmp/b-before" - || fail "uninstall from a changed b"
configure

# The staged tree moved, and uninstalled from a fresh clone: the record's
# paths are relative to PREFIX.
mv "$b" "$tmp/b-moved" || fail "no tree at b to move"
in=$clone
run_make uninstall DESTDIR="$tmp/b-moved"
expect_success "uninstall of a moved tree from a fresh clone"
[ "$(tree "$tmp/b-moved" | tr '\n' ' ')" = ". ./${prefix#/} " ] ||
  fail "uninstall of a moved tree: left $(tree "$tmp/b-moved" | tr '\n' ' ')"
run_make uninstall DESTDIR="$tmp/b-moved"
expect_refusal "a second uninstall" "no record of an install"
in=$proj

# A re-install to the same place removes what the last install put there and
# this one does not, with the directory only it needed, and names it.
dest=$tmp/again
configure -DSTANDIN_EXTRA=ON
run_make install DESTDIR="$dest"
[ -f "$dest$prefix/share/kaldorex-extra/extra" ] || fail "install with the fourth file: it is not there"
configure -DSTANDIN_EXTRA=OFF
run_make install DESTDIR="$dest"
expect_success "re-install without the fourth file"
[ ! -e "$dest$prefix/share/kaldorex-extra" ] || fail "re-install: the last install's file or its directory is left"
grep -qF "removed $dest$prefix/share/kaldorex-extra/extra" "$tmp/out" ||
  fail "re-install: it does not say it removed the last install's file: $(cat "$tmp/out")"
grep -q extra "$(record_of "$dest")" && fail "re-install: the record still lists the fourth file"
all_there "$dest" || fail "re-install: the files are not all there"
run_make uninstall DESTDIR="$dest"
expect_success "uninstall after a re-install"
[ "$(tree "$dest" | tr '\n' ' ')" = ". ./${prefix#/} " ] || fail "uninstall after a re-install: left $(tree "$dest" | tr '\n' ' ')"

# A record anyone could have written: an entry outside PREFIX is refused with
# nothing removed, and no symbolic link is followed out of DESTDIR+PREFIX.
victim=$tmp/victim
mkdir -p "$victim"
while IFS='|' read -r what entry; do
  dest=$tmp/hostile
  rm -rf "$dest"
  run_make install DESTDIR="$dest"
  echo keep > "$victim/file"
  entry=$(printf '%s' "$entry" | sed "s|VICTIM|$victim|")
  echo "file $entry" >> "$(record_of "$dest")"
  run_make uninstall DESTDIR="$dest"
  expect_refusal "a record with $what" "lists '$entry', which is no path under PREFIX; nothing was changed"
  [ -f "$victim/file" ] || fail "a record with $what: the file outside was removed"
  all_there "$dest" || fail "a record with $what: files were removed"
done <<'CASES'
a path climbing out|../../victim/file
a path climbing out in its middle|share/../../../victim/file
an absolute path|VICTIM/file
a dot part|./bin/kaldorex
CASES

# A directory on the way that is now a link out: the file beyond it stays,
# the uninstall says so and fails, and the record keeps that entry.
dest=$tmp/linked
run_make install DESTDIR="$dest"
mkdir -p "$victim/doc"
echo keep > "$victim/doc/README.md"
rm -rf "$dest$prefix/share/doc/kaldorex"
ln -s "$victim/doc" "$dest$prefix/share/doc/kaldorex"
run_make uninstall DESTDIR="$dest"
[ "$status" = 2 ] || fail "a link on the way: status $status, wanted 2"
grep -q "left $dest$prefix/share/doc/kaldorex/README.md: a symbolic link on the way" "$tmp/err" ||
  fail "a link on the way: not said: $(cat "$tmp/err")"
[ -f "$victim/doc/README.md" ] || fail "a link on the way: the file beyond it was removed"
[ ! -e "$dest$prefix/bin/kaldorex" ] || fail "a link on the way: the other files were not removed"
[ "$(grep '^file ' "$(record_of "$dest")" | sort | tr '\n' ' ')" = \
  "file share/doc/kaldorex/README.md file share/kaldorex/installed " ] ||
  fail "a link on the way: the record does not keep just that entry: $(cat "$(record_of "$dest")")"
# An installed file that is now a link out is removed as a link.
dest=$tmp/filelink
run_make install DESTDIR="$dest"
rm -f "$dest$prefix/bin/kaldorex"
ln -s "$victim/file" "$dest$prefix/bin/kaldorex"
run_make uninstall DESTDIR="$dest"
expect_success "an installed file that is now a link"
[ -f "$victim/file" ] || fail "an installed file that is now a link: its target was removed"
[ ! -e "$dest$prefix/bin/kaldorex" ] && [ ! -L "$dest$prefix/bin/kaldorex" ] || fail "the link is left"

# A file a package owns now (the package was installed over ours) is refused,
# and nothing is removed.
dest=$tmp/dest2
run_make install DESTDIR="$dest"
echo "$dest$prefix/bin/kaldorex" > "$tmp/owned"
run_make uninstall DESTDIR="$dest"
expect_refusal "a file a package owns" "$dest$prefix/bin/kaldorex belongs to the Debian package kaldorex"
all_there "$dest" || fail "a file a package owns: files were removed"
# ... and an install over a package's file is refused the same way.
run_make install DESTDIR="$dest"
expect_refusal "an install over a package's file" "belongs to the Debian package kaldorex"
: > "$tmp/owned"
run_make uninstall DESTDIR="$dest"
none_there "$dest" || fail "uninstall after the package went: files are left"

# Directories that were there before the install stay, with what else is in them.
dest=$tmp/dest3
mkdir -p "$dest$prefix/share/doc"
echo other > "$dest$prefix/share/doc/other"
run_make install DESTDIR="$dest"
run_make uninstall DESTDIR="$dest"
[ -f "$dest$prefix/share/doc/other" ] || fail "a directory that was there: its other file is gone"
[ ! -e "$dest$prefix/share/doc/kaldorex" ] || fail "a directory it made is left: doc/kaldorex"
[ ! -e "$dest$prefix/bin" ] || fail "a directory it made is left: bin"

exit $failed
