#!/bin/sh
# Checks N generated documents against one ISO Schematron schema, compiled once: through the
# engine (qv-schematron --reuse: Saxon in the process's JVM, SVRL read into results), through the
# console tool's batch (a Schematron unit over the folder, its log), through lxml's isoschematron
# (libxslt; compiled once, Debian's python3) and through Saxon's command line applying the same
# compiled stylesheet (one JVM). The engine and the batch run on one worker (QUORVIN_WORKERS=1:
# every document in turn on the Java thread) and on one worker per core (WORKERS, when set, gives
# that number instead). Checks that all find the same documents invalid and that the records and
# the log of one worker and of all are the same bytes, then times five runs of each, the sides
# taken in turn so that the machine's load weighs on all alike, and prints the medians of the
# wall-clock and of the processor time (user and system), the ratios and the load average. The engine's VM keeps its class-data archive in
# the work folder: the first run writes it (its time is shown too), the timed runs map it, as
# every run after a user's first does. The validation stylesheet is kept between runs too: the
# engine runs with it kept from the run before (warm); with an empty cache folder each time
# (cold: made and kept), without keeping and without an archive it is timed once, for reference.
# Usage: [WORKERS=N] bench/schematron_vs_lxml.sh [build-dir] [documents]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-1000}
driver=$build/bin/qv-schematron
skeletons=$build/share/quorvin/Schematron/isoXSL
saxon=/usr/share/java/Saxon-HE.jar
python=/usr/bin/python3
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
[ -f "$saxon" ] || { echo "missing $saxon: install libsaxonhe-java" >&2; exit 2; }
"$python" -c 'import lxml.isoschematron' 2>/dev/null || { echo "missing python3-lxml" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/in"

"$python" - "$work/in" "$count" <<'PY'
import random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261214)
names = ["Ana", "Bo", "Chloé", "Dmitri", "Eun-ji", "Farah", "Gus"]
items = ["bolt", "nut", "washer", "gear", "spring", "valve"]
for n in range(count):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>']
    total = 0.0
    body = []
    for i in range(rng.randint(3, 12)):
        qty = rng.randint(0 if rng.random() < 0.02 else 1, 50)
        price = rng.randint(1, 9999) / 100
        total += qty * price
        sku = rng.choice(items).upper()[:3] + "-" + str(rng.randint(1, 999))
        if rng.random() < 0.01:
            sku = sku.lower()
        body.append(f'  <line n="{i + 1}" sku="{sku}" qty="{qty}" price="{price:.2f}"/>')
    if rng.random() < 0.05:
        total += 1
    customer = "" if rng.random() < 0.02 else rng.choice(names)
    lines.append(f'<order id="{n}" customer="{customer}" total="{total:.2f}">')
    lines += body
    lines.append('</order>')
    with open(f"{folder}/order{n:05d}.xml", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
PY

cat > "$work/orders.sch" <<'SCH'
<?xml version="1.0" encoding="UTF-8"?>
<sch:schema xmlns:sch="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt">
  <sch:pattern id="order">
    <sch:rule context="order">
      <sch:assert test="normalize-space(@customer)">Order <sch:value-of select="@id"/> names no customer.</sch:assert>
      <sch:assert test="line">Order <sch:value-of select="@id"/> has no lines.</sch:assert>
      <sch:assert test="not(line[@n = following-sibling::line/@n])">Line numbers repeat.</sch:assert>
      <sch:report test="count(line) &gt; 11">Order <sch:value-of select="@id"/> is large.</sch:report>
    </sch:rule>
    <sch:rule context="line">
      <sch:assert test="number(@qty) &gt; 0">Line <sch:value-of select="@n"/>: quantity must be positive.</sch:assert>
      <sch:assert test="translate(substring(@sku, 1, 3), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', '') = ''">Line <sch:value-of select="@n"/>: article <sch:value-of select="@sku"/> is not upper case.</sch:assert>
      <sch:assert test="number(@price) &gt;= 0" flag="warning">Line <sch:value-of select="@n"/>: negative price.</sch:assert>
    </sch:rule>
  </sch:pattern>
</sch:schema>
SCH

# The compiled stylesheet for Saxon's command line: the same skeletons, steps and processor.
S() { java -cp "$saxon" net.sf.saxon.Transform "$@"; }
S -s:"$work/orders.sch" -xsl:"$skeletons/iso_dsdl_include.xsl" -o:"$work/step1.sch"
S -s:"$work/step1.sch" -xsl:"$skeletons/iso_abstract_expand.xsl" -o:"$work/step2.sch"
S -s:"$work/step2.sch" -xsl:"$skeletons/iso_svrl_for_xslt2.xsl" -o:"$work/compiled.xsl"

cat > "$work/lxml_check.py" <<'PY'
import sys
from lxml import etree, isoschematron
schematron = isoschematron.Schematron(etree.parse(sys.argv[1]))
for path in sys.argv[2:]:
    print(("PASS: " if schematron.validate(etree.parse(path)) else "FAIL: ") + path)
PY

# Wall-clock seconds of one run of a side; time_run_cpu gives "wall cpu" (cpu: user + system
# seconds of the run and its children).
now() { date +%s.%N; }
time_run() {
    s=$(now); "run_$1" > /dev/null 2>&1 || true; e=$(now)
    awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}
time_run_cpu() {
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" sh -c ". \"$work/sides.sh\"; run_$1" > /dev/null 2>&1 || true
    awk 'END { printf "%.3f %.3f", $1, $2 + $3 }' "$work/time.txt"
}
# Five runs of each side, taken in turn; t_<side> is the median wall-clock time, c_<side> the
# median processor time.
median_in_turn() {
    for name in "$@"; do eval "all_$name=; cpu_$name="; done
    for round in 1 2 3 4 5; do
        for name in "$@"; do
            both=$(time_run_cpu "$name")
            eval "all_$name=\"\$all_$name ${both% *}\"; cpu_$name=\"\$cpu_$name ${both#* }\""
        done
    done
    for name in "$@"; do
        eval "list=\$all_$name"
        eval "t_$name=$(printf '%s\n' $list | sort -n | sed -n 3p)"
        eval "runs_$name=\"$list\""
        eval "list=\$cpu_$name"
        eval "c_$name=$(printf '%s\n' $list | sort -n | sed -n 3p)"
    done
}
QV_JAVA_CLASS_CACHE=$work/java-classes
QV_SCHEMATRON_CACHE=$work/stylesheets
export QV_JAVA_CLASS_CACHE QV_SCHEMATRON_CACHE
cat > "$work/batch.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<batch_settings><batch_units>
<log_document path="$work/batch-log.xml"/>
<options log_valid="true" omit_time="true"/>
<batch_unit type="validation" validator="Schematron"><folder_settings folder="$work/in" subfolders="false"/><file_extensions><extension>xml</extension></file_extensions><schematron_settings schema="$work/orders.sch"/></batch_unit>
</batch_units></batch_settings>
XML
# The sides, also for the timed runs' own shells.
cat > "$work/sides.sh" <<SIDES
work='$work'; driver='$driver'; build='$build'; python='$python'; saxon='$saxon'
all_cores=\${WORKERS:-}
QV_JAVA_CLASS_CACHE=\$work/java-classes; QV_SCHEMATRON_CACHE=\$work/stylesheets
export QV_JAVA_CLASS_CACHE QV_SCHEMATRON_CACHE
S() { java -cp "\$saxon" net.sf.saxon.Transform "\$@"; }
# All cores: QUORVIN_WORKERS unset (one worker per core), or WORKERS when given.
all() { if [ -n "\$all_cores" ]; then QUORVIN_WORKERS=\$all_cores "\$@"; else (unset QUORVIN_WORKERS; "\$@"); fi; }
run_engine1() { QUORVIN_WORKERS=1 "\$driver" --reuse -s "\$work/orders.sch" "\$work"/in/*.xml; }
run_engine() { all "\$driver" --reuse -s "\$work/orders.sch" "\$work"/in/*.xml; }
run_batch1() { QUORVIN_WORKERS=1 "\$build/bin/quorvin" "\$work/batch.xml"; }
run_batch() { all "\$build/bin/quorvin" "\$work/batch.xml"; }
run_engine_cold() { rm -rf "\$work/cold"; QV_SCHEMATRON_CACHE=\$work/cold run_engine; }
run_engine_unkept() { QV_SCHEMATRON_CACHE=0 run_engine; }
run_engine_bare() { QV_JAVA_CLASS_CACHE=0 run_engine; }
run_lxml() { "\$python" "\$work/lxml_check.py" "\$work/orders.sch" "\$work"/in/*.xml; }
run_saxon() { rm -rf "\$work/out"; mkdir "\$work/out"; S -s:"\$work/in" -o:"\$work/out" -xsl:"\$work/compiled.xsl"; }
SIDES
. "$work/sides.sh"

s=$(now)
run_engine > "$work/engine.log" || true
t_first=$(awk -v s="$s" -v e="$(now)" 'BEGIN { printf "%.3f", e - s }')
ls "$QV_JAVA_CLASS_CACHE"/*.jsa > /dev/null 2>&1 || echo "note: the engine wrote no class-data archive" >&2
run_lxml > "$work/lxml.log" || true
run_saxon
run_batch > /dev/null
cp "$work/batch-log.xml" "$work/batch-all.xml"
run_batch1 > /dev/null
run_engine1 > "$work/engine1.log" || true
# One worker and all of them: the same records and the same log, byte for byte.
cmp "$work/engine1.log" "$work/engine.log" || { echo "the records of one worker and of all differ" >&2; exit 1; }
# The unit's start time aside.
untimed() { sed 's/ time="[^"]*"//g' "$1" > "$1.untimed"; }
untimed "$work/batch-log.xml"; untimed "$work/batch-all.xml"
cmp "$work/batch-log.xml.untimed" "$work/batch-all.xml.untimed" || { echo "the batch logs of one worker and of all differ" >&2; exit 1; }
# Reports alone do not fail a document for lxml; they do for the engine (a report is a message).
qv_failed=$(grep -c '^FAIL: ' "$work/engine.log" || true)
lxml_failed=$(grep -c '^FAIL: ' "$work/lxml.log" || true)
batch_failed=$(grep -c 'valid="false"' "$work/batch-log.xml" || true)
saxon_failed=$(grep -l -e 'failed-assert' -e 'successful-report' "$work"/out/*.xml | wc -l)
reports_only=$(grep -L 'failed-assert' $(grep -l 'successful-report' "$work"/out/*.xml) 2>/dev/null | wc -l)
[ "$qv_failed" -eq "$saxon_failed" ] || { echo "engine found $qv_failed, Saxon $saxon_failed" >&2; exit 1; }
[ "$qv_failed" -eq "$batch_failed" ] || { echo "engine found $qv_failed, the batch $batch_failed" >&2; exit 1; }
[ "$qv_failed" -eq $((lxml_failed + reports_only)) ] || {
    echo "engine found $qv_failed, lxml $lxml_failed (+ $reports_only with reports only)" >&2; exit 1; }

ls "$QV_SCHEMATRON_CACHE"/*.entry > /dev/null 2>&1 || echo "note: the engine kept no stylesheet" >&2
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
median_in_turn engine1 engine batch1 batch lxml saxon
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
t_engine_cold=$(time_run engine_cold)
t_engine_unkept=$(time_run engine_unkept)
t_engine_bare=$(time_run engine_bare)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
workers=${WORKERS:-$(nproc)}
echo "documents:              $count ($qv_failed not passing: $lxml_failed with failed assertions, $reports_only with reports only)"
echo "records and batch log:  the same bytes on one worker and on $workers"
echo "medians of five runs (wall-clock, processor time user+system), each side's wall-clock runs in seconds after it:"
echo "engine, 1 worker:       ${t_engine1} s, cpu ${c_engine1} s (stylesheet kept from the run before):${runs_engine1}"
echo "engine, $workers workers:      ${t_engine} s, cpu ${c_engine} s:${runs_engine}"
echo "batch, 1 worker:        ${t_batch1} s, cpu ${c_batch1} s:${runs_batch1}"
echo "batch, $workers workers:       ${t_batch} s, cpu ${c_batch} s:${runs_batch}"
echo "lxml isoschematron:     ${t_lxml} s, cpu ${c_lxml} s:${runs_lxml}"
echo "Saxon command line:     ${t_saxon} s, cpu ${c_saxon} s:${runs_saxon}"
echo "once each: engine cold (made and kept) ${t_engine_cold} s; not kept ${t_engine_unkept} s; without an archive ${t_engine_bare} s; first run (writes the archive) ${t_first} s"
echo "ratio engine/lxml:      1 worker $(ratio "$t_engine1" "$t_lxml") (target <= 2.5), $workers workers $(ratio "$t_engine" "$t_lxml") (target <= 0.5)"
echo "ratio batch/lxml:       1 worker $(ratio "$t_batch1" "$t_lxml"), $workers workers $(ratio "$t_batch" "$t_lxml")"
echo "ratio batch/engine:     1 worker $(ratio "$t_batch1" "$t_engine1") (target <= 1.1), $workers workers $(ratio "$t_batch" "$t_engine") (target <= 1.1)"
echo "ratio engine/saxon:     1 worker $(ratio "$t_engine1" "$t_saxon"), $workers workers $(ratio "$t_engine" "$t_saxon")"
echo "load:                   $load_before before the five runs, $load_after after; $(nproc) cores"
