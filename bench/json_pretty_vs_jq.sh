#!/bin/sh
# Times pretty print (qv-json-convert --pretty) against `jq .` on the same generated 200 MB JSON
# document in one run (best of three, output to /dev/null), and for reference whitespace removal
# against `jq -c .` and JSON to XML. The document: an object holding an array of records with
# nested objects and arrays, long strings, numbers, escapes and non-ASCII text.
# Usage: bench/json_pretty_vs_jq.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-200}
driver=$build/bin/qv-json-convert
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v jq >/dev/null || { echo "missing jq" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/valid.json

python3 "$here/gen_json.py" valid "$file" "$mb"

now() { date +%s.%N; }
best() { # best of three wall-clock runs of "$@", output discarded
    b=""
    for i in 1 2 3; do
        s=$(now); "$@" > /dev/null; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

cat "$file" > /dev/null
# The outputs must agree: the same document, compared in jq's compact form.
"$driver" --pretty "$file" > "$work/pretty.json"
jq -c . "$work/pretty.json" > "$work/a" && jq -c . "$file" > "$work/b"
cmp -s "$work/a" "$work/b" || { echo "pretty print changed the document" >&2; exit 1; }
rm -f "$work/pretty.json" "$work/a" "$work/b"

t_pretty=$(best "$driver" --pretty "$file")
t_jq=$(best jq . "$file")
t_strip=$(best "$driver" --strip "$file")
t_jqc=$(best jq -c . "$file")
t_xml=$(best "$driver" --xml "$file")
printf 'file: %s bytes of JSON\n' "$(stat -c %s "$file")"
printf 'pretty print (qv-json-convert --pretty): %.3f s\n' "$t_pretty"
printf 'jq .:                                    %.3f s\n' "$t_jq"
printf 'ratio: %s (target <= 1.0)\n' "$(ratio "$t_pretty" "$t_jq")"
printf 'whitespace removal (--strip): %.3f s; jq -c .: %.3f s; ratio %s\n' "$t_strip" "$t_jqc" "$(ratio "$t_strip" "$t_jqc")"
printf 'JSON to XML (--xml): %.3f s\n' "$t_xml"
