#!/usr/bin/env bash
# Lists a folder of COUNT (10,000) generated small XML files as the File Explorer does, with the
# XML information of every file read (qv-folder-list --xml-info: the listing job, then the reader
# job, then the rows), against xmllint --stream --noout over the same files in one call. Wall
# time (best of RUNS, default 3, warm cache) and peak memory; target ratio <= 1.5. Also checks
# that every file's row shows its namespaces.
# Usage: bench/explorer_list_vs_xmllint.sh [build dir] [count]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
COUNT=${2:-10000}
RUNS=${RUNS:-3}
DRIVER="$BUILD_DIR/bin/qv-folder-list"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time missing (time)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 bench/gen_orders.py "$WORK/docs" "$COUNT"
files=("$WORK"/docs/*)

# Every file once in the rows, each with the namespaces its root declares.
"$DRIVER" --xml-info "$WORK/docs" >"$WORK/rows.txt"
shown=$(grep -c 'xmlns="urn:example:order" xmlns:x="urn:example:extra"' "$WORK/rows.txt" || true)
[ "$shown" = "$COUNT" ] || { echo "bench: $shown of $COUNT rows show their XML information" >&2; exit 1; }

# Best wall time of RUNS runs and the peak memory of that run: "seconds kilobytes".
measure() {
    local best="" mem="" t0 t1 t
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        /usr/bin/time -f %M -o "$WORK/mem" "$@" >/dev/null 2>&1 || { echo "bench: failed: $1" >&2; exit 1; }
        t1=$(date +%s.%N)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$t
            mem=$(tail -n 1 "$WORK/mem")
        fi
    done
    printf '%.3f %s' "$best" "$mem"
}

q=$(measure "$DRIVER" --xml-info "$WORK/docs")
x=$(measure xmllint --stream --noout "${files[@]}")
read -r qs qm <<<"$q"
read -r xs xm <<<"$x"
printf '%-44s %9s %9s %7s %8s %11s %11s\n' "input (load: $(cut -d' ' -f1-3 /proc/loadavg))" "list s" "xmllint s" \
    "ratio" "target" "list KB" "xmllint KB"
printf '%-44s %9s %9s %7.2f %8s %11s %11s\n' "$COUNT small files, --xml-info" "$qs" "$xs" \
    "$(awk -v a="$qs" -v b="$xs" 'BEGIN { print a / b }')" "<= 1.5" "$qm" "$xm"
