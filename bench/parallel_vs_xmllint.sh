#!/usr/bin/env bash
# Times the console tool's checks of many files on 1, 2 and 8 workers against xmllint, in one run:
#   10,000 small files in one call:  quorvin -wf FILES             vs  xmllint --noout FILES
#   the same files and one XSD:      quorvin -v -s orders.xsd FILES vs  xmllint --noout --schema orders.xsd FILES
#   one 100 MB file:                 quorvin -wf FILE              vs  xmllint --noout --stream FILE
# Wall-clock time (best of RUNS) and peak resident memory of each. Also checks that every worker
# count prints the same bytes and exit code.
# Usage: bench/parallel_vs_xmllint.sh [build dir] [count]   (env RUNS: best of, default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
COUNT=${2:-10000}
RUNS=${RUNS:-3}
TOOL="$BUILD_DIR/bin/quorvin"
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
TOOL=$(cd "$(dirname "$TOOL")" && pwd)/quorvin # the runs below start from another folder
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time missing (time)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 bench/gen_orders.py "$WORK/small" "$COUNT"
python3 - "$WORK/big.xml" <<'PY'
import random, sys
# One 100 MB log of records with attributes, character references and non-ASCII text.
rnd = random.Random(2)
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<log xmlns="urn:example:log">\n')
    size = i = 0
    while size < 100 * 1000 * 1000:
        rec = ('  <entry id="e%d" level="%s"><source host="node-%d.example"/>'
               '<message>Request %d handled in %d ms &lt;ok&gt; für Zoë</message></entry>\n'
               % (i, rnd.choice(["info", "warn", "error"]), rnd.randrange(64), i, rnd.randrange(1, 999)))
        f.write(rec)
        size += len(rec.encode("utf-8"))
        i += 1
    f.write("</log>\n")
PY

# Best wall time of RUNS runs and the peak memory of that run: "seconds kilobytes". Exit codes
# 0 and 255 (files that did not pass) count as success; xmllint exits 3 for invalid files.
measure() {
    local best="" mem="" t0 t1 t rc
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        rc=0
        /usr/bin/time -f %M -o "$WORK/mem" "$@" >/dev/null 2>&1 || rc=$?
        t1=$(date +%s.%N)
        case $rc in 0|3|255) ;; *) echo "bench: failed: $* (exit $rc)" >&2; exit 1 ;; esac
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then
            best=$t
            mem=$(tail -n 1 "$WORK/mem")
        fi
    done
    printf '%.3f %s' "$best" "$mem"
}

cd "$WORK/small"
files=(f*.xml)
# The same output from every worker count.
for w in 1 2 8; do
    rc=0; QUORVIN_WORKERS=$w "$TOOL" -v -verbose -s orders.xsd "${files[@]}" >"$WORK/v$w.txt" 2>&1 || rc=$?
    echo "$rc" >>"$WORK/v$w.txt"
    rc=0; QUORVIN_WORKERS=$w "$TOOL" -wf -verbose "${files[@]}" >"$WORK/wf$w.txt" 2>&1 || rc=$?
    echo "$rc" >>"$WORK/wf$w.txt"
done
for w in 2 8; do
    cmp -s "$WORK/v1.txt" "$WORK/v$w.txt" || { echo "bench: -v output differs with $w workers" >&2; exit 1; }
    cmp -s "$WORK/wf1.txt" "$WORK/wf$w.txt" || { echo "bench: -wf output differs with $w workers" >&2; exit 1; }
done

row() { # label, quorvin "s kb", xmllint "s kb", target
    local qs qm xs xm
    read -r qs qm <<<"$2"
    read -r xs xm <<<"$3"
    printf '%-38s %9s %9s %7.2f %8s %11s %11s\n' "$1" "$qs" "$xs" "$(awk -v a="$qs" -v b="$xs" 'BEGIN { print a / b }')" \
        "$4" "$qm" "$xm"
}
x_wf=$(measure xmllint --noout "${files[@]}")
x_v=$(measure xmllint --noout --schema orders.xsd "${files[@]}")
printf '%-38s %9s %9s %7s %8s %11s %11s\n' "input ($(nproc) cores)" "quorvin s" "xmllint s" "ratio" "target" \
    "quorvin KB" "xmllint KB"
declare -A mem
for w in 1 2 8; do
    q=$(QUORVIN_WORKERS=$w measure "$TOOL" -wf "${files[@]}")
    mem[wf$w]=${q#* }
    row "$COUNT files -wf, $w workers" "$q" "$x_wf" "$([ $w = 8 ] && echo '<= 0.5' || echo -)"
done
for w in 1 2 8; do
    q=$(QUORVIN_WORKERS=$w measure "$TOOL" -v -s orders.xsd "${files[@]}")
    mem[v$w]=${q#* }
    row "$COUNT files -v -s orders.xsd, $w workers" "$q" "$x_v" "$(case $w in 1) echo '<= 1.2' ;; 8) echo '<= 0.5' ;; *) echo - ;; esac)"
done
cd "$OLDPWD"
q=$(measure "$TOOL" -wf "$WORK/big.xml")
x=$(measure xmllint --noout --stream "$WORK/big.xml")
row "one $(( $(stat -c %s "$WORK/big.xml") / 1000000 )) MB file -wf (xmllint --stream)" "$q" "$x" "<= 1.2"
printf 'peak memory, 8 workers / 1 worker: -wf %.2f, -v %.2f (target <= 2)\n' \
    "$(awk -v a="${mem[wf8]}" -v b="${mem[wf1]}" 'BEGIN { print a / b }')" \
    "$(awk -v a="${mem[v8]}" -v b="${mem[v1]}" 'BEGIN { print a / b }')"
