#!/usr/bin/env bash
# The grid view's XML round trip against xmllint's canonical form of the same file, one run:
#   qv-grid-doc FILE (read, parse keeping entity references, boxes, XML written back)
#   vs  xmllint --c14n FILE (parse, canonical form written)
# on a generated document of MB megabytes (default 20): records with attributes, namespaces,
# mixed content, character and predefined references, comments and CDATA. Target ratio <= 2.0.
# Usage: bench/grid_xml_vs_c14n.sh [build dir] [megabytes]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
MB=${2:-20}
DRIVER="$BUILD_DIR/bin/qv-grid-doc"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK/doc.xml" "$MB" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rnd = random.Random(7)
words = ["harbour", "tide", "lantern", "rope", "anchor", "gull", "pier", "ferry", "Ålesund", "naïve"]
limit = mb * 1000 * 1000
with open(path, "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<!-- generated -->\n'
            '<log xmlns="urn:example:log" xmlns:x="urn:example:extra">\n')
    size = 0
    i = 0
    while size < limit:
        w = [rnd.choice(words) for _ in range(4)]
        record = ('  <record n="%d" level="%s" x:code="c%05d">\n'
                  '    <text>%s &amp; %s &lt;%d&gt; &#x263A;</text>\n'
                  '    <p>mixed <b>%s</b> content, then %s.</p>\n'
                  '    <!-- note %d -->\n'
                  '    <data><![CDATA[a < b && %s]]></data>\n'
                  '    <empty flag="true"/>\n'
                  '  </record>\n') % (i, rnd.choice(["info", "warn", "error"]), rnd.randrange(100000),
                                     w[0], w[1], rnd.randrange(1000), w[2], w[3], i, w[0])
        f.write(record)
        size += len(record.encode("utf-8"))
        i += 1
    f.write('</log>\n')
PY

now() { date +%s.%N; }
echo "load: $(uptime)"
t0=$(now)
"$DRIVER" "$WORK/doc.xml" >"$WORK/grid.xml"
t1=$(now)
xmllint --c14n "$WORK/doc.xml" >"$WORK/c14n.xml"
t2=$(now)
ours=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
peer=$(awk -v a="$t1" -v b="$t2" 'BEGIN { printf "%.3f", b - a }')
ratio=$(awk -v o="$ours" -v p="$peer" 'BEGIN { printf "%.2f", o / p }')
xmllint --noout "$WORK/grid.xml" || { echo "bench: the grid's output is not well-formed" >&2; exit 1; }
echo "doc.xml ($(du -m "$WORK/doc.xml" | cut -f1) MB): qv-grid-doc=${ours}s xmllint --c14n=${peer}s ratio=$ratio (target <= 2.0)"
