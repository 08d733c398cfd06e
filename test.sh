#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs what the tests need (Debian), then builds and runs every test.
set -e
cd "$(dirname "$0")"
scripts/need-packages test
exec make test "$@"
