#!/usr/bin/env bash
# Pattern facets that crashed, ran on or took gigabytes with the library's own matcher, validated
# by the console tool and by xmllint in the same run: (ab|cd|[a-z])* on 5 MB of letters,
# (a|b)*c on 1 MB, 20 values of 23 a's under (a+)+b, and the patterns whose compiled program
# multiplies counts (((a|b){1,1000}){1,1000}, (a|b){1,1000000}). Median wall-clock time of RUNS,
# peak memory, each side's verdict and the ratio tool/xmllint (target <= 2); the load average.
# Usage: bench/xsd_patterns_vs_xmllint.sh [build dir | quorvin binary] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-${QV_BUILD_DIR:-build}}
RUNS=${2:-3}
TOOL=$TARGET
[ -d "$TARGET" ] && TOOL="$TARGET/bin/quorvin"
TOOL=$(realpath "$TOOL")
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-patterns-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
python3 - "$WORK" <<'PY'
import os, sys
from xml.sax.saxutils import quoteattr
w = sys.argv[1]
cases = [
    ("letters-5MB", "(ab|cd|[a-z])*", ["a" * 5_000_000]),
    ("alternation-1MB", "(a|b)*c", ["ab" * 500_000 + "c"]),
    ("nested-plus-20-values", "(a+)+b", ["a" * 23] * 20),
    ("counts-1000x1000", "((a|b){1,1000}){1,1000}", ["ab"]),
    ("count-1000000", "(a|b){1,1000000}", ["ab"]),
]
for name, pattern, values in cases:
    d = os.path.join(w, name)
    os.mkdir(d)
    with open(os.path.join(d, "s.xsd"), "w") as f:
        f.write("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:complexType>"
                "<xs:sequence><xs:element name='v' maxOccurs='unbounded'><xs:simpleType><xs:restriction "
                f"base='xs:string'><xs:pattern value={quoteattr(pattern)}/></xs:restriction></xs:simpleType>"
                "</xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>")
    with open(os.path.join(d, "i.xml"), "w") as f:
        f.write("<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='s.xsd'>"
                + "".join(f"<v>{v}</v>" for v in values) + "</r>")
PY

measure() { # output file, then the command: "seconds kilobytes"
    local out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$WORK/time" timeout 300 "$@" >"$out" 2>&1 || true
    tail -1 "$WORK/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)   runs: $RUNS"
printf "%-24s %10s %9s %10s %9s %7s  %s\n" case tool_s tool_MB xmllint_s xml_MB ratio verdicts
for d in "$WORK"/*/; do
    name=$(basename "$d")
    [ -f "$d/s.xsd" ] || continue
    tt=() xt=() tm=0 xm=0
    for _ in $(seq "$RUNS"); do
        read -r s m < <(measure "$WORK/tool.out" "$TOOL" -v "$d/i.xml")
        tt+=("$s"); tm=$m
        read -r s m < <(measure "$WORK/xmllint.out" xmllint --noout --schema "$d/s.xsd" "$d/i.xml")
        xt+=("$s"); xm=$m
    done
    t=$(printf "%s\n" "${tt[@]}" | median)
    x=$(printf "%s\n" "${xt[@]}" | median)
    tv=$(grep -o "i.xml: .*" "$WORK/tool.out" | head -1 | cut -c8-60)
    xv=$(grep -o "i.xml .*\|fails to validate\|validates" "$WORK/xmllint.out" | head -1 | cut -c1-40)
    ratio=$(awk -v a="$t" -v b="$x" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.2f", a / b }')
    printf "%-24s %10s %9d %10s %9d %7s  tool: %s | xmllint: %s\n" "$name" "$t" $((tm / 1024)) "$x" $((xm / 1024)) \
        "$ratio" "$tv" "$xv"
done
