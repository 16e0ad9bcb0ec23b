#!/bin/sh
# XPath 2.0 over one generated large document (50 MB): the engine (qv-xpath: the text read and
# checked here without a DOM, recording where the elements are, while Saxon parses it and
# evaluates in the process's JVM; result nodes cut out of the text by that record and written
# out) against Saxon's own command line
# (java net.sf.saxon.Query -s:FILE -qs:EXPR, one JVM), with count(//*[@id]) and
# (//item)[last()]. Checks both give the same answers and prints the times of one run each,
# their ratio and the machine's load.
# Usage: bench/xpath_vs_saxon_cli.sh [build-dir] [MB]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-xpath
saxon=/usr/share/java/Saxon-HE.jar
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
[ -f "$saxon" ] || { echo "missing $saxon: install libsaxonhe-java" >&2; exit 2; }
command -v java >/dev/null || { echo "missing java" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
doc=$work/items.xml

python3 - "$doc" "$mb" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261215)
words = ["bolt", "nut", "washer", "gear", "spring", "valve", "crème", "Grüße"]
with open(path, "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<catalog xmlns:p="urn:price">\n')
    size, n = 0, 0
    while size < mb * 1000000:
        n += 1
        ident = f' id="i{n}"' if rng.random() < 0.4 else ""
        part = (f'  <item{ident} kind="{rng.choice(words)}">\n'
                f'    <name>{rng.choice(words)} {n}</name>\n'
                f'    <p:price currency="EUR">{rng.randint(1, 99999) / 100:.2f}</p:price>\n'
                f'    <tags><tag>{rng.choice(words)}</tag><tag id="t{n}">{rng.choice(words)}</tag></tags>\n'
                f'  </item>\n')
        f.write(part)
        size += len(part.encode("utf-8"))
    f.write('</catalog>\n')
PY

now() { date +%s.%N; }
elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
# The value column of qv-xpath's row after the context row.
engine() { "$driver" "$doc" "$1" | awk -F '\t' 'NR == 2 { print $4 }'; }
saxon_cli() { java -cp "$saxon" net.sf.saxon.Query -s:"$doc" -qs:"$1" '!omit-xml-declaration=yes'; echo; }

status=0
total_engine=0
total_saxon=0
for expr in 'count(//*[@id])' '(//item)[last()]'; do
    s=$(now); a=$(engine "$expr"); e=$(now); t_engine=$(elapsed "$s" "$e")
    s=$(now); b=$(saxon_cli "$expr"); e=$(now); t_saxon=$(elapsed "$s" "$e")
    # Saxon's serializer writes the namespace in scope and a line break per child; the
    # engine's row gives line breaks as \n.
    b_cmp=$(printf '%s' "$b" | sed 's/ xmlns:p="urn:price"//' | awk 'BEGIN { ORS = "\\n" } { print }' | sed 's/\\n$//')
    a_cmp=$(printf '%s' "$a" | sed 's/ xmlns:p="urn:price"//')
    if [ "$a_cmp" != "$b_cmp" ]; then
        echo "different answers for $expr:" >&2
        echo "  engine: $a" >&2
        echo "  saxon:  $b" >&2
        status=1
    fi
    ratio=$(awk -v a="$t_engine" -v b="$t_saxon" 'BEGIN { printf "%.2f", a / b }')
    printf '%-20s engine (qv-xpath) %7s s   Saxon Query %7s s   ratio %s\n' "$expr" "$t_engine" "$t_saxon" "$ratio"
    total_engine=$(awk -v a="$total_engine" -v b="$t_engine" 'BEGIN { print a + b }')
    total_saxon=$(awk -v a="$total_saxon" -v b="$t_saxon" 'BEGIN { print a + b }')
done
echo "document:  $(du -m "$doc" | cut -f1) MB"
echo "ratio (both expressions): $(awk -v a="$total_engine" -v b="$total_saxon" 'BEGIN { printf "%.2f", a / b }') (target <= 1.5)"
echo "load:     $(uptime | sed 's/.*load average: //')"
exit $status
