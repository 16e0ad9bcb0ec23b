#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use (only those missing), then
# configures and builds. Idempotent: a second run installs nothing and rebuilds nothing.
#
#   scripts/setup.sh [--no-build]
# Environment: QV_BUILD_DIR (default build), QV_BUILD_TYPE (default RelWithDebInfo),
#              QV_SANITIZE=1 (ASan+UBSan build), QV_TSAN=1 (ThreadSanitizer build),
#              QV_BUILD_UI=OFF (no desktop program).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    # toolchain
    g++ cmake ninja-build pkg-config clang-format
    # engine
    libxerces-c-dev libxml-security-c-dev libssl-dev libcurl4-openssl-dev libfmt-dev libsqlite3-dev
    libantlr3c-dev antlr3 libpcre2-dev libre2-dev libgmp-dev libsimdjson-dev zlib1g-dev
    # Java VM and XSLT
    openjdk-17-jdk-headless libsaxonhe-java
    # Schematron skeletons
    python3-lxml
    # desktop program
    libwxgtk3.2-dev libwxgtk-webview3.2-dev libgtk-3-dev
    # file explorer core: the desktop trash (GIO)
    libglib2.0-dev
    # tests and their peers
    googletest libgtest-dev libgmock-dev xvfb xauth openbox x11-utils libxml2-utils jing xmlsec1 json-schema-test-suite
    python3-jsonschema jq openssl sqlite3 xmltooling-schemas chromium acl
    # benchmarks (peak memory; xmlsec1's library from python for the signature bench; ajv 6 for
    # the JSON Schema drafts bench)
    time python3-xmlsec node-ajv
)

# One dpkg-query call for all of them: it is slow to start.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | awk '/ install ok installed$/ {print $1}' || true)
missing=()
for p in "${PACKAGES[@]}"; do
    grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        SUDO=sudo
    fi
    echo "setup: installing ${missing[*]}"
    $SUDO apt-get update -qq
    if ! $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/tmp/qv-apt-$$.log 2>&1; then
        cat /tmp/qv-apt-$$.log >&2
        echo "setup: apt-get install failed" >&2
        exit 1
    fi
    rm -f /tmp/qv-apt-$$.log
fi

[ "${1:-}" = "--no-build" ] && exit 0

BUILD_DIR=${QV_BUILD_DIR:-build}
args=(-G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}")
[ "${QV_SANITIZE:-0}" = 1 ] && args+=(-DQV_SANITIZE=ON)
[ "${QV_TSAN:-0}" = 1 ] && args+=(-DQV_TSAN=ON)
[ -n "${QV_BUILD_UI:-}" ] && args+=(-DQV_BUILD_UI="$QV_BUILD_UI")
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" "${args[@]}" >/dev/null
fi
cmake --build "$BUILD_DIR" -- -k 0 | grep -v -e '^ninja: no work to do' -e 'Re-checking globbed directories' || true
# grep swallows the exit status of the build: check it again (no work when it succeeded)
cmake --build "$BUILD_DIR" >/dev/null
