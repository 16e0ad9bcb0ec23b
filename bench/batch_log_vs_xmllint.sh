#!/usr/bin/env bash
# Times the batch log writer against xmllint in one run: 10,000 generated small files checked
# for well-formedness and logged as a batch run does (qv-batch-log: one unit, an intermediate
# save after entries 1, 21, 41, ..., then the final write), against `xmllint --noout` over the
# same files in one call. For reference also `quorvin -wf` (the check without the log) and the
# log with XInclude side files.
# Usage: bench/batch_log_vs_xmllint.sh [build dir]   (env RUNS: best of, default 3; FILES: 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(cd "${1:-${QV_BUILD_DIR:-build}}" && pwd)
RUNS=${RUNS:-3}
FILES=${FILES:-10000}
DRIVER="$BUILD_DIR/bin/qv-batch-log"
TOOL="$BUILD_DIR/bin/quorvin"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

python3 - "$WORK" "$FILES" <<'PY'
import os, random, sys
work, count = sys.argv[1], int(sys.argv[2])
# Small documents (0.5 to 2 KB); every 50th is broken, so the log carries records too.
small = os.path.join(work, "small")
os.makedirs(small)
rnd = random.Random(1)
words = ["harbour", "tide", "lantern", "rope", "anchor", "gull", "pier", "ferry", "Ålesund", "naïve"]
for i in range(count):
    items = "".join(
        '  <item n="%d" code="c%05d"><name>%s &amp; %s</name><qty>%d</qty><!-- note --></item>\n'
        % (k, rnd.randrange(100000), rnd.choice(words), rnd.choice(words), rnd.randrange(1, 99))
        for k in range(rnd.randrange(3, 12)))
    end = "</order>\n" if i % 50 else "</orders>\n"
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<order xmlns="urn:example:order" id="%d">\n%s%s' % (i, items, end))
    with open(os.path.join(small, "f%05d.xml" % i), "w", encoding="utf-8") as f:
        f.write(text)
PY

# Best wall time and best CPU time (user + system) of RUNS runs, in seconds, as "wall cpu". The
# first argument is the set of exit codes that count as a run that worked (xmllint and quorvin
# report the broken files). CPU time says more than wall time on a busy machine.
best_of() {
    local ok="$1" best="" bestcpu="" rc
    shift
    for _ in $(seq "$RUNS"); do
        set +e
        /usr/bin/time -f "%e %U %S" -o "$WORK/time" "$@" >/dev/null 2>&1
        rc=$?
        set -e
        case " $ok " in *" $rc "*) ;; *) echo "bench: failed: $1 ... (exit $rc)" >&2; exit 1 ;; esac
        read -r wall user sys < <(tail -1 "$WORK/time")
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
        if [ -z "$best" ] || awk -v t="$wall" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$wall; fi
        if [ -z "$bestcpu" ] || awk -v t="$cpu" -v b="$bestcpu" 'BEGIN { exit !(t < b) }'; then bestcpu=$cpu; fi
    done
    printf '%.2f %.2f' "$best" "$bestcpu"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cd "$WORK/small"
files=(*.xml)
log_time=$(best_of "0" "$DRIVER" "$WORK/log.xml" "${files[@]}")
xinclude_time=$(best_of "0" "$DRIVER" --xinclude "$WORK/xlog.xml" "${files[@]}")
x_time=$(best_of "0 1" xmllint --noout "${files[@]}")
wf_time=""
[ -x "$TOOL" ] && wf_time=$(best_of "0 255" "$TOOL" -wf "${files[@]}")

# The log holds one entry per file and is well-formed.
entries=$(grep -c '<file ' "$WORK/log.xml")
[ "$entries" -eq "${#files[@]}" ] || { echo "bench: the log holds $entries entries" >&2; exit 1; }
xmllint --noout "$WORK/log.xml"

read -r x_wall x_cpu <<<"$x_time"
printf '%-40s %8s %8s %6s %8s %8s %6s %7s\n' "${#files[@]} small files, one call" "wall s" "xmllint" "ratio" \
    "cpu s" "xmllint" "ratio" "target"
row() {
    local name="$1" wall cpu
    read -r wall cpu <<<"$2"
    printf '%-40s %8s %8s %6s %8s %8s %6s %7s\n' "$name" "$wall" "$x_wall" "$(ratio "$wall" "$x_wall")" \
        "$cpu" "$x_cpu" "$(ratio "$cpu" "$x_cpu")" "${3:-}"
}
row "qv-batch-log (log $(($(stat -c %s "$WORK/log.xml") / 1000)) kB, 500 saves)" "$log_time" "<= 2.5"
row "qv-batch-log --xinclude" "$xinclude_time"
[ -n "$wf_time" ] && row "quorvin -wf (no log)" "$wf_time"
exit 0
