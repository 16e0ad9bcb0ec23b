#!/usr/bin/env bash
# Times the console tool's well-formedness check against xmllint in one run:
#   10,000 small files in one call:  quorvin -wf FILES   vs  xmllint --noout FILES
#   one 100 MB file:                 quorvin -wf FILE    vs  xmllint --noout --stream FILE
# Usage: bench/wellformed_vs_xmllint.sh [build dir]   (env RUNS: best of, default 3)
# The inputs are generated (deterministically) into a temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
RUNS=${RUNS:-3}
TOOL="$BUILD_DIR/bin/quorvin"
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK" <<'PY'
import os, random, sys
work = sys.argv[1]
# 10,000 small documents (0.5 to 2 KB) with namespaces, attributes, entities, comments, CDATA.
small = os.path.join(work, "small")
os.makedirs(small)
rnd = random.Random(1)
words = ["harbour", "tide", "lantern", "rope", "anchor", "gull", "pier", "ferry", "Ålesund", "naïve"]
for i in range(10000):
    items = "".join(
        '  <item n="%d" code="c%05d"><name>%s &amp; %s</name><qty>%d</qty><!-- note --></item>\n'
        % (k, rnd.randrange(100000), rnd.choice(words), rnd.choice(words), rnd.randrange(1, 99))
        for k in range(rnd.randrange(3, 12)))
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<order xmlns="urn:example:order" xmlns:x="urn:example:extra" id="%d" x:flag="true">\n'
            '%s  <x:remark><![CDATA[a < b]]></x:remark>\n</order>\n' % (i, items))
    with open(os.path.join(small, "f%05d.xml" % i), "w", encoding="utf-8") as f:
        f.write(text)
# One 100 MB log of records with attributes, character references and non-ASCII text.
rnd = random.Random(2)
with open(os.path.join(work, "big.xml"), "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<log xmlns="urn:example:log">\n')
    size = 0
    i = 0
    while size < 100 * 1000 * 1000:
        rec = ('  <entry id="e%d" level="%s" time="2026-12-14T08:%02d:%02dZ">\n'
               '    <source host="node-%d.example" port="%d"/>\n'
               '    <message>Request %d handled in %d ms &lt;ok&gt; für Zoë</message>\n'
               '    <tags><tag>alpha</tag><tag>beta</tag></tags>\n  </entry>\n'
               % (i, rnd.choice(["info", "warn", "error"]), i // 60 % 60, i % 60,
                  rnd.randrange(64), rnd.randrange(1024, 65535), i, rnd.randrange(1, 999)))
        f.write(rec)
        size += len(rec.encode("utf-8"))
        i += 1
    f.write("</log>\n")
PY

# Best wall time of RUNS runs, in seconds; every run must succeed.
best_of() {
    local best="" t0 t1 t
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || { echo "bench: failed: $1 ... (exit $?)" >&2; exit 1; }
        t1=$(date +%s.%N)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    printf '%.3f' "$best"
}

shopt -s nullglob
files=("$WORK"/small/*.xml)
q_small=$(best_of "$TOOL" -wf "${files[@]}")
x_small=$(best_of xmllint --noout "${files[@]}")
q_big=$(best_of "$TOOL" -wf "$WORK/big.xml")
x_big=$(best_of xmllint --noout --stream "$WORK/big.xml")

big_mb=$(( $(stat -c %s "$WORK/big.xml") / 1000000 ))
printf '%-34s %10s %10s %8s %8s\n' "input" "quorvin s" "xmllint s" "ratio" "target"
printf '%-34s %10s %10s %8.2f %8s\n' "10000 small files (one call)" "$q_small" "$x_small" \
    "$(awk -v a="$q_small" -v b="$x_small" 'BEGIN { print a / b }')" "<= 2.0"
printf '%-34s %10s %10s %8.2f %8s\n' "one ${big_mb} MB file (xmllint --stream)" "$q_big" "$x_big" \
    "$(awk -v a="$q_big" -v b="$x_big" 'BEGIN { print a / b }')" "<= 1.3"
