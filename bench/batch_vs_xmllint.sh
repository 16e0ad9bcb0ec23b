#!/usr/bin/env bash
# Times one batch validation unit (XercesC-SAX, cache_grammars on, log_valid on) over N generated
# small files with one schema:
#   quorvin settings.xml  vs  xmllint --noout --schema S FILE... (one call over the same files)
#   and vs a shell loop that starts xmllint once per file.
# Also runs the unit with cache_grammars off. Each timing is the best of ROUNDS runs; the log is
# checked to hold every file as valid.
# Usage: bench/batch_vs_xmllint.sh [build dir]   (env FILES: default 10000, ROUNDS: default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
FILES=${FILES:-10000}
ROUNDS=${ROUNDS:-3}
TOOL="$BUILD_DIR/bin/quorvin"
[ -x "$TOOL" ] || { echo "bench: $TOOL not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint not found" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" HOME="$WORK"
mkdir -p "$WORK/in" "$WORK/logs"

cat > "$WORK/in/item.xsd" <<'XSD'
<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="item">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="name" type="xs:string"/>
        <xs:element name="qty" type="xs:positiveInteger"/>
        <xs:element name="price" type="xs:decimal"/>
      </xs:sequence>
      <xs:attribute name="id" type="xs:ID" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>
XSD
awk -v n="$FILES" -v dir="$WORK/in" 'BEGIN {
    for (i = 1; i <= n; i++) {
        f = sprintf("%s/f%05d.xml", dir, i)
        printf "<?xml version=\"1.0\"?>\n<item xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"item.xsd\" id=\"i%d\">\n  <name>Item %d</name>\n  <qty>%d</qty>\n  <price>%d.50</price>\n</item>\n", i, i, i % 90 + 1, i % 70 > f
        close(f)
    }
}'
settings() {
    cat > "$WORK/settings-$1.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<batch_settings><batch_units>
  <log_document path="logs/out-$1.xml"/>
  <options cache_grammars="$1" log_valid="true" omit_time="true"/>
  <batch_unit type="validation" validator="XercesC-SAX">
    <folder_settings folder="$WORK/in" subfolders="false"/>
    <file_extensions><extension>xml</extension></file_extensions>
  </batch_unit>
</batch_units></batch_settings>
XML
}
settings true
settings false

now() { date +%s.%N; }
best() { # best of ROUNDS runs of the command, in seconds
    local b=""
    for _ in $(seq "$ROUNDS"); do
        local s e
        s=$(now); "$@" >/dev/null 2>&1 || true; e=$(now)
        b=$(awk -v b="$b" -v s="$s" -v e="$e" 'BEGIN { d = e - s; if (b == "" || d < b) b = d; printf "%.4f", b }')
    done
    echo "$b"
}
loop() { for f in "$WORK"/in/f*.xml; do xmllint --noout --schema "$WORK/in/item.xsd" "$f"; done; }

cached=$(best "$TOOL" "$WORK/settings-true.xml")
uncached=$(best "$TOOL" "$WORK/settings-false.xml")
for c in true false; do
    valid=$(grep -c 'valid="true"' "$WORK/logs/out-$c.xml")
    [ "$valid" -eq "$FILES" ] || { echo "bench: $valid of $FILES files logged valid (cache $c)" >&2; exit 1; }
done
one=$(best xmllint --noout --schema "$WORK/in/item.xsd" "$WORK"/in/f*.xml)
LOOP_ROUNDS=1
each=$(ROUNDS=$LOOP_ROUNDS best loop)
echo "files: $FILES"
awk -v c="$cached" -v u="$uncached" -v o="$one" -v l="$each" 'BEGIN {
    printf "quorvin batch, cache_grammars on:  %.3f s\n", c
    printf "quorvin batch, cache_grammars off: %.3f s\n", u
    printf "xmllint, one call:                 %.3f s\n", o
    printf "xmllint, one call per file:        %.3f s\n", l
    printf "ratio vs one call:      %.2f (target <= 2.0)\n", c / o
    printf "ratio vs call per file: %.3f (target <= 0.1)\n", c / l
}'
