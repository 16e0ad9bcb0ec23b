#!/usr/bin/env bash
# Times the console tool's start-up against xmllint's in one run: STARTS separate starts of
#   quorvin -wf tiny.xml   vs   xmllint --noout tiny.xml
# (scripts that check one file per call pay it every time), with the shared libraries each
# program maps. Best of RUNS rounds.
# Usage: bench/startup_vs_xmllint.sh [build dir]   (env STARTS: default 200; RUNS: default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
STARTS=${STARTS:-200}
RUNS=${RUNS:-3}
TOOL="$BUILD_DIR/bin/quorvin"
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
XMLLINT=$(command -v xmllint) || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
printf '<?xml version="1.0" encoding="UTF-8"?>\n<note><to>Tove</to><body>Hi</body></note>\n' \
    >"$WORK/tiny.xml"
# A private data folder: the user's own catalog and settings play no part.
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"

# Both must pass on the file before they are timed.
"$TOOL" -wf "$WORK/tiny.xml" >/dev/null || { echo "bench: quorvin failed on tiny.xml" >&2; exit 1; }
"$XMLLINT" --noout "$WORK/tiny.xml" || { echo "bench: xmllint failed on tiny.xml" >&2; exit 1; }

# Best wall time of RUNS rounds of STARTS starts, in seconds.
best_of() {
    local best="" t0 t1 t i
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        for ((i = 0; i < STARTS; i++)); do
            "$@" >/dev/null 2>&1
        done
        t1=$(date +%s.%N)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    printf '%.3f' "$best"
}

q=$(best_of "$TOOL" -wf "$WORK/tiny.xml")
x=$(best_of "$XMLLINT" --noout "$WORK/tiny.xml")
q_libs=$(ldd "$TOOL" | grep -c '=>' || true)
x_libs=$(ldd "$XMLLINT" | grep -c '=>' || true)

printf '%-32s %10s %10s %8s %8s\n' "$STARTS starts on tiny.xml" "quorvin s" "xmllint s" "ratio" "target"
printf '%-32s %10s %10s %8.2f %8s\n' "wall time" "$q" "$x" "$(awk -v a="$q" -v b="$x" 'BEGIN { print a / b }')" \
    "<= 3.0"
printf '%-32s %10.2f %10.2f\n' "ms per start" "$(awk -v a="$q" -v n="$STARTS" 'BEGIN { print a * 1000 / n }')" \
    "$(awk -v a="$x" -v n="$STARTS" 'BEGIN { print a * 1000 / n }')"
printf '%-32s %10s %10s\n' "shared libraries mapped" "$q_libs" "$x_libs"
