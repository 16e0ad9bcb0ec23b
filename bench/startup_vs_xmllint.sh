#!/usr/bin/env bash
# Times the console tool's start-up against xmllint's in one run: STARTS separate starts of
#   quorvin -wf tiny.xml   vs   xmllint --noout tiny.xml
# (scripts that check one file per call pay it every time), with the shared libraries each
# program maps, and the instructions of one start of each (valgrind, when installed: unlike time,
# they do not depend on the machine's load). Best of RUNS rounds, the two taking turns.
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

# Wall time of STARTS starts, in seconds.
starts() {
    local t0 t1 i
    t0=$(date +%s.%N)
    for ((i = 0; i < STARTS; i++)); do
        "$@" >/dev/null 2>&1
    done
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }'
}
q="" x=""
for _ in $(seq "$RUNS"); do
    t=$(starts "$TOOL" -wf "$WORK/tiny.xml")
    if [ -z "$q" ] || awk -v t="$t" -v b="$q" 'BEGIN { exit !(t < b) }'; then q=$t; fi
    t=$(starts "$XMLLINT" --noout "$WORK/tiny.xml")
    if [ -z "$x" ] || awk -v t="$t" -v b="$x" 'BEGIN { exit !(t < b) }'; then x=$t; fi
done
q=$(printf '%.3f' "$q")
x=$(printf '%.3f' "$x")
q_libs=$(ldd "$TOOL" | grep -c '=>' || true)
x_libs=$(ldd "$XMLLINT" | grep -c '=>' || true)

printf '%-32s %10s %10s %8s %8s\n' "$STARTS starts on tiny.xml" "quorvin s" "xmllint s" "ratio" "target"
printf '%-32s %10s %10s %8.2f %8s\n' "wall time" "$q" "$x" "$(awk -v a="$q" -v b="$x" 'BEGIN { print a / b }')" \
    "<= 1.2"
printf '%-32s %10.2f %10.2f\n' "ms per start" "$(awk -v a="$q" -v n="$STARTS" 'BEGIN { print a * 1000 / n }')" \
    "$(awk -v a="$x" -v n="$STARTS" 'BEGIN { print a * 1000 / n }')"
printf '%-32s %10s %10s\n' "shared libraries mapped" "$q_libs" "$x_libs"
if command -v valgrind >/dev/null; then
    instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'; }
    qi=$(instructions "$TOOL" -wf "$WORK/tiny.xml")
    xi=$(instructions "$XMLLINT" --noout "$WORK/tiny.xml")
    printf '%-32s %10s %10s %8.2f\n' "instructions of one start" "$qi" "$xi" \
        "$(awk -v a="$qi" -v b="$xi" 'BEGIN { print a / b }')"
fi
printf 'load: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
