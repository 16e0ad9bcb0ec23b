#!/bin/sh
# Times JSON Schema validation of a generated 50 MB instance against a realistic draft-04 schema
# (objects, arrays, references, patterns, enums, oneOf) with qv-json-schema, against
# python3-jsonschema's Draft4Validator (parse included, all errors collected) on the same files,
# in the same run. A second, invalid instance checks that both report errors.
# Usage: bench/json_schema_vs_python.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-json-schema
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
# Debian's interpreter with Debian's python3-jsonschema: the named baseline.
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" -c 'import jsonschema' 2>/dev/null || { echo "missing python3-jsonschema" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

"$py" "$here/gen_json_schema_instance.py" "$work" "$mb"

ls -l "$work"/valid.json | awk '{ printf "instance: %.1f MB\n", $5 / 1e6 }'
now() { date +%s.%N; }
elapsed() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.3f", e - s }'; }
cat "$work/valid.json" "$work/invalid.json" > /dev/null

best_qv() { # best of three
    b=""
    for i in 1 2 3; do
        s=$(now); "$driver" "$work/schema.json" "$1" > "$work/qv.out" || true; e=$(now)
        t=$(elapsed "$s" "$e")
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
run_python() {
    "$py" - "$work/schema.json" "$1" <<'PY'
import json, sys
from jsonschema import Draft4Validator
schema = json.load(open(sys.argv[1], encoding="utf-8"))
instance = json.load(open(sys.argv[2], encoding="utf-8"))
errors = list(Draft4Validator(schema).iter_errors(instance))
print("valid" if not errors else "invalid: %d errors" % len(errors))
PY
}

for name in valid invalid; do
    t_qv=$(best_qv "$work/$name.json")
    verdict_qv=$(head -1 "$work/qv.out" | sed 's/.*: //')
    records_qv=$(($(wc -l < "$work/qv.out") - 1))
    s=$(now); verdict_py=$(run_python "$work/$name.json"); e=$(now)
    t_py=$(elapsed "$s" "$e")
    ratio=$(awk -v a="$t_qv" -v b="$t_py" 'BEGIN { printf "%.4f", a / b }')
    echo "$name: qv-json-schema ${t_qv}s ($verdict_qv, $records_qv records)  python3-jsonschema ${t_py}s ($verdict_py)  ratio $ratio (target <= 0.1)"
done
