#!/bin/sh
# Times the large-file viewer's core (qv-large-view) on a generated file of 80-byte LF lines,
# warm page cache, best of three: opening it (the index and the first window of 5,001 lines)
# against `wc -l`, and finding its last line's text (unique to that line) against `grep -n`.
# Both must report the same line.
# Usage: bench/large_view_vs_wc_grep.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-1024}
driver=$build/bin/qv-large-view
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/lines.txt

# "line N" padded with x to 79 characters, and a LF.
lines=$((mb * 1024 * 1024 / 80))
awk -v n="$lines" 'BEGIN {
    pad = sprintf("%79s", ""); gsub(/ /, "x", pad)
    for (i = 1; i <= n; i++) { s = "line " i " "; print s substr(pad, length(s) + 1) }
}' > "$file"
last=$(tail -n 1 "$file")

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
qv_hit=$("$driver" "$file" --find "$last" | sed -n 's/^hit: line \([0-9]*\) .*/\1/p')
grep_hit=$(grep -n -F -- "$last" "$file" | cut -d: -f1)
[ "$qv_hit" = "$grep_hit" ] || { echo "hits differ: qv-large-view $qv_hit, grep -n $grep_hit" >&2; exit 1; }

t_open=$(best "$driver" "$file")
t_wc=$(best wc -l "$file")
t_find=$(best "$driver" "$file" --find "$last")
t_grep=$(best grep -n -F -- "$last" "$file")
printf 'file: %s bytes, %s lines; load: %s\n' "$(stat -c %s "$file")" "$lines" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'open (index, first window): %.3f s   wc -l:   %.3f s   ratio %s (target <= 3.0)\n' \
    "$t_open" "$t_wc" "$(ratio "$t_open" "$t_wc")"
printf 'find last line:             %.3f s   grep -n: %.3f s   ratio %s (target <= 2.0)\n' \
    "$t_find" "$t_grep" "$(ratio "$t_find" "$t_grep")"
