#!/bin/sh
# Times JSON Schema validation of the generated instance (default 50 MB, valid) against the same
# schema written in draft 4, draft 7 and draft 2020-12 ("$defs" for "definitions" there), with
# qv-json-schema, and against the draft-7 one with Debian's node-ajv (ajv 6: read, JSON.parse,
# compile, validate with all errors) when it is installed. The runs take turns, best of five each;
# the invalid twin checks that every one finds errors. Targets: draft 7 and 2020-12 at or below the
# draft-4 time x 1.2.
# Usage: bench/json_schema_drafts.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-50}
driver=$build/bin/qv-json-schema
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
py=python3
[ -x /usr/bin/python3 ] && py=/usr/bin/python3

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
"$py" "$here/gen_json_schema_instance.py" "$work" "$mb"
"$py" - "$work" <<'PY'
import json, sys
work = sys.argv[1]
schema = json.load(open(work + "/schema.json"))
d7 = dict(schema, **{"$schema": "http://json-schema.org/draft-07/schema#"})
json.dump(d7, open(work + "/schema7.json", "w"), indent=1)
text = json.dumps(dict(schema, **{"$schema": "https://json-schema.org/draft/2020-12/schema"}), indent=1)
text = text.replace('"definitions"', '"$defs"').replace("#/definitions/", "#/$defs/")
open(work + "/schema2020.json", "w").write(text)
PY
ls -l "$work"/valid.json | awk '{ printf "instance: %.1f MB\n", $5 / 1e6 }'

ajv_dir=/usr/share/nodejs
have_ajv=0
command -v node >/dev/null && [ -f "$ajv_dir/ajv/package.json" ] && have_ajv=1
cat > "$work/ajv.js" <<'JS'
const fs = require("fs");
const Ajv = require("ajv");
const schema = JSON.parse(fs.readFileSync(process.argv[2], "utf8"));
const ajv = new Ajv({allErrors: true});
const validate = ajv.compile(schema);
const instance = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
console.log(validate(instance) ? "valid" : "invalid: " + validate.errors.length + " errors");
JS

run() { # tool instance
    case $1 in
    d4) "$driver" "$work/schema.json" "$2" ;;
    d7) "$driver" "$work/schema7.json" "$2" ;;
    d2020) "$driver" "$work/schema2020.json" "$2" ;;
    ajv7) NODE_PATH="$ajv_dir" node "$work/ajv.js" "$work/schema7.json" "$2" ;;
    esac
}
tools="d4 d7 d2020"
[ "$have_ajv" = 1 ] && tools="$tools ajv7" || echo "node-ajv not installed: ajv left out"

for name in valid invalid; do
    for tool in $tools; do
        printf '%s %s: %s\n' "$name" "$tool" "$(run "$tool" "$work/$name.json" 2>&1 | head -1 | sed 's/.*json: //')"
    done
done

now() { date +%s.%N; }
for tool in $tools; do eval "best_$tool="; done
for round in 1 2 3 4 5; do
    for tool in $tools; do
        s=$(now); run "$tool" "$work/valid.json" > /dev/null 2>&1 || true; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        eval "b=\$best_$tool"
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then eval "best_$tool=$t"; fi
    done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for tool in $tools; do
    eval "t=\$best_$tool"
    ratio=$(awk -v a="$t" -v b="$best_d4" 'BEGIN { printf "%.3f", a / b }')
    echo "$tool: ${t}s (best of 5), x$ratio of draft 4"
done
