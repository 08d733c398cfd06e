#!/bin/sh
# Installs what the build needs (Debian), builds build/kaldorex and starts it.
set -e
cd "$(dirname "$0")"
scripts/need-packages build
exec make run "$@"
