#!/usr/bin/env bash
# Installs what is missing, builds, and runs the console tool: with no arguments over the
# bundled examples/ folder, otherwise with the arguments given.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
BUILD_DIR=${QV_BUILD_DIR:-build}
tool="$BUILD_DIR/bin/quorvin"
if [ ! -x "$tool" ]; then
    echo "run: the console tool is not built yet; the engine libraries and tests are (./test.sh)."
    exit 0
fi
if [ $# -eq 0 ]; then
    exec "$tool" -v examples/*.xml
fi
exec "$tool" "$@"
