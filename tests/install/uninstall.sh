#!/bin/sh
# SPDX-License-Identifier: MIT
# `make install` and `make uninstall` through the project's Makefile and
# scripts, on a small stand-in CMake project (three files to install), with a
# stand-in dpkg-query that says which paths a package owns.
# Usage: uninstall.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

proj=$tmp/project
mkdir -p "$proj" "$tmp/standin" "$tmp/bin"
cp "$src/Makefile" "$proj/"
cp -R "$src/scripts" "$proj/"
cat > "$tmp/standin/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(kaldorex NONE)
file(WRITE ${CMAKE_BINARY_DIR}/kaldorex "#!/bin/sh\n")
file(WRITE ${CMAKE_BINARY_DIR}/kaldorex.1.gz "manual\n")
file(WRITE ${CMAKE_BINARY_DIR}/README.md "readme\n")
install(PROGRAMS ${CMAKE_BINARY_DIR}/kaldorex DESTINATION bin)
install(FILES ${CMAKE_BINARY_DIR}/kaldorex.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/README.md DESTINATION share/doc/kaldorex)
CMAKE
cmake -S "$tmp/standin" -B "$proj/build" >/dev/null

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

# Runs make in the project (the program's build taken as done) and keeps its
# status and standard error. The PREFIX is one no host has, so that even a
# DESTDIR lost on the way cannot touch a real file.
prefix=/kaldorex-uninstall-test
run_make() {
  status=0
  make -s -C "$proj" -o build PREFIX="$prefix" "$@" >"$tmp/out" 2>"$tmp/err" || status=$?
}

# $1: what, $2: text the single error line holds. A refusal is status 1 from
# the script, which make reports as its own status 2 with its "***" line.
expect_refusal() {
  [ "$status" = 2 ] || fail "$1: status $status, wanted make's 2 for a failed step"
  grep -q '^make: \*\*\* .*Error 1$' "$tmp/err" || fail "$1: the step did not end with status 1: $(cat "$tmp/err")"
  lines=$(grep -vc '^make: \*\*\*' "$tmp/err" || true)
  [ "$lines" = 1 ] || fail "$1: $lines lines on standard error, wanted one: $(cat "$tmp/err")"
  grep -q -- "$2" "$tmp/err" || fail "$1: the line does not say '$2': $(cat "$tmp/err")"
}

files_in() {  # the installed files under $1, each on its own line
  for f in bin/kaldorex share/man/man1/kaldorex.1.gz share/doc/kaldorex/README.md; do
    echo "$1$prefix/$f"
  done
}
all_there() { for f in $(files_in "$1"); do [ -f "$f" ] || return 1; done; }
none_there() { for f in $(files_in "$1"); do [ ! -e "$f" ] || return 1; done; }

# A package build staged an install and left CMake's manifest of the real
# paths: that is no install of ours, so nothing of the package is removed.
pkg=$tmp/pkgroot
mkdir -p "$pkg$prefix/bin" "$pkg$prefix/share/man/man1" "$pkg$prefix/share/doc/kaldorex"
for f in $(files_in "$pkg"); do echo x > "$f"; done
files_in "" > "$proj/build/install_manifest.txt"
run_make uninstall DESTDIR="$pkg"
expect_refusal "a staged package build's manifest" "nothing installed by make install"
all_there "$pkg" || fail "a staged package build's manifest: the package's files were removed"
rm -f "$proj/build/install_manifest.txt"

# Installed with a DESTDIR: another DESTDIR is refused, none reuses the one recorded
# and takes away the directories the install made.
dest=$tmp/dest
run_make install DESTDIR="$dest"
[ "$status" = 0 ] || fail "install: status $status: $(cat "$tmp/err")"
all_there "$dest" || fail "install: the files are not all there"
run_make uninstall DESTDIR="$tmp/other"
expect_refusal "another DESTDIR" "DESTDIR=$dest"
all_there "$dest" || fail "another DESTDIR: files were removed"
run_make uninstall PREFIX=/opt
expect_refusal "another PREFIX" "PREFIX=$prefix"
run_make uninstall
[ "$status" = 0 ] || fail "uninstall: status $status: $(cat "$tmp/err")"
none_there "$dest" || fail "uninstall: files are left"
[ ! -e "$dest" ] || fail "uninstall: the directories it made are left: $(find "$dest")"
run_make uninstall
expect_refusal "a second uninstall" "nothing installed by make install"

# A file a package owns now (the package was installed over ours) is refused,
# and nothing is removed.
dest=$tmp/dest2
run_make install DESTDIR="$dest"
echo "$dest$prefix/bin/kaldorex" > "$tmp/owned"
run_make uninstall
expect_refusal "a file a package owns" "$dest$prefix/bin/kaldorex belongs to the Debian package kaldorex"
all_there "$dest" || fail "a file a package owns: files were removed"
# ... and an install over a package's file is refused the same way.
run_make install DESTDIR="$dest"
expect_refusal "an install over a package's file" "belongs to the Debian package kaldorex"
: > "$tmp/owned"
run_make uninstall
none_there "$dest" || fail "uninstall after the package went: files are left"

# Directories that were there before the install stay, with what else is in them.
dest=$tmp/dest3
mkdir -p "$dest$prefix/share/doc"
echo other > "$dest$prefix/share/doc/other"
run_make install DESTDIR="$dest"
run_make uninstall
[ -f "$dest$prefix/share/doc/other" ] || fail "a directory that was there: its other file is gone"
[ ! -e "$dest$prefix/share/doc/kaldorex" ] || fail "a directory it made is left: doc/kaldorex"
[ ! -e "$dest$prefix/bin" ] || fail "a directory it made is left: bin"

exit $failed
