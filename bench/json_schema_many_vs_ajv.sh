#!/bin/sh
# Times JSON Schema validation of many small documents against one draft 2020-12 schema: a batch
# unit of `quorvin` over the folder (one process: the schema read, checked and compiled once)
# against ajv 8 on Node reading, parsing and validating the same files in one process (the
# schema compiled once). Both find the same invalid files first. Target: quorvin within 1.5x
# of ajv. The runs take turns, best of three each; the load is printed with the figures.
# ajv comes from the npm registry into bench/node/ (git-ignored) on the first run.
# Usage: bench/json_schema_many_vs_ajv.sh [build-dir] [files]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-10000}
tool=$build/bin/quorvin
[ -x "$tool" ] || { echo "missing $tool: build the project first" >&2; exit 2; }
command -v node >/dev/null || { echo "missing node" >&2; exit 2; }
modules=$here/node
if [ ! -f "$modules/node_modules/ajv/package.json" ] || [ ! -f "$modules/node_modules/ajv-formats/package.json" ]; then
    command -v npm >/dev/null || { echo "missing npm (to install ajv)" >&2; exit 2; }
    npm install --prefix "$modules" --no-save --no-audit --no-fund --loglevel=error ajv@8 ajv-formats@2 >&2 ||
        { echo "could not install ajv from the npm registry" >&2; exit 2; }
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/docs"
python3 - "$work" "$count" <<'PY'
import json, sys
work, count = sys.argv[1], int(sys.argv[2])
schema = {"$schema": "https://json-schema.org/draft/2020-12/schema", "type": "object",
          "properties": {"id": {"type": "integer", "minimum": 1},
                         "name": {"type": "string", "minLength": 1, "pattern": "^[A-Za-z ]+$"},
                         "tags": {"type": "array", "items": {"type": "string"}, "uniqueItems": True},
                         "address": {"$ref": "#/$defs/address"}},
          "required": ["id", "name"], "additionalProperties": False,
          "$defs": {"address": {"type": "object", "required": ["street"],
                                "properties": {"street": {"type": "string"},
                                               "zip": {"type": "string", "pattern": "^[0-9]{5}$"}}}}}
json.dump(schema, open(work + "/schema.json", "w"))
for i in range(count):
    d = {"id": i + 1, "name": "Name " + "abc"[i % 3], "tags": ["a", "b"], "address": {"street": "Main", "zip": "%05d" % (i % 100000)}}
    if i % 100 == 0:
        d["extra"] = 1
    json.dump(d, open(work + "/docs/d%06d.json" % i, "w"))
PY
cat > "$work/settings.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<batch_settings><batch_units><log_document path="$work/out.xml"/><options omit_time="true"/>
<batch_unit type="validation" validator="JSONSchema" external_schema="$work/schema.json"><folder_settings folder="$work/docs" subfolders="false"/><file_extensions><extension>json</extension></file_extensions></batch_unit>
</batch_units></batch_settings>
XML
cat > "$work/ajv.js" <<'JS'
const fs = require("fs"), path = require("path");
const Ajv2020 = require("ajv/dist/2020");
const ajv = new Ajv2020({allErrors: true, strict: false});
const validate = ajv.compile(JSON.parse(fs.readFileSync(process.argv[2], "utf8")));
let invalid = 0;
for (const name of fs.readdirSync(process.argv[3]).sort())
    if (!validate(JSON.parse(fs.readFileSync(path.join(process.argv[3], name), "utf8")))) invalid++;
console.log(invalid + " invalid");
JS
run_qv() { "$tool" "$work/settings.xml" > /dev/null && echo "$(grep -c 'valid="false"' "$work/out.xml") invalid"; }
run_ajv() { NODE_PATH="$modules/node_modules" node "$work/ajv.js" "$work/schema.json" "$work/docs"; }
qv=$(run_qv); ajv=$(run_ajv)
[ "$qv" = "$ajv" ] || { echo "verdicts differ: quorvin $qv, ajv $ajv" >&2; exit 1; }
echo "$count documents, $qv by both"
now() { date +%s.%N; }
for round in 1 2 3; do
    for t in qv ajv; do
        s=$(now); "run_$t" > /dev/null; e=$(now)
        v=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        eval "b=\${t_$t:-}"
        if [ -z "$b" ] || awk -v t="$v" -v b="$b" 'BEGIN { exit !(t < b) }'; then eval "t_$t=$v"; fi
    done
done
echo "quorvin batch unit:  ${t_qv} s"
echo "ajv (one Node run):  ${t_ajv} s"
echo "ratio quorvin/ajv:   $(awk -v a="$t_qv" -v b="$t_ajv" 'BEGIN { printf "%.2f", a / b }') (target <= 1.5)"
echo "load:                $(uptime)"
