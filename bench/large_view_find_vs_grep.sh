#!/bin/sh
# Times the large-file viewer's search from the start for a word that a generated UTF-8 file of
# short lines (1 GiB; text beyond ASCII on every line, where a caseless search of an ASCII word
# must not stop) does not hold, in one run, warm page cache, best of five:
#   - letters in either case (the window's default) against `grep -i -F -c`,
#   - Match case against `grep -F -c`.
# The viewer's figure is the search alone (the file open already, as when Find is pressed;
# `qv-large-view --time`), with the whole process (indexing the file, then the search) beside
# it. grep runs in the session's locale and with LC_ALL=C; the faster of the two is the baseline.
# The target is at most 3 times the baseline. With an earlier build, its whole process is timed
# beside (its driver may not tell the search's own time).
# Usage: bench/large_view_find_vs_grep.sh [build-dir] [megabytes] [earlier-build-dir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
mb=${2:-1024}
earlier=${3:-}
driver=$build/bin/qv-large-view
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
[ -z "$earlier" ] || [ -x "$earlier/bin/qv-large-view" ] || { echo "missing $earlier/bin/qv-large-view" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
file=$work/lines.txt

# About 50 bytes a line, a word beyond ASCII in each; "Zebrafinch" appears nowhere.
LC_ALL=C awk -v size="$((mb * 1024 * 1024))" 'BEGIN {
    for (i = 1; written < size; i++) {
        line = sprintf("<row id=\"%d\">Caf\303\251 cr\303\250me, Stra\303\237e %d</row>\n", i, i % 977)
        printf "%s", line
        written += length(line)
    }
}' > "$file"
word=zebrafinch

now() { date +%s.%N; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
best() { # best of five wall-clock runs of "$@", output discarded, exit status ignored
    b=""
    for i in 1 2 3 4 5; do
        s=$(now); "$@" > /dev/null 2>&1 || true; e=$(now)
        b=$(min "$b" "$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.6f", e - s }')")
    done
    echo "$b"
}
best_search() { # best of five of the search alone, as qv-large-view --time tells it
    b=""
    for i in 1 2 3 4 5; do
        t=$("$driver" "$file" --find "$word" --time "$@" 2>&1 >/dev/null | sed -n 's/^search: \([0-9.]*\) s$/\1/p')
        [ -n "$t" ] || { echo "qv-large-view told no search time" >&2; exit 1; }
        b=$(min "$b" "$t")
    done
    echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cat "$file" > /dev/null
for flag in --ignore-case ""; do
    said=$("$driver" "$file" --find "$word" $flag 2>&1 >/dev/null || true)
    case "$said" in
    *"Reached end of file."*) ;;
    *) echo "qv-large-view did not reach the end: $said" >&2; exit 1 ;;
    esac
done
[ "$(grep -c -i -F -- "$word" "$file" || true)" = 0 ] || { echo "grep found the word" >&2; exit 1; }

locale=$(locale 2>/dev/null | sed -n 's/^LC_CTYPE="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p')
printf 'file: %s bytes, %s lines; locale %s; load before: %s\n' "$(stat -c %s "$file")" \
    "$(wc -l < "$file")" "${locale:-unknown}" "$(cut -d' ' -f1-3 /proc/loadavg)"
t_open=$(best "$driver" "$file")
for mode in caseless case; do
    if [ "$mode" = caseless ]; then flag=--ignore-case; g=-i; label="either case (Match case off)"
    else flag=""; g=""; label="Match case on"; fi
    t_search=$(best_search $flag)
    t_whole=$(best "$driver" "$file" --find "$word" $flag)
    t_grep=$(best grep -c $g -F -- "$word" "$file")
    t_grep_c=$(best env LC_ALL=C grep -c $g -F -- "$word" "$file")
    t_base=$(min "$t_grep" "$t_grep_c")
    printf '%s: search %.3f s; whole process %.3f s (opening alone %.3f s)\n' "$label" "$t_search" "$t_whole" "$t_open"
    printf '    grep %s-F %.3f s, LC_ALL=C grep %s-F %.3f s; search / faster grep %s, whole / faster grep %s (target <= 3)\n' \
        "${g:+$g }" "$t_grep" "${g:+$g }" "$t_grep_c" "$(ratio "$t_search" "$t_base")" "$(ratio "$t_whole" "$t_base")"
    if [ -n "$earlier" ]; then
        t_earlier=$(best "$earlier/bin/qv-large-view" "$file" --find "$word" $flag)
        printf '    earlier build, whole process %.3f s (%s times this one)\n' "$t_earlier" "$(ratio "$t_earlier" "$t_whole")"
    fi
done
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
