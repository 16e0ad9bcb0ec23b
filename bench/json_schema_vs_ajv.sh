#!/bin/sh
# Times JSON Schema validation of a generated instance (default 50 MB, valid; no multipleOf, so
# every validator is right) against a draft-04 schema with objects, arrays, references, patterns,
# enums and oneOf: qv-json-schema (the file parsed from its UTF-8 bytes with simdjson), the same
# with the instance handed over as text (the UTF-16 parse, as before), ajv 8 on Node (read,
# JSON.parse, compile, validate with all errors) and python3-jsonschema's Draft4Validator. The
# runs take turns, best of three each; the invalid twin checks that all of them find errors and
# that both parses give the same records, byte for byte.
# ajv comes from the npm registry into bench/node/ (git-ignored) on the first run.
# Usage: bench/json_schema_vs_ajv.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-json-schema
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v node >/dev/null || { echo "missing node" >&2; exit 2; }
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
"$py" -c 'import jsonschema' 2>/dev/null || { echo "missing python3-jsonschema" >&2; exit 2; }
modules=$here/node
if [ ! -f "$modules/node_modules/ajv/package.json" ]; then
    command -v npm >/dev/null || { echo "missing npm (to install ajv)" >&2; exit 2; }
    npm install --prefix "$modules" --no-save --no-audit --no-fund --loglevel=error ajv@8 >&2 ||
        { echo "could not install ajv from the npm registry" >&2; exit 2; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
"$py" "$here/gen_json_schema_instance.py" "$work" "$mb"
ls -l "$work"/valid.json | awk '{ printf "instance: %.1f MB\n", $5 / 1e6 }'

cat > "$work/ajv.js" <<'JS'
const fs = require("fs");
const Ajv = require("ajv");
const schema = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
delete schema.$schema; // draft-04 keywords used here mean the same in ajv's default draft
const ajv = new Ajv({allErrors: true, strict: false});
const validate = ajv.compile(schema);
const instance = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
console.log(validate(instance) ? "valid" : "invalid: " + validate.errors.length + " errors");
JS
cat > "$work/python.py" <<'PY'
import json, sys
from jsonschema import Draft4Validator
schema = json.load(open(sys.argv[1], encoding="utf-8"))
instance = json.load(open(sys.argv[2], encoding="utf-8"))
errors = list(Draft4Validator(schema).iter_errors(instance))
print("valid" if not errors else "invalid: %d errors" % len(errors))
PY

run_qv() { "$driver" "$work/schema.json" "$1"; }
run_qv_text() { "$driver" --via-text "$work/schema.json" "$1"; }
run_ajv() { NODE_PATH="$modules/node_modules" node "$work/ajv.js" "$work/schema.json" "$1"; }
run_python() { "$py" "$work/python.py" "$work/schema.json" "$1"; }

# Verdicts first: every one finds the valid instance valid and the invalid one invalid, and the
# two parses give the same records.
for name in valid invalid; do
    for tool in qv qv_text ajv python; do
        "run_$tool" "$work/$name.json" > "$work/$tool.$name.out" 2>&1 || true
        first=$(head -1 "$work/$tool.$name.out")
        verdict=other
        case "$first" in *invalid*) verdict=invalid ;; *valid) verdict=valid ;; esac
        [ "$verdict" = "$name" ] || { echo "$tool on $name.json: $first" >&2; exit 1; }
    done
    cmp -s "$work/qv.$name.out" "$work/qv_text.$name.out" ||
        { echo "the two parses differ on $name.json" >&2; exit 1; }
done
echo "invalid instance: $(($(wc -l < "$work/qv.invalid.out") - 1)) records, both parses the same"

now() { date +%s.%N; }
cat "$work/valid.json" > /dev/null
for round in 1 2 3; do
    for tool in qv qv_text ajv python; do
        s=$(now); "run_$tool" "$work/valid.json" > /dev/null 2>&1 || true; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        eval "b=\${t_$tool:-}"
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then eval "t_$tool=$t"; fi
    done
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "qv-json-schema (from UTF-8):   ${t_qv} s"
echo "qv-json-schema (as text):      ${t_qv_text} s"
echo "ajv (Node):                    ${t_ajv} s"
echo "python3-jsonschema:            ${t_python} s"
echo "ratio qv/ajv:                  $(ratio "$t_qv" "$t_ajv") (target <= 0.5); as text $(ratio "$t_qv_text" "$t_ajv")"
echo "ratio qv/python3-jsonschema:   $(ratio "$t_qv" "$t_python")"
echo "load:                          $(cut -d' ' -f1-3 /proc/loadavg)"
