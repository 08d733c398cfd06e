#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/check-layering on planted source trees, its rule on calls: a file
# of system/ (or of console/ or app/, or a pure file of the platform) that
# calls one of the host's functions is named, file:line and what, and the
# check fails with status 1; the POSIX part of the platform may call them,
# and a member or another namespace's function of the same name is no fault;
# a clean tree passes with status 0 and nothing said. The rules on includes
# are check_layering_includes_test.sh's.
# Usage: check_layering_calls_test.sh PROJECT_DIR
set -u
project=${1:?usage: check_layering_calls_test.sh PROJECT_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The tree every case starts from: a platform interface, its POSIX part,
# main.cpp building the real platform, and a system file reaching the host
# through the interface alone.
base=$work/base
mkdir -p "$base/src/platform/posix" "$base/src/system"
printf '#pragma once\nnamespace kx::platform {\nbool MayExecute(const char* path);\n}\n' > "$base/src/platform/host.hpp"
printf '#pragma once\n#include "platform/host.hpp"\n' > "$base/src/platform/posix/host.hpp"
printf '#include "platform/posix/host.hpp"\nint main() { return 0; }\n' > "$base/src/main.cpp"
printf '#include "platform/host.hpp"\nbool Runnable(const char* path) { return kx::platform::MayExecute(path); }\n' \
  > "$base/src/system/runnable.cpp"

# name, the file planted (under src/), its text, the status expected, and
# the whole output expected ("" for none).
case_number=0
check() {
  name=$1 file=$2 text=$3 want_status=$4 want_output=$5
  case_number=$((case_number + 1))
  tree=$work/case$case_number
  cp -R "$base" "$tree"
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$tree/src/$file")"
    printf '%s\n' "$text" > "$tree/src/$file"
  fi
  output=$(python3 "$project/scripts/check-layering" "$tree" 2>&1)
  status=$?
  [ "$status" = "$want_status" ] || fail "$name: status $status, want $want_status; output: $output"
  [ "$output" = "$want_output" ] || fail "$name: output
$output
want
$want_output"
}

check "a system file calling ::open" system/probe.cpp \
  'int Probe() {
  return ::open("/dev/null", 0);
}' 1 \
  'src/system/probe.cpp:2: calls open(), which only src/platform may call
check-layering: 1 fault(s)'

check "a system file calling mkdtemp" system/scratch.cpp \
  'char* Scratch(char* name) {
  // A private directory for the shell.
  return mkdtemp(name);
}' 1 \
  'src/system/scratch.cpp:3: calls mkdtemp(), which only src/platform may call
check-layering: 1 fault(s)'

check "a console file calling read and close on a descriptor" console/keys.cpp \
  'int Keys(int fd, char* buffer) {
  const int n = static_cast<int>(read(fd, buffer, 1));
  close(fd);
  return n;
}' 1 \
  'src/console/keys.cpp:2: calls read(), which only src/platform may call
src/console/keys.cpp:3: calls close(), which only src/platform may call
check-layering: 2 fault(s)'

check "a system file asking for its own process number" system/own.cpp \
  'long Own() {
  return static_cast<long>(::getpid());
}' 1 \
  'src/system/own.cpp:2: calls getpid(), which only src/platform may call
check-layering: 1 fault(s)'

check "a system file taking a host function by its name" system/remover.cpp \
  'using Remove = int (*)(const char*);
Remove Remover() { return &::unlink; }
int Opened(const char* path) { return (::open)(path, 0); }' 1 \
  'src/system/remover.cpp:2: names ::unlink (its address, or a call in parentheses), which only src/platform may call
src/system/remover.cpp:3: names ::open (its address, or a call in parentheses), which only src/platform may call
check-layering: 2 fault(s)'

check "a system file reading environ" system/entries.cpp \
  'extern "C" char** environ;
const char* First() { return environ[0]; }' 1 \
  'src/system/entries.cpp:1: reads environ, the host'"'"'s environment, which only src/platform may read
src/system/entries.cpp:2: reads environ, the host'"'"'s environment, which only src/platform may read
check-layering: 2 fault(s)'

check "a pure platform file reading the environment" platform/colours.cpp \
  '#include <cstdlib>
bool ColoursWanted() { return std::getenv("NO_COLOR") == nullptr; }' 1 \
  'src/platform/colours.cpp:2: calls getenv(), which only src/platform/posix/ may call, not a pure file of the platform
check-layering: 1 fault(s)'

check "the POSIX part of the platform reading the environment" platform/posix/colours.cpp \
  '#include <cstdlib>
bool ColoursWanted() { return std::getenv("NO_COLOR") == nullptr; }' 0 ''

check "members and other namespaces' functions of the same name" system/reader.cpp \
  'struct File {
  int read(char* buffer, int count);
  void close();
};
int Read(File& file, File* other, char* buffer) {
  other->close();
  std::filesystem::rename("a", "b");
  return file.read(buffer, 1);
}' 0 ''

check "a clean tree" "" "" 0 ''

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all cases passed"
