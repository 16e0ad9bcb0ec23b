#!/bin/sh
# XML to JSON of N (1000) selected files as the File Explorer runs it (qv-explorer-convert: one
# process, each file into a .json beside it, never over an existing one, as the desktop program's
# command does) against qv-xml-convert run on each of the same files (one process per file,
# its output redirected to the .json). Both outputs of every file must hold the same JSON (jq -S).
# Best of three; prints the times, the ratio explorer/driver and the machine's load.
# Usage: bench/explorer_xml2json_vs_driver.sh [build-dir] [N]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
n=${2:-1000}
for d in qv-explorer-convert qv-xml-convert; do
    [ -x "$build/bin/$d" ] || { echo "missing $build/bin/$d: build the project first" >&2; exit 2; }
done
command -v jq >/dev/null || { echo "missing jq" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
python3 "$here/gen_orders.py" "$work/src" "$n" >/dev/null
rm -f "$work/src/orders.xsd"

now() { date +%s.%N; }
best_explorer=""
best_driver=""
for round in 1 2 3; do
    rm -rf "$work/a" "$work/b"
    cp -r "$work/src" "$work/a"
    cp -r "$work/src" "$work/b"
    t0=$(now)
    "$build/bin/qv-explorer-convert" xml2json "$work"/a/*.xml >"$work/explorer.log" || true
    t1=$(now)
    for f in "$work"/b/*.xml; do
        "$build/bin/qv-xml-convert" "$f" >"${f%.xml}.json" 2>/dev/null || rm -f "${f%.xml}.json"
    done
    t2=$(now)
    e=$(echo "$t1 - $t0" | bc)
    d=$(echo "$t2 - $t1" | bc)
    if [ -z "$best_explorer" ] || [ "$(echo "$e < $best_explorer" | bc)" = 1 ]; then best_explorer=$e; fi
    if [ -z "$best_driver" ] || [ "$(echo "$d < $best_driver" | bc)" = 1 ]; then best_driver=$d; fi
done

# Same JSON from both, file by file.
diffs=0
count=0
for f in "$work"/a/*.json; do
    count=$((count + 1))
    g="$work/b/$(basename "$f")"
    if [ ! -f "$g" ] || [ "$(jq -S . "$f")" != "$(jq -S . "$g")" ]; then
        diffs=$((diffs + 1))
        echo "differs: $(basename "$f")" >&2
    fi
done
tail -n 1 "$work/explorer.log"
echo "outputs: $count files, $diffs differ"
echo "explorer form (one process): ${best_explorer}s"
echo "qv-xml-convert per file:     ${best_driver}s"
echo "ratio explorer/driver: $(echo "scale=3; $best_explorer / $best_driver" | bc)"
echo "load: $(uptime | sed 's/.*load average: //')"
[ "$diffs" = 0 ]
