#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what the build needs (Debian), builds build/kaldorex and starts it
# with the arguments given, from the directory it was called in.
# With no KALDOREX_DRIVE_ variable set, it starts it on a demo tree with
# stand-in utilities (made once under build/demo) and answers the set-up
# questions for it; with one set, on that tree and with nothing added.
set -e
project=$(cd "$(dirname "$0")" && pwd)
"$project/scripts/need-packages" build
export KALDOREX_INSTALLED_BY=./run.sh
make -C "$project" --no-print-directory build

if awk 'BEGIN { for (name in ENVIRON) if (name ~ /^KALDOREX_DRIVE_/) exit 0; exit 1 }'; then
  exec "$project/build/kaldorex" "$@"
fi
demo="$project/build/demo"
"$project/scripts/demo-tree" "$demo"
# The program says this line with its own early ones, where the first
# screen does not wipe it at once.
KALDOREX_NOTICE="run.sh: on the demo tree $demo (C: is build/demo, stand-in utilities in WC30); for a real tree: KALDOREX_DRIVE_C=/srv/bbs ./run.sh" \
  KALDOREX_DRIVE_C=$demo exec "$project/build/kaldorex" --home WC30 --drive C: "$@"
