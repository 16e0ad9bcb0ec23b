#!/bin/sh
# Times the CSV import to JSON (qv-csv-import --sep comma --header: an object per row) of a
# generated CSV file against Debian's python3 reading it with csv.DictReader and writing it with
# json.dumps, best of three, both outputs to files. The two outputs must hold the same values.
# The CSV: a header and rows of numbers, names, UTF-8 text, quoted commas, doubled quotes and
# line breaks inside quotes.
# Usage: bench/csv_import_vs_python.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-csv-import
python=/usr/bin/python3
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/table.csv

"$python" - "$file" "$mb" <<'PY'
import csv, random, sys
random.seed(17)
path, mb = sys.argv[1], int(sys.argv[2])
cities = ['Berlin', 'K\u00f6ln', 'S\u00e3o Paulo', '\u6771\u4eac', 'New York, NY']
notes = ['', 'say "hi"', 'plain text here', 'two\nlines', 'semi;colon']
with open(path, 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f)
    w.writerow(['id', 'name', 'city', 'amount', 'note'])
    i = 0
    while f.tell() < mb * 1024 * 1024:
        w.writerow([i, 'name%d' % random.randint(0, 99999), random.choice(cities),
                    '%.2f' % random.uniform(0, 1e5), random.choice(notes)])
        i += 1
PY
cat > "$work/baseline.py" <<'PY'
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:
    rows = list(csv.DictReader(f))
with open(sys.argv[2], 'w', encoding='utf-8') as out:
    out.write(json.dumps(rows, ensure_ascii=False, indent='\t'))
PY

now() { date +%s.%N; }
best() { # best of three wall-clock runs of "$@"
    b=""
    for i in 1 2 3; do
        s=$(now); "$@"; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
import() { "$driver" --sep comma --header "$file" > "$work/qv.json"; }

cat "$file" > /dev/null
import
"$python" "$work/baseline.py" "$file" "$work/py.json"
"$python" -c 'import json, sys; sys.exit(json.load(open(sys.argv[1])) != json.load(open(sys.argv[2])))' \
    "$work/qv.json" "$work/py.json" || { echo "the imports differ" >&2; exit 1; }

t_qv=$(best import)
t_py=$(best "$python" "$work/baseline.py" "$file" "$work/py.json")
printf 'file: %s bytes of CSV\n' "$(stat -c %s "$file")"
printf 'qv-csv-import:            %.3f s\n' "$t_qv"
printf 'python3 csv + json.dumps: %.3f s\n' "$t_py"
printf 'ratio: %s (target <= 0.5)\n' "$(ratio "$t_qv" "$t_py")"
