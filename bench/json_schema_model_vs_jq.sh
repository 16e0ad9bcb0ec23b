#!/bin/sh
# Times the schema model's writers on a generated JSON Schema of about 3 MB (definitions that
# refer to each other, enums, oneOf, nesting 60 levels deep) in one run, best of five, output to
# /dev/null: the rewritten schema text (qv-json-schema-model --text) against `jq .` on the schema,
# and the diagram page (--svg) against `xmllint --stream --noout` reading the page it wrote.
# Both drivers' figures are whole processes: reading, parsing and building the model included.
# Usage: bench/json_schema_model_vs_jq.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-3}
driver=$build/bin/qv-json-schema-model
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v jq >/dev/null || { echo "missing jq" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "missing xmllint" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
schema=$work/schema.json
page=$work/schema.html

python3 "$here/gen_json.py" schema "$schema" "$mb"

now() { date +%s.%N; }
best() { # best of five wall-clock runs of "$@", output discarded
    b=""
    for i in 1 2 3 4 5; do
        s=$(now); "$@" > /dev/null; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

cat "$schema" > /dev/null
# The rewritten text is the same JSON Schema for jq (members in another order, so sorted keys),
# and the page is well-formed XML.
"$driver" --text "$schema" > "$work/text.json"
jq -S -c . "$work/text.json" > "$work/a" && jq -S -c . "$schema" > "$work/b"
cmp -s "$work/a" "$work/b" || { echo "the rewritten schema differs from the original" >&2; exit 1; }
rm -f "$work/text.json" "$work/a" "$work/b"
"$driver" --svg "$schema" > "$page"
xmllint --stream --noout "$page" || { echo "the page is not well-formed" >&2; exit 1; }

t_text=$(best "$driver" --text "$schema")
t_jq=$(best jq . "$schema")
t_svg=$(best "$driver" --svg "$schema")
t_xmllint=$(best xmllint --stream --noout "$page")
depth=$("$driver" --model "$schema" | awk '{ match($0, /^ */); if (RLENGTH > d) d = RLENGTH } END { print d / 2 }')
printf 'schema: %s bytes, model %s levels deep; page: %s bytes\n' "$(stat -c %s "$schema")" "$depth" "$(stat -c %s "$page")"
printf 'schema text (qv-json-schema-model --text): %.3f s\n' "$t_text"
printf 'jq . on the schema:                        %.3f s\n' "$t_jq"
printf 'ratio: %s (target <= 1.0)\n' "$(ratio "$t_text" "$t_jq")"
printf 'diagram page (qv-json-schema-model --svg): %.3f s\n' "$t_svg"
printf 'xmllint --stream --noout on the page:      %.3f s\n' "$t_xmllint"
printf 'ratio: %s (target <= 1.0)\n' "$(ratio "$t_svg" "$t_xmllint")"
