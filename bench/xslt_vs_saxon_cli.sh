#!/bin/sh
# Transforms a folder of generated small documents with one stylesheet through the engine
# (qv-xslt: Saxon in the process's JVM over JNI) and through Saxon's own command line
# (net.sf.saxon.Transform -s:DIR -o:DIR, one JVM), in the same run; checks that both wrote the
# same results and prints the best-of-three times and their ratio. The engine's outputs go in
# place in groups (one sync of the file system before their renames); with --one-by-one each is
# synced and renamed on its own (shown for reference). The runs take turns, so that the
# machine's load weighs on all alike.
# Usage: bench/xslt_vs_saxon_cli.sh [build-dir] [documents]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-1000}
driver=$build/bin/qv-xslt
saxon=/usr/share/java/Saxon-HE.jar
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
[ -f "$saxon" ] || { echo "missing $saxon: install libsaxonhe-java" >&2; exit 2; }
command -v java >/dev/null || { echo "missing java" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/in"

. "$here/xslt_orders_corpus.sh"

now() { date +%s.%N; }
run_engine() { rm -rf "$work/out-qv"; "$driver" -o "$work/out-qv" "$work/summary.xsl" "$work/in"; }
run_engine_one() { rm -rf "$work/out-one"; "$driver" --one-by-one -o "$work/out-one" "$work/summary.xsl" "$work/in"; }
run_saxon() { rm -rf "$work/out-saxon"; mkdir "$work/out-saxon"; java -cp "$saxon" net.sf.saxon.Transform -s:"$work/in" -o:"$work/out-saxon" -xsl:"$work/summary.xsl"; }

run_engine > "$work/engine.log" || { echo "engine run failed:" >&2; grep -v '^ok ' "$work/engine.log" | head >&2; exit 1; }
run_engine_one > "$work/engine-one.log" || { echo "engine run failed:" >&2; grep -v '^ok ' "$work/engine-one.log" | head >&2; exit 1; }
run_saxon
diff -r "$work/out-qv" "$work/out-saxon" > /dev/null || { echo "the two runs wrote different results" >&2; exit 1; }
diff -r "$work/out-qv" "$work/out-one" > /dev/null || { echo "grouped and one-by-one outputs differ" >&2; exit 1; }
cmp -s "$work/engine.log" "$work/engine-one.log" || { echo "grouped and one-by-one lines differ" >&2; exit 1; }

# Best of three wall-clock runs of each, in turn.
for round in 1 2 3; do
    for name in engine engine_one saxon; do
        s=$(now); "run_$name" > /dev/null 2>&1; e=$(now)
        t=$(awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }')
        eval "b=\${t_$name:-}"
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then eval "t_$name=$t"; fi
    done
done
ratio=$(awk -v a="$t_engine" -v b="$t_saxon" 'BEGIN { printf "%.2f", a / b }')
ratio_one=$(awk -v a="$t_engine_one" -v b="$t_saxon" 'BEGIN { printf "%.2f", a / b }')
echo "documents:              $count"
echo "engine (qv-xslt):       ${t_engine} s"
echo "  outputs one by one:   ${t_engine_one} s (ratio $ratio_one)"
echo "Saxon command line:     ${t_saxon} s"
echo "ratio engine/saxon:     $ratio (target <= 1.1)"
echo "load:                   $(cut -d' ' -f1-3 /proc/loadavg)"
