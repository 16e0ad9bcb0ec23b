#!/usr/bin/env bash
# Start-up of the desktop program: from starting QuorvinApp to its main window being mapped,
# against a bare wx frame program (qv-bare-wx-frame), on one private X server in one run.
#   bench/app_start_vs_bare_frame.sh [build] [runs]
# QuorvinApp runs with a private HOME: the first start seeds the settings, colours, extensions
# and the history database; the figures are the medians of the runs after it. Also prints the
# time from the close request to the program's end.
set -euo pipefail
. "$(dirname "$0")/app_bench_env.sh"
runs=${2:-7}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
field() { sed -n "s/.*$1=\\([0-9.-]*\\).*/\\1/p"; }

first=$("$timer" "XML Ostrelin" "$build/bin/QuorvinApp")
echo "QuorvinApp first start: $first"
app_map=() app_exit=() bare_map=() bare_exit=()
for ((i = 0; i < runs; i++)); do
    a=$("$timer" "XML Ostrelin" "$build/bin/QuorvinApp")
    b=$("$timer" "bare wx frame" "$build/bin/qv-bare-wx-frame")
    app_map+=("$(field map_ms <<<"$a")") app_exit+=("$(field exit_ms <<<"$a")")
    bare_map+=("$(field map_ms <<<"$b")") bare_exit+=("$(field exit_ms <<<"$b")")
done
am=$(printf '%s\n' "${app_map[@]}" | median)
bm=$(printf '%s\n' "${bare_map[@]}" | median)
ae=$(printf '%s\n' "${app_exit[@]}" | median)
be=$(printf '%s\n' "${bare_exit[@]}" | median)
echo "runs: $runs (medians)"
echo "start to mapped window: QuorvinApp ${am} ms, bare wx frame ${bm} ms, ratio $(awk -v a="$am" -v b="$bm" 'BEGIN {printf "%.2f", a / b}')"
echo "close request to exit:  QuorvinApp ${ae} ms, bare wx frame ${be} ms"
