#!/usr/bin/env bash
# Installs what is missing, builds, and runs the console tool: with no arguments over the
# bundled examples/ folder, otherwise with the arguments given.
#   ./run.sh --app [ARGS...]   starts the desktop program instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
BUILD_DIR=${QV_BUILD_DIR:-build}
tool="$BUILD_DIR/bin/quorvin"
if [ "${1:-}" = "--app" ]; then
    shift
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "QuorvinApp needs a display, and none was found (DISPLAY is not set)." >&2
        echo "Start it on a virtual one:  xvfb-run -a ./run.sh --app" >&2
        exit 1
    fi
    [ -x "$BUILD_DIR/bin/QuorvinApp" ] || { echo "QuorvinApp was not built (QV_BUILD_UI=OFF?)" >&2; exit 1; }
    exec "$BUILD_DIR/bin/QuorvinApp" "$@"
fi
if [ $# -eq 0 ]; then
    # The examples' catalog goes into a private data folder in the build tree, never into the
    # user's own. Some examples are invalid on purpose: the tool's exit code says so (255).
    data="$(cd "$BUILD_DIR" && pwd)/examples-data"
    mkdir -p "$data/Ostrelin"
    cp examples/catalog/validation_catalog.xml "$data/Ostrelin/validation_catalog.xml"
    XDG_DATA_HOME="$data" "$tool" -v -verbose examples/*.xml || echo "(exit code $?: some examples are invalid on purpose)"
    exit 0
fi
exec "$tool" "$@"
