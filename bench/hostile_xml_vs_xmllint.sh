#!/usr/bin/env bash
# Time and peak memory of the console tool on hostile XML, with xmllint on the same files in
# the same run:
#   maxoccurs   -v -s: a small schema whose nested groups carry a huge maxOccurs
#               (tests/data/limits/maxoccurs-huge.xsd)
#   control     -wf -verbose: <r>, 10 MiB of byte 0x01, </r>
#   nul-entity  -wf -verbose: an external entity of 1 MiB of NUL bytes
#   expansions  -wf -verbose: 3,000 references to an entity of 111 expansions
#   laughs      -wf -verbose: the classic "billion laughs"
#   amplified   -wf and -v: 100,000 references to an entity of 100 kB (xmllint --noent)
#   wide-choice -v -s: a schema whose repeated choice holds 10,000 elements
#   deep-N      -wf and -v: <a> nested N deep (100,000, 200,000 and 1,000,000)
#   siblings    -wf and -v: 9,999 levels of <a>, then 1,000,000 <b/> (within the nesting limit)
#   deep-schema -v: a schema whose annotation nests 100,000 levels, checked itself
#   deep-types  -v -s: a schema of 20,000 nested anonymous complex types (60,000 levels)
#   settings-deep     batch mode: a settings file whose batch_units holds <a> nested 1,000,000 deep
#   settings-comment  batch mode: a settings file with a comment of 200 MiB
# Usage: bench/hostile_xml_vs_xmllint.sh [build dir | quorvin binary]
# Every run is capped at CPU_LIMIT seconds of CPU (120; xmllint BASELINE_CPU_LIMIT, 30: it
# reports every bad byte of the control file, some 20 M lines) and MEM_LIMIT KB of address
# space (4 GB), so that a tool without the limits cannot take the machine; a capped run shows
# the signal that ended it. Inputs are generated into a temporary folder, removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:-${QV_BUILD_DIR:-build}}
TOOL=$TARGET
[ -d "$TARGET" ] && TOOL="$TARGET/bin/quorvin"
TOOL=$(realpath "$TOOL")
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
CPU_LIMIT=${CPU_LIMIT:-120}
BASELINE_CPU_LIMIT=${BASELINE_CPU_LIMIT:-30}
MEM_LIMIT=${MEM_LIMIT:-4000000}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-hostile-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data" XDG_CONFIG_HOME="$WORK/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

cp tests/data/limits/maxoccurs-huge.xsd "$WORK/maxoccurs.xsd"
python3 - "$WORK" <<'PY'
import os, sys
w = sys.argv[1]
def put(name, data, mode="w"):
    with open(os.path.join(w, name), mode) as f:
        f.write(data)
put("maxoccurs.xml", '<doc xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
    'xsi:noNamespaceSchemaLocation="maxoccurs.xsd"><a/></doc>\n')
put("control.xml", b"<r>" + b"\x01" * (10 << 20) + b"</r>", "wb")
put("zeros.bin", b"\0" * (1 << 20), "wb")
put("nul-entity.xml", '<!DOCTYPE r [<!ENTITY e SYSTEM "zeros.bin">]><r>&e;</r>')
put("expansions.xml", "<!DOCTYPE r [<!ENTITY c 'xxxxxxxxxx'><!ENTITY b '" + "&c;" * 10 +
    "'><!ENTITY a '" + "&b;" * 10 + "'>]><r>" + "&a; " * 3000 + "</r>")
lol = ['<!ENTITY lol "lol">'] + ['<!ENTITY lol%d "%s">' % (i, ("&lol%s;" % ("" if i == 1 else i - 1)) * 10)
                                 for i in range(1, 10)]
put("laughs.xml", '<?xml version="1.0"?>\n<!DOCTYPE lolz [\n' + "\n".join(lol) + "\n]>\n<lolz>&lol9;</lolz>\n")
for n in (100000, 200000, 1000000):
    put("deep-%d.xml" % n, "<a>" * n + "</a>" * n)
put("siblings.xml", "<a>" * 9999 + "<b/>" * 1000000 + "</a>" * 9999)
XS = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
put("deep-schema.xsd", XS + "<xs:annotation><xs:appinfo>" + "<a>" * 100000 + "</a>" * 100000 +
    "</xs:appinfo></xs:annotation><xs:element name='doc'/></xs:schema>")
