#!/bin/sh
# SPDX-License-Identifier: MIT
# The layering check (scripts/check-layering) over small planted trees, its
# rules on includes (check_layering_calls_test.sh has its rule on calls): each
# case is a clean tree with one include added to one file; the check names a
# fault by its file, line and what was included and fails, and passes a
# tree that keeps to the rules.
# Usage: check_layering_includes_test.sh PROJECT_DIR PYTHON
set -u
project=${1:?usage: check_layering_includes_test.sh PROJECT_DIR PYTHON}
python=${2:-python3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A tree that keeps to the rules: the POSIX code in src/platform/posix/, a
# pure platform file, one file of each layer above, and main.cpp, which
# builds the real host.
clean_tree() {
  tree=$1
  mkdir -p "$tree/src/platform/posix" "$tree/src/console" "$tree/src/system" "$tree/src/app"
  printf '// SPDX-License-Identifier: MIT\n#pragma once\n' > "$tree/src/platform/renderer.hpp"
  printf '// SPDX-License-Identifier: MIT\n#pragma once\n#include <termios.h>\n' > "$tree/src/platform/posix/terminal_control.hpp"
  printf '#include "platform/posix/terminal_control.hpp"\n\n#include <poll.h>\n#include <sys/ioctl.h>\n#include <unistd.h>\n' \
    > "$tree/src/platform/posix/terminal_control.cpp"
  printf '#include "platform/renderer.hpp"\n\n#include <string>\n' > "$tree/src/platform/renderer.cpp"
  printf '#include "platform/renderer.hpp"\n\n#include <vector>\n' > "$tree/src/console/screen.cpp"
  printf '#include "console/screen.hpp"\n\n#include <csignal>\n' > "$tree/src/system/startup.cpp"
  printf '#include "system/startup.hpp"\n' > "$tree/src/app/flow.cpp"
  printf '#include <cstdio>\n\n#include "platform/posix/terminal_control.hpp"\n' > "$tree/src/main.cpp"
}

# name | file under the tree | the line added at its end | status | what the check says ("" for nothing)
while IFS='|' read -r name file line want_status want_text; do
  tree=$work/$(printf '%s' "$name" | tr -c 'a-z0-9' '_')
  clean_tree "$tree"
  [ -z "$file" ] || printf '%s\n' "$line" >> "$tree/$file"
  out=$("$python" "$project/scripts/check-layering" "$tree" 2>&1)
  got=$?
  [ "$got" = "$want_status" ] || fail "$name: status $got, want $want_status: $out"
  if [ -z "$want_text" ]; then
    [ -z "$out" ] || fail "$name: faults named in a clean tree: $out"
    continue
  fi
  # The fault is named at the added line, and it is the only one.
  expected="$file:$(wc -l < "$tree/$file" | tr -d ' '): includes $want_text"
  printf '%s\n' "$out" | awk -v e="$expected" 'index($0, e) == 1 { found = 1 } END { exit !found }' ||
    fail "$name: no line '$expected...' in: $out"
  printf '%s\n' "$out" | grep -qxF "check-layering: 1 fault(s)" || fail "$name: not this one fault alone: $out"
done <<'CASES'
a clean tree|||0|
a pure platform file including unistd|src/platform/renderer.cpp|#include <unistd.h>|1|<unistd.h>, a POSIX header, in a pure file of the platform
a pure platform file including a sys header|src/platform/renderer.hpp|#include <sys/types.h>|1|<sys/types.h>, a POSIX header, in a pure file of the platform
a pure platform file including a posix header|src/platform/renderer.cpp|#include "platform/posix/terminal_control.hpp"|1|"platform/posix/terminal_control.hpp", a header of src/platform/posix/, in a pure file of the platform
a console file including termios|src/console/screen.cpp|#include <termios.h>|1|<termios.h>, a POSIX header, which only src/platform/posix/ includes
a system file including fcntl|src/system/startup.cpp|  #  include <fcntl.h>|1|<fcntl.h>, a POSIX header, which only src/platform/posix/ includes
a system file including a posix header|src/system/startup.cpp|#include "platform/posix/terminal_control.hpp"|1|"platform/posix/terminal_control.hpp", a header of src/platform/posix/, which only main.cpp includes
an app file including a posix header|src/app/flow.cpp|#include "platform/posix/terminal_control.hpp"|1|"platform/posix/terminal_control.hpp", a header of src/platform/posix/, which only main.cpp includes
main.cpp including a POSIX header|src/main.cpp|#include <signal.h>|1|<signal.h>, a POSIX header, which only src/platform/posix/ includes
a system file including pwd|src/system/startup.cpp|#include <pwd.h>|1|<pwd.h>, a POSIX header, which only src/platform/posix/ includes
a posix file including spawn|src/platform/posix/terminal_control.cpp|#include <spawn.h>|0|
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "layering check: every planted fault named, the clean tree passed"
