#!/bin/sh
# Times the JSON syntax check (qv-json-check) against `jq empty` on the same files in one run:
# a generated 200 MB JSON document (nested objects, arrays, long strings, numbers, non-ASCII),
# a 20 M character invalid one (sound first half, then a fault every 10 records: jq stops at the
# first, the check at its 51st record), and a line of 20 M bad characters (one growing record:
# the check lexes all of it, jq stops at once). Also gives each run's peak memory and, for the
# check, the memory beyond the file's bytes and its UTF-16 text.
# Usage: bench/json_check_vs_jq.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-200}
driver=$build/bin/qv-json-check
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v jq >/dev/null || { echo "missing jq" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
valid=$work/valid.json
invalid=$work/invalid.json
garbage=$work/bad-characters.json

python3 "$here/gen_json.py" valid "$valid" "$mb"
python3 "$here/gen_json.py" invalid "$invalid"
python3 "$here/gen_json.py" garbage "$garbage"

now() { date +%s.%N; }
best() { # best of three wall-clock runs of "$@"
    b=""
    for i in 1 2 3; do
        s=$(now); "$@" > /dev/null 2>&1 || true; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
peak_kb() { # peak resident memory of "$@" in KiB
    /usr/bin/time -f "%M" -o "$work/rss" "$@" > /dev/null 2>&1 || true
    tail -n 1 "$work/rss"
}

for file in "$valid" "$invalid" "$garbage"; do
    cat "$file" > /dev/null
    bytes=$(stat -c %s "$file")
    units=$(python3 -c "import sys; t=open(sys.argv[1], encoding='utf-8').read(); print(len(t.encode('utf-16-le')) // 2)" "$file")
    "$driver" "$file" | head -n 4
    t_qv=$(best "$driver" "$file")
    t_jq=$(best jq empty "$file")
    rss_qv=$(peak_kb "$driver" "$file")
    rss_jq=$(peak_kb jq empty "$file")
    # Beyond the file's bytes and its UTF-16 text (negative: the bytes are never all held at
    # once), and beyond the text alone.
    extra=$(awk -v r="$rss_qv" -v b="$bytes" -v u="$units" 'BEGIN { printf "%.1f", (r * 1024 - b - 2 * u) / 1048576 }')
    extra_text=$(awk -v r="$rss_qv" -v u="$units" 'BEGIN { printf "%.1f", (r * 1024 - 2 * u) / 1048576 }')
    ratio=$(awk -v a="$t_qv" -v b="$t_jq" 'BEGIN { printf "%.3f", a / b }')
    printf '%s: %s bytes, %s UTF-16 units\n' "$(basename "$file")" "$bytes" "$units"
    printf '  qv-json-check: %.3f s, peak %s KiB (%s MiB beyond bytes and text, %s MiB beyond the text)\n' \
        "$t_qv" "$rss_qv" "$extra" "$extra_text"
    printf '  jq empty:      %.3f s, peak %s KiB\n' "$t_jq" "$rss_jq"
    printf '  ratio: %s (target <= 1.0); extra memory target < 64 MiB\n' "$ratio"
done