types = "<xs:element name='a'><xs:complexType><xs:sequence minOccurs='0'>"
put("deep-types.xsd", XS + "<xs:element name='doc'><xs:complexType><xs:sequence>" + types * 20000 +
    "</xs:sequence></xs:complexType></xs:element>" * 20000 +
    "</xs:sequence></xs:complexType></xs:element></xs:schema>")
put("doc.xml", "<doc/>")
put("amplified.xml", '<!DOCTYPE r [<!ENTITY e "' + "x" * 100000 + '">]>\n<r>' + "&e;" * 100000 + "</r>\n")
put("wide-choice.xsd", XS + "<xs:element name='doc'><xs:complexType><xs:choice minOccurs='0' maxOccurs='unbounded'>" +
    "".join("<xs:element name='e%d' type='xs:string'/>" % i for i in range(10000)) +
    "</xs:choice></xs:complexType></xs:element></xs:schema>")
units = '<batch_units><log_document path="log.xml"/>'
put("settings-deep.xml", "<batch_settings>" + units + "<a>" * 1000000 + "</a>" * 1000000 +
    "</batch_units></batch_settings>\n")
with open(os.path.join(w, "settings-comment.xml"), "w") as f:
    f.write("<batch_settings><!--")
    for _ in range(200):
        f.write("x" * (1 << 20))
    f.write("-->" + units + "</batch_units></batch_settings>\n")
PY

run() { # label, CPU limit, then the command
    local label=$1 cpu=$2
    shift 2
    local report secs kb rc
    report=$( (cd "$WORK" && /usr/bin/time -f "%e %M %x" bash -c \
        "ulimit -t $cpu -v $MEM_LIMIT; exec \"\$@\" >out.txt 2>&1" run "$@") 2>&1) || true
    read -r secs kb rc <<<"$(tail -1 <<<"$report")"
    # time says "Command terminated by signal N" before its figures when a signal ended the run.
    case "$report" in
    *"terminated by signal"*) rc="signal $(grep -o 'signal [0-9]*' <<<"$report" | cut -d' ' -f2)" ;;
    esac
    printf '%-28s %8.2f s %9d KB  exit %-9s %s lines\n' "$label" "$secs" "$kb" "$rc" \
        "$(wc -l <"$WORK/out.txt")"
}

echo "tool: $TOOL"
run "maxoccurs quorvin -v -s" "$CPU_LIMIT" "$TOOL" -v -s maxoccurs.xsd maxoccurs.xml
run "maxoccurs xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout --schema maxoccurs.xsd maxoccurs.xml
for f in control nul-entity expansions laughs; do
    run "$f quorvin -wf -verbose" "$CPU_LIMIT" "$TOOL" -wf -verbose $f.xml
    run "$f xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout $f.xml
done
for n in 100000 200000 1000000; do
    run "deep-$n quorvin -wf" "$CPU_LIMIT" "$TOOL" -wf deep-$n.xml
    run "deep-$n quorvin -v" "$CPU_LIMIT" "$TOOL" -v deep-$n.xml
    run "deep-$n xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout deep-$n.xml
done
run "siblings quorvin -wf" "$CPU_LIMIT" "$TOOL" -wf siblings.xml
run "siblings quorvin -v" "$CPU_LIMIT" "$TOOL" -v siblings.xml
run "siblings xmllint --huge" "$BASELINE_CPU_LIMIT" xmllint --huge --noout siblings.xml
run "deep-schema quorvin -v" "$CPU_LIMIT" "$TOOL" -v deep-schema.xsd
run "deep-schema xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout --schema deep-schema.xsd doc.xml
run "deep-types quorvin -v -s" "$CPU_LIMIT" "$TOOL" -v -s deep-types.xsd doc.xml
run "deep-types xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout --schema deep-types.xsd doc.xml
run "amplified quorvin -wf" "$CPU_LIMIT" "$TOOL" -wf amplified.xml
run "amplified quorvin -v" "$CPU_LIMIT" "$TOOL" -v amplified.xml
run "amplified xmllint --noent" "$BASELINE_CPU_LIMIT" xmllint --noent --noout amplified.xml
run "wide-choice quorvin -v -s" "$CPU_LIMIT" "$TOOL" -v -s wide-choice.xsd doc.xml
run "wide-choice xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout --schema wide-choice.xsd doc.xml
for f in settings-deep settings-comment; do
    run "$f quorvin" "$CPU_LIMIT" "$TOOL" $f.xml
    run "$f xmllint" "$BASELINE_CPU_LIMIT" xmllint --noout $f.xml
done
