#!/usr/bin/env bash
# Many namespace declarations on one element: <e xmlns:p0="urn:x0" p0:a="1" ...> with COUNTS
# declarations (each with an attribute of the same local name in its namespace), checked for
# well-formedness by the console tool (-wf) and by xmllint in the same run. Median wall-clock time
# of RUNS, peak memory, the ratio tool/xmllint (target <= 2) and the load average.
# Usage: bench/namespaces_vs_xmllint.sh [build dir | quorvin binary] [runs] [counts...]
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-${QV_BUILD_DIR:-build}}
RUNS=${2:-3}
shift $(($# > 2 ? 2 : $#))
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(15000 30000 60000)
TOOL=$TARGET
[ -d "$TARGET" ] && TOOL="$TARGET/bin/quorvin"
TOOL=$(realpath "$TOOL")
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-namespaces-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

measure() { # output file, then the command: "seconds kilobytes"
    local out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$WORK/time" timeout 600 "$@" >"$out" 2>&1 || true
    tail -1 "$WORK/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   runs: $RUNS"
printf "%-12s %10s %9s %10s %9s %7s  %s\n" declarations tool_s tool_MB xmllint_s xml_MB ratio verdicts
for n in "${COUNTS[@]}"; do
    python3 -c "import sys; n=int(sys.argv[1]); open(sys.argv[2],'w').write('<e ' + ' '.join('xmlns:p%d=\"urn:x%d\" p%d:a=\"1\"' % (i, i, i) for i in range(n)) + '/>')" \
        "$n" "$WORK/ns.xml"
    tt=() xt=() tm=0 xm=0
    for _ in $(seq "$RUNS"); do
        read -r s m < <(measure "$WORK/tool.out" "$TOOL" -wf "$WORK/ns.xml")
        tt+=("$s"); tm=$m
        read -r s m < <(measure "$WORK/xmllint.out" xmllint --noout "$WORK/ns.xml")
        xt+=("$s"); xm=$m
    done
    t=$(printf "%s\n" "${tt[@]}" | median)
    x=$(printf "%s\n" "${xt[@]}" | median)
    tv=$(grep -o "ns.xml: .*" "$WORK/tool.out" | head -1 | cut -c9-40)
    xv=$([ -s "$WORK/xmllint.out" ] && head -c 40 "$WORK/xmllint.out" || echo "well-formed")
    ratio=$(awk -v a="$t" -v b="$x" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.2f", a / b }')
    printf "%-12s %10s %9d %10s %9d %7s  tool: %s | xmllint: %s\n" "$n" "$t" $((tm / 1024)) "$x" $((xm / 1024)) \
        "$ratio" "$tv" "$xv"
done
