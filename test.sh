#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what the tests need (Debian), then builds and runs every test.
set -e
cd "$(dirname "$0")"
export KALDOREX_INSTALLED_BY=./test.sh
scripts/need-packages test
exec make test "$@"
