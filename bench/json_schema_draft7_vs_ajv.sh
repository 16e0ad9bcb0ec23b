#!/bin/sh
# Times the check of a large draft-07 instance (default 50 MB) whose schema leans on
# propertyNames, if/then/else and contains: qv-json-schema (the file parsed from its UTF-8 bytes)
# against ajv 8 on Node (read, JSON.parse, compile, validate with all errors), best of three
# each, taking turns. Both must find the valid instance valid and its invalid twin invalid.
# Target: qv-json-schema within 1.0x of ajv. The load is printed with the figures.
# ajv comes from the npm registry into bench/node/ (git-ignored) on the first run.
# Usage: bench/json_schema_draft7_vs_ajv.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-json-schema
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v node >/dev/null || { echo "missing node" >&2; exit 2; }
modules=$here/node
if [ ! -f "$modules/node_modules/ajv/package.json" ]; then
    command -v npm >/dev/null || { echo "missing npm (to install ajv)" >&2; exit 2; }
    npm install --prefix "$modules" --no-save --no-audit --no-fund --loglevel=error ajv@8 >&2 ||
        { echo "could not install ajv from the npm registry" >&2; exit 2; }
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 - "$work" "$mb" <<'PY'
import json, random, sys
work, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261217)
schema = {"$schema": "http://json-schema.org/draft-07/schema#", "type": "array",
          "items": {"type": "object",
                    "propertyNames": {"pattern": "^[a-z][a-z0-9_]*$", "maxLength": 24},
                    "required": ["kind", "id"],
                    "properties": {"kind": {"enum": ["person", "company", "group"]},
                                   "id": {"type": "integer", "minimum": 0},
                                   "tags": {"type": "array", "items": {"type": "string"},
                                            "contains": {"const": "active"}},
                                   "members": {"type": "array", "items": {"type": "integer"},
                                               "contains": {"type": "integer", "minimum": 100}}},
                    "if": {"properties": {"kind": {"const": "person"}}},
                    "then": {"required": ["name"], "properties": {"name": {"type": "string", "minLength": 1}}},
                    "else": {"properties": {"members": {"minItems": 1}}}}}
json.dump(schema, open(work + "/schema.json", "w"))
words = ["alpha", "beta", "gamma", "delta", "active", "omega"]
def record(i):
    kind = ["person", "company", "group"][i % 3]
    r = {"kind": kind, "id": i, "tags": [rng.choice(words) for _ in range(3)] + ["active"]}
    if kind == "person":
        r["name"] = "n%d" % i
    else:
        r["members"] = [rng.randrange(1000) for _ in range(4)] + [150]
    for k in range(4):
        r["field_%d" % k] = rng.randrange(10 ** 6)
    return r
with open(work + "/valid.json", "w") as f:
    f.write("[")
    size, i = 0, 0
    while size < mb * 1_000_000:
        s = json.dumps(record(i))
        f.write(("," if i else "") + s)
        size += len(s) + 1
        i += 1
    f.write("]")
text = open(work + "/valid.json").read()
open(work + "/invalid.json", "w").write(text[:-1] + ',{"kind":"person","id":1,"Bad-Name":1}]')
PY
ls -l "$work"/valid.json | awk '{ printf "instance: %.1f MB\n", $5 / 1e6 }'
cat > "$work/ajv.js" <<'JS'
const fs = require("fs");
const Ajv = require("ajv");
const schema = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
delete schema.$schema; // ajv's default draft is 7
const ajv = new Ajv({allErrors: true, strict: false});
const validate = ajv.compile(schema);
const instance = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
console.log(validate(instance) ? "valid" : "invalid: " + validate.errors.length + " errors");
JS
run_qv() { "$driver" "$work/schema.json" "$1"; }
run_ajv() { NODE_PATH="$modules/node_modules" node "$work/ajv.js" "$work/schema.json" "$1"; }
for name in valid invalid; do
    for tool in qv ajv; do
        first=$("run_$tool" "$work/$name.json" 2>&1 | head -1 || true)
        verdict=other
        case "$first" in *invalid*) verdict=invalid ;; *valid) verdict=valid ;; esac
        [ "$verdict" = "$name" ] || { echo "$tool on $name.json: $first" >&2; exit 1; }
    done
done
now() { date +%s.%N; }
cat "$work/valid.json" > /dev/null
for round in 1 2 3; do
    for tool in qv ajv; do
        s=$(now); "run_$tool" "$work/valid.json" > /dev/null 2>&1 || true; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        eval "b=\${t_$tool:-}"
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then eval "t_$tool=$t"; fi
    done
done
echo "qv-json-schema:      ${t_qv} s"
echo "ajv (Node):          ${t_ajv} s"
echo "ratio qv/ajv:        $(awk -v a="$t_qv" -v b="$t_ajv" 'BEGIN { printf "%.2f", a / b }') (target <= 1.0)"
echo "load:                $(uptime)"
