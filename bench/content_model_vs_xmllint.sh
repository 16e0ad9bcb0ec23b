#!/usr/bin/env bash
# Schemas with one large content model, validated by the console tool and by xmllint in the
# same run, several times over: a repeated choice of N elements and a sequence of N required
# elements (N = 5,000 and 10,000), each over a small document (<doc><e1/></doc>, valid against the
# choice, invalid against the sequence). Wall-clock time, peak memory, the verdict of each side
# and the ratio tool/xmllint (target <= 3).
# Usage: bench/content_model_vs_xmllint.sh [build dir | quorvin binary] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-${QV_BUILD_DIR:-build}}
RUNS=${2:-3}
TOOL=$TARGET
[ -d "$TARGET" ] && TOOL="$TARGET/bin/quorvin"
TOOL=$(realpath "$TOOL")
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-models-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
python3 - "$WORK" <<'PY'
import os, sys
w = sys.argv[1]
XS = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
for n in (5000, 10000):
    for kind, group, occurs in (("choice", "choice", " minOccurs='0' maxOccurs='unbounded'"), ("sequence", "sequence", "")):
        with open(os.path.join(w, f"{kind}-{n}.xsd"), "w") as f:
            f.write(XS + f"<xs:element name='doc'><xs:complexType><xs:{group}{occurs}>" +
                    "".join(f"<xs:element name='e{i}' type='xs:string'/>" for i in range(n)) +
                    f"</xs:{group}></xs:complexType></xs:element></xs:schema>")
with open(os.path.join(w, "doc.xml"), "w") as f:
    f.write("<doc><e1/></doc>")
PY

measure() { # output file, then the command: "seconds kilobytes"
    local out=$1
    shift
    /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >"$out" 2>&1 || true
    tail -1 "$WORK/time"
}

echo "tool: $TOOL"
echo "load before: $(uptime | sed 's/.*load average: //')"
for run in $(seq "$RUNS"); do
    for schema in choice-5000 sequence-5000 choice-10000 sequence-10000; do
        read -r tq mq <<<"$(cd "$WORK" && measure "$WORK/q.out" "$TOOL" -v -s $schema.xsd doc.xml)"
        read -r tx mx <<<"$(cd "$WORK" && measure "$WORK/x.out" xmllint --noout --schema $schema.xsd doc.xml)"
        vq=$(grep -o 'doc.xml: [A-Za-z ]*' "$WORK/q.out" | head -1 | cut -d' ' -f2-)
        vx=$(grep -q 'validates' "$WORK/x.out" && echo valid || echo invalid)
        printf 'run %s %-15s quorvin %7.2f s %8d KB (%s)   xmllint %7.2f s %8d KB (%s)   ratio %.2f\n' \
            "$run" "$schema" "$tq" "$mq" "$vq" "$tx" "$mx" "$vx" "$(awk -v a="$tq" -v b="$tx" 'BEGIN { printf "%.2f", a / b }')"
    done
done
echo "load after: $(uptime | sed 's/.*load average: //')"
