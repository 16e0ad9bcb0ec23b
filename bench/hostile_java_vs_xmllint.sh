#!/usr/bin/env bash
# Time and peak memory of the engine's Java side on hostile documents, with the console tool's own
# parser (`quorvin -wf`) and xmllint on the same files in the same run:
#   laughs      the classic "billion laughs" (an 800-byte file)
#   attr-laughs the same expansion inside an attribute value
#   amplified   100,000 references to an entity of 100 kB
#   deep        <a> nested 100,000 deep
#   big-entity  one external entity of 1 GiB (generated, removed at the end)
# Each goes through the XSL transformation (qv-xslt), the XPath evaluation (qv-xpath), a
# Schematron check (qv-schematron) and a batch whose Schematron unit walks a folder holding the
# file (quorvin SETTINGS.xml, time-out 10 s). Then "endless": a Schematron rule whose test never
# ends, in a batch unit with a time-out of 2 s, and `qv-xpath --timeout-ms 2000` on an endless
# expression (a for over a range of a billion).
# Usage: bench/hostile_java_vs_xmllint.sh [build dir]
# Every run is capped at CPU_LIMIT seconds of CPU (120; xmllint and quorvin -wf BASELINE_CPU_LIMIT,
# 30). The Java VM gets at most JAVA_HEAP of heap (2g, through JAVA_TOOL_OPTIONS), so that a tool
# without the limits cannot take the machine; an address-space cap would keep the VM from
# starting. A capped run shows the signal that ended it. Inputs are generated into a temporary
# folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-${QV_BUILD_DIR:-build}}")
for tool in quorvin qv-xslt qv-xpath qv-schematron; do
    [ -x "$BUILD/bin/$tool" ] || { echo "bench: $BUILD/bin/$tool not built" >&2; exit 1; }
done
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
CPU_LIMIT=${CPU_LIMIT:-120}
BASELINE_CPU_LIMIT=${BASELINE_CPU_LIMIT:-30}
JAVA_HEAP=${JAVA_HEAP:-2g}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-hostile-java-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache"
export QV_JAVA_CLASS_CACHE=0 QV_SCHEMATRON_CACHE=0
export JAVA_TOOL_OPTIONS="-Xmx$JAVA_HEAP"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

python3 - "$WORK" <<'PY'
import os, sys
w = sys.argv[1]
def put(name, data, mode="w"):
    with open(os.path.join(w, name), mode) as f:
        f.write(data)
lol = ['<!ENTITY lol "lol">'] + ['<!ENTITY lol%d "%s">' % (i, ("&lol%s;" % ("" if i == 1 else i - 1)) * 10)
                                 for i in range(1, 10)]
dtd = '<?xml version="1.0"?>\n<!DOCTYPE lolz [\n' + "\n".join(lol) + "\n]>\n"
put("laughs.xml", dtd + "<lolz>&lol9;</lolz>\n")
put("attr-laughs.xml", dtd + "<lolz a='&lol9;'/>\n")
put("amplified.xml", '<!DOCTYPE r [<!ENTITY e "' + "x" * 100000 + '">]>\n<r>' + "&e;" * 100000 + "</r>\n")
put("deep.xml", "<a>" * 100000 + "</a>" * 100000)
put("big-entity.xml", '<!DOCTYPE r [<!ENTITY e SYSTEM "big.txt">]>\n<r>&e;</r>\n')
with open(os.path.join(w, "big.txt"), "w") as f:
    block = "x" * (1 << 20)
    for _ in range(1024):
        f.write(block)
put("id.xsl", '<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">'
    '<xsl:template match="/"><n><xsl:value-of select="count(//node())"/></n></xsl:template></xsl:stylesheet>')
put("rules.sch", '<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>'
    '<rule context="/*"><assert test="true()">ok</assert></rule></pattern></schema>')
put("endless.sch", '<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>'
    '<rule context="/*"><assert test="sum(for $i in 1 to 1000000000 return $i * 2) gt 0">ends</assert>'
    '</rule></pattern></schema>')
