#!/bin/sh
# Times the large-file viewer's search as its window runs it (letters in either case, from the
# start) for a word the file does not hold, against `grep -i -F -c`, on a generated UTF-8 file
# of short lines with text beyond ASCII on every line (where a caseless search of an ASCII word
# must not stop), warm page cache, best of three. The target is at most 3 times grep.
# Usage: bench/large_view_find_vs_grep.sh [build-dir] [megabytes]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-1024}
driver=$build/bin/qv-large-view
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/lines.txt

# About 60 bytes a line, a word beyond ASCII in each; "Zebrafinch" appears nowhere.
lines=$((mb * 1024 * 1024 / 60))
awk -v n="$lines" 'BEGIN {
    for (i = 1; i <= n; i++) printf "<row id=\"%d\">Café crème, Straße %d</row>\n", i, i % 977
}' > "$file"
word=zebrafinch

now() { date +%s.%N; }
best() { # best of three wall-clock runs of "$@", output discarded, exit status ignored
    b=""
    for i in 1 2 3; do
        s=$(now); "$@" > /dev/null 2>&1 || true; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

cat "$file" > /dev/null
said=$("$driver" "$file" --find "$word" --ignore-case 2>&1 >/dev/null || true)
case "$said" in
*"end of the file"* | *"Reached"* | *"reached"*) ;;
*) echo "qv-large-view did not reach the end: $said" >&2; exit 1 ;;
esac
[ "$(grep -c -i -F -- "$word" "$file" || true)" = 0 ] || { echo "grep found the word" >&2; exit 1; }

t_open=$(best "$driver" "$file")
t_find=$(best "$driver" "$file" --find "$word" --ignore-case)
t_grep=$(best grep -c -i -F -- "$word" "$file")
printf 'file: %s bytes, %s lines; load: %s\n' "$(stat -c %s "$file")" "$lines" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'absent word, either case: %.3f s (of which opening %.3f s)   grep -i -F: %.3f s   ratio %s (target <= 3.0)\n' \
    "$t_find" "$t_open" "$t_grep" "$(ratio "$t_find" "$t_grep")"
