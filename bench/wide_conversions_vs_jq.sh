#!/bin/sh
# Time and peak memory of the conversions on inputs that are wide rather than long: JSON to CSV
# (qv-json-convert --csv, the columns found in the data) of one object with N members (1,000,000)
# and of one string of MB megabytes (100); XML to JSON (qv-xml-convert) of one element with N
# attributes. Baselines in the same run: `jq -r '.[] | [.[]] | @csv'` and the engine's own pretty
# print of the same JSON file; for the XML the engine's XML information scan of the same file
# (qv-xml-info: a Xerces SAX pass like the one the conversion builds on; the validator's own
# 512 MB budget, which the conversion shares, refuses this file at 1,000,000) and python3's ElementTree turning it into JSON. (xmllint is no baseline here: it spends minutes on 400,000 attributes.)
# One run each, wall-clock time and peak memory from /usr/bin/time; the CSV of the wide object
# must hold every member.
# Usage: bench/wide_conversions_vs_jq.sh [build-dir] [N] [MB]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
n=${2:-1000000}
mb=${3:-100}
for d in qv-json-convert qv-xml-convert qv-xml-info; do
    [ -x "$build/bin/$d" ] || { echo "missing $build/bin/$d: build the project first" >&2; exit 2; }
done
command -v jq >/dev/null || { echo "missing jq" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

/usr/bin/python3 - "$work" "$n" "$mb" <<'PY'
import sys
work, n, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
with open(work + '/wide.json', 'w') as f:
    f.write('[{' + ','.join('"m%d":%d' % (i, i) for i in range(n)) + '}]\n')
with open(work + '/string.json', 'w') as f:
    f.write('[{"a":"' + 'x' * (mb * 1000 * 1000) + '"}]\n')
with open(work + '/wide.xml', 'w') as f:
    f.write('<r ' + ' '.join('a%d="%d"' % (i, i) for i in range(n)) + '/>\n')
PY
cat > "$work/etree.py" <<'PY'
import json, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
sys.stdout.write(json.dumps({root.tag: dict(root.attrib)}, indent='\t'))
PY

# measure LABEL COMMAND...: one run, output to a file; prints seconds and peak kilobytes.
measure() {
    label=$1
    shift
    note=""
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" > "$work/out" 2> "$work/err" || {
        # The XML conversion's memory budget refusing the wide element is a result, not a failure.
        if grep -q 'needs more than' "$work/err"; then
            note=" (refused: memory budget)"
        else
            echo "$label failed:" >&2
            cat "$work/err" >&2
            exit 1
        fi
    }
    # A failed command adds a line of its own before the figures.
    read -r secs kb <<EOF
$(tail -n 1 "$work/time")
EOF
    printf '%-58s %8.2f s %9d KB%s\n' "$label" "$secs" "$kb" "$note"
}

printf 'load: %s\n' "$(uptime | sed 's/.*load/load/')"
printf 'inputs: %s bytes (wide JSON), %s bytes (string), %s bytes (wide XML)\n' \
    "$(stat -c %s "$work/wide.json")" "$(stat -c %s "$work/string.json")" "$(stat -c %s "$work/wide.xml")"
measure "qv-json-convert --csv, one object of $n members" "$build/bin/qv-json-convert" --csv "$work/wide.json"
fields=$(head -n 1 "$work/out" | tr ';' '\n' | wc -l)
[ "$fields" -eq "$n" ] || { echo "the CSV row holds $fields fields, not $n" >&2; exit 1; }
measure "  jq @csv" jq -r '.[] | [.[]] | @csv' "$work/wide.json"
measure "  qv-json-convert --pretty" "$build/bin/qv-json-convert" --pretty "$work/wide.json"
measure "qv-json-convert --csv, one string of $mb MB" "$build/bin/qv-json-convert" --csv "$work/string.json"
measure "  jq @csv" jq -r '.[] | [.[]] | @csv' "$work/string.json"
measure "  qv-json-convert --pretty" "$build/bin/qv-json-convert" --pretty "$work/string.json"
measure "qv-xml-convert, one element of $n attributes" "$build/bin/qv-xml-convert" "$work/wide.xml"
measure "  qv-xml-info (a Xerces SAX pass alone)" "$build/bin/qv-xml-info" "$work/wide.xml"
measure "  python3 ElementTree + json.dumps" /usr/bin/python3 "$work/etree.py" "$work/wide.xml"
