#!/usr/bin/env bash
# Times the batch log writer against xmllint in one run: 10,000 generated small files checked
# for well-formedness and logged as a batch run does (qv-batch-log: one unit, an intermediate
# save after entries 1, 21, 41, ..., then the final write), against `xmllint --noout` over the
# same files in one call. For reference also `quorvin -wf` (the check without the log) and the
# log with XInclude side files.
# Usage: bench/batch_log_vs_xmllint.sh [build dir]   (env RUNS: best of, default 3; FILES: 10000)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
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

# Best wall time of RUNS runs, in seconds. The first argument is the set of exit codes that
# count as a run that worked (xmllint and quorvin report the broken files).
best_of() {
    local ok="$1" best="" t0 t1 t rc
    shift
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        set +e
        "$@" >/dev/null 2>&1
        rc=$?
        set -e
        t1=$(date +%s.%N)
        case " $ok " in *" $rc "*) ;; *) echo "bench: failed: $1 ... (exit $rc)" >&2; exit 1 ;; esac
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    printf '%.3f' "$best"
}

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

printf '%-44s %9s %9s %7s %7s\n' "${#files[@]} small files, one call" "qv s" "xmllint s" "ratio" "target"
printf '%-44s %9s %9s %7.2f %7s\n' "qv-batch-log (log $(($(stat -c %s "$WORK/log.xml") / 1000)) kB, 500 saves)" \
    "$log_time" "$x_time" "$(awk -v a="$log_time" -v b="$x_time" 'BEGIN { print a / b }')" "<= 2.5"
printf '%-44s %9s %9s %7.2f\n' "qv-batch-log --xinclude" "$xinclude_time" "$x_time" \
    "$(awk -v a="$xinclude_time" -v b="$x_time" 'BEGIN { print a / b }')"
[ -n "$wf_time" ] && printf '%-44s %9s %9s %7.2f\n' "quorvin -wf (no log)" "$wf_time" "$x_time" \
    "$(awk -v a="$wf_time" -v b="$x_time" 'BEGIN { print a / b }')"
exit 0
