#!/bin/sh
# The File Explorer's "Transform XSL..." of a folder of generated small documents (the desktop
# program's run without a window: qv-explorer-transform, one transformation task per selected
# file, Saxon in the process's JVM, each output put in place as the task ends) against Saxon's
# own command line (net.sf.saxon.Transform -s:DIR -o:DIR, one JVM), in the same run; checks that
# both wrote the same results and prints the best-of-three times, their ratio and the load.
# Usage: bench/explorer_transform_vs_saxon_cli.sh [build-dir] [documents]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-1000}
driver=$build/bin/qv-explorer-transform
saxon=/usr/share/java/Saxon-HE.jar
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
[ -f "$saxon" ] || { echo "missing $saxon: install libsaxonhe-java" >&2; exit 2; }
command -v java >/dev/null || { echo "missing java" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/in"

. "$here/xslt_orders_corpus.sh"

now() { date +%s.%N; }
run_engine() { rm -rf "$work/out-qv"; mkdir "$work/out-qv"; "$driver" --ext xml -o "$work/out-qv" "$work/summary.xsl" "$work/in"; }
run_saxon() { rm -rf "$work/out-saxon"; mkdir "$work/out-saxon"; java -cp "$saxon" net.sf.saxon.Transform -s:"$work/in" -o:"$work/out-saxon" -xsl:"$work/summary.xsl"; }

run_engine > "$work/engine.log" || { echo "engine run failed:" >&2; grep -v '^ok ' "$work/engine.log" | head >&2; exit 1; }
run_saxon
[ "$(ls "$work/out-qv" | wc -l)" -eq "$count" ] || { echo "the engine wrote $(ls "$work/out-qv" | wc -l) files" >&2; exit 1; }
diff -r "$work/out-qv" "$work/out-saxon" > /dev/null || { echo "the two runs wrote different results" >&2; exit 1; }

# Best of three wall-clock runs of each, in turn.
for round in 1 2 3; do
    for name in engine saxon; do
        s=$(now); "run_$name" > /dev/null 2>&1; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        eval "b=\${t_$name:-}"
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then eval "t_$name=$t"; fi
    done
done
ratio=$(awk -v a="$t_engine" -v b="$t_saxon" 'BEGIN { printf "%.2f", a / b }')
echo "documents:                      $count"
echo "explorer transform (engine):    ${t_engine} s"
echo "Saxon command line:             ${t_saxon} s"
echo "ratio engine/saxon:             $ratio (target <= 1.5)"
echo "load:                           $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }' || { echo "ratio above 1.5" >&2; exit 1; }