put("ok.xml", "<r><a/></r>")
def settings(name, folder, schema, timeout):
    put(name, '<batch_settings><batch_units><log_document path="%s.log.xml"/>'
        '<options timeout="%d" log_valid="true"/><batch_unit type="validation" validator="Schematron">'
        '<folder_settings folder="%s" subfolders="false"/><file_extensions><extension>xml</extension>'
        '</file_extensions><schematron_settings schema="%s"/></batch_unit></batch_units></batch_settings>\n'
        % (name, timeout, os.path.join(w, folder), os.path.join(w, schema)))
for case in ("laughs", "attr-laughs", "amplified", "deep", "big-entity"):
    os.makedirs(os.path.join(w, "unit-" + case))
    os.link(os.path.join(w, case + ".xml"), os.path.join(w, "unit-" + case, case + ".xml"))
    if case == "big-entity":
        os.link(os.path.join(w, "big.txt"), os.path.join(w, "unit-" + case, "big.txt"))
    settings("batch-%s.xml" % case, "unit-" + case, "rules.sch", 10000)
os.makedirs(os.path.join(w, "unit-endless"))
put("unit-endless/ok.xml", "<r/>")
settings("batch-endless.xml", "unit-endless", "endless.sch", 2000)
PY

run() { # label, CPU limit, then the command
    local label=$1 cpu=$2
    shift 2
    local report secs kb rc
    report=$( (cd "$WORK" && /usr/bin/time -f "%e %M %x" bash -c \
        "ulimit -t $cpu; exec \"\$@\" >out.txt 2>&1" run "$@") 2>&1) || true
    read -r secs kb rc <<<"$(tail -1 <<<"$report")"
    case "$report" in
    *"terminated by signal"*) rc="signal $(grep -o 'signal [0-9]*' <<<"$report" | cut -d' ' -f2)" ;;
    esac
    printf '%-36s %8.2f s %9d KB  exit %-9s %s\n' "$label" "$secs" "$kb" "$rc" \
        "$(grep -v -e '^Picked up JAVA_TOOL_OPTIONS' -e '^$' "$WORK/out.txt" | tail -c 150 | tr '\n\t' '  ' | cut -c1-150)"
}

echo "build: $BUILD"
for f in laughs attr-laughs amplified deep big-entity; do
    run "$f quorvin -wf" "$BASELINE_CPU_LIMIT" "$BUILD/bin/quorvin" -wf -verbose $f.xml
    run "$f xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout $f.xml
    run "$f qv-xslt" "$CPU_LIMIT" "$BUILD/bin/qv-xslt" id.xsl $f.xml
    run "$f qv-xpath" "$CPU_LIMIT" "$BUILD/bin/qv-xpath" $f.xml 'count(//node())'
    run "$f qv-schematron" "$CPU_LIMIT" "$BUILD/bin/qv-schematron" -s rules.sch $f.xml
    run "$f batch Schematron unit" "$CPU_LIMIT" "$BUILD/bin/quorvin" batch-$f.xml
    [ -f "$WORK/batch-$f.xml.log.xml" ] && echo "    log: $(grep -o 'Unable to apply[^<]*\|time-out[^<]*\|Entity[^<]*\|Nesting[^<]*\|parser has[^<]*\|larger than[^<]*' "$WORK/batch-$f.xml.log.xml" | head -1 | cut -c1-120)"
done
run "endless batch unit (time-out 2 s)" "$CPU_LIMIT" "$BUILD/bin/quorvin" batch-endless.xml
[ -f "$WORK/batch-endless.xml.log.xml" ] && echo "    log: $(grep -o 'time-out[^<]*\|Unable to[^<]*' "$WORK/batch-endless.xml.log.xml" | head -1)"
if { "$BUILD/bin/qv-xpath" 2>&1 || true; } | grep -q timeout-ms; then
    run "endless qv-xpath --timeout-ms 2000" "$CPU_LIMIT" "$BUILD/bin/qv-xpath" --timeout-ms 2000 ok.xml \
        'sum(for $i in 1 to 1000000000 return $i * 2)'
else
    run "endless qv-xpath (no time-out)" "$CPU_LIMIT" "$BUILD/bin/qv-xpath" ok.xml \
        'sum(for $i in 1 to 1000000000 return $i * 2)'
fi
