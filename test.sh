#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   ./test.sh [ctest arguments...]     e.g. ./test.sh -L unit
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/check-format.sh
BUILD_DIR=${QV_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 2)
exec ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$jobs" "$@"
