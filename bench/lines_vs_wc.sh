#!/bin/sh
# Times indexing a generated file of 80-byte LF lines with the line-based file model
# (qv-lines FILE: a full index, one entry every 5000 lines) against `wc -l`, both on a warm page
# cache, best of three. The model counts the empty line after the final break, so its count must
# be wc's plus one.
# Usage: bench/lines_vs_wc.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-1024}
driver=$build/bin/qv-lines
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/lines.txt

# 79 characters and a LF per line.
line=$(printf '%079d' 0 | tr 0 x)
yes "$line" | head -c $((mb * 1024 * 1024 / 80 * 80)) > "$file"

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
wc_count=$(wc -l < "$file")
qv_count=$("$driver" "$file" | awk '{ print $2 }')
[ "$qv_count" -eq $((wc_count + 1)) ] || { echo "counts differ: qv-lines $qv_count, wc -l $wc_count" >&2; exit 1; }

t_qv=$(best "$driver" "$file")
t_wc=$(best wc -l "$file")
printf 'file: %s bytes, %s lines\n' "$(stat -c %s "$file")" "$qv_count"
printf 'qv-lines: %.3f s\n' "$t_qv"
printf 'wc -l:    %.3f s\n' "$t_wc"
printf 'ratio: %s (target <= 3.0)\n' "$(ratio "$t_qv" "$t_wc")"
