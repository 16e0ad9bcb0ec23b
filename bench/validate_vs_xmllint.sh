#!/bin/sh
# Times SAX-mode XSD validation of generated documents (1 KB, then 10, 100 and 400 MB by
# default) with the engine (qv-validate) against `xmllint --stream --noout --schema` on the same
# files, in the same run, and reports wall-clock time, CPU time and peak memory (maximum
# resident set) of both: the 1 KB document shows the fixed cost, the larger ones the cost per
# byte and whether memory stays flat.
# Usage: bench/validate_vs_xmllint.sh [build-dir] ["megabytes..."]   (env ROUNDS: best of, 3)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
sizes=${2:-10 100 400}
rounds=${ROUNDS:-3}
driver=$build/bin/qv-validate
[ -x "$driver" ] || { echo "missing $driver: build the project first" >&2; exit 2; }
command -v xmllint >/dev/null || { echo "missing xmllint (libxml2-utils)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/qv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
doc=$work/orders.xml
schema=$work/orders.xsd

cat > "$schema" <<'XSD'
<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:bench:orders"
           xmlns:o="urn:bench:orders" elementFormDefault="qualified">
  <xs:element name="orders">
    <xs:complexType>
      <xs:sequence><xs:element name="order" type="o:Order" maxOccurs="unbounded"/></xs:sequence>
      <xs:attribute name="created" type="xs:dateTime" use="required"/>
    </xs:complexType>
  </xs:element>
  <xs:complexType name="Order">
    <xs:sequence>
      <xs:element name="customer" type="xs:string"/>
      <xs:element name="date" type="xs:date"/>
      <xs:element name="line" maxOccurs="unbounded">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="sku" type="o:Sku"/>
            <xs:element name="qty" type="xs:positiveInteger"/>
            <xs:element name="price" type="xs:decimal"/>
          </xs:sequence>
          <xs:attribute name="n" type="xs:int" use="required"/>
        </xs:complexType>
      </xs:element>
      <xs:element name="note" type="xs:string" minOccurs="0"/>
    </xs:sequence>
    <xs:attribute name="id" type="xs:ID" use="required"/>
    <xs:attribute name="status" use="required">
      <xs:simpleType>
        <xs:restriction base="xs:token">
          <xs:enumeration value="open"/><xs:enumeration value="paid"/><xs:enumeration value="shipped"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
  </xs:complexType>
  <xs:simpleType name="Sku"><xs:restriction base="xs:string"><xs:pattern value="[A-Z]{3}-[0-9]{5}"/></xs:restriction></xs:simpleType>
</xs:schema>
XSD

# Reproducible, valid document of about the size asked for (0: one order).
generate() { # path megabytes
python3 - "$1" "$2" <<'PY'
import random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261214)
target = mb * 1000 * 1000
names = ["Åsa Öberg", "José Núñez", "Zoë Brontë", "Chen Wei", "Ivan Petrov", "Amara Okafor"]
statuses = ["open", "paid", "shipped"]
with open(path, "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<orders xmlns="urn:bench:orders" '
            'created="2026-12-14T08:00:00Z">\n')
    written, i = 0, 0
    while written < target or i == 0:
        i += 1
        lines = "".join(
            f'<line n="{k}"><sku>{"ABCDEFGH"[k % 8]}QV-{rng.randrange(100000):05d}</sku>'
            f'<qty>{rng.randrange(1, 50)}</qty><price>{rng.randrange(100, 99999) / 100:.2f}</price></line>\n'
            for k in range(1, rng.randrange(2, 8)))
        note = "<note>deliver before noon &amp; ring twice</note>\n" if i % 7 == 0 else ""
        block = (f'<order id="o{i}" status="{statuses[i % 3]}"><customer>{rng.choice(names)}</customer>'
                 f'<date>2026-{1 + i % 12:02d}-{1 + i % 28:02d}</date>\n{lines}{note}</order>\n')
        f.write(block)
        written += len(block.encode("utf-8"))
    f.write("</orders>\n")
PY
}

# ROUNDS rounds, the two programs taking turns so that both see the same machine load; the best
# wall-clock time, CPU time (user + system) and peak resident set of each. A failed validation
# aborts the bench.
run() { # name command...
    name=$1; shift
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; exit 1; }
    read -r t u s m < "$work/time"
    echo "$name $t $(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }') $m" >> "$work/runs"
}
best() { # name field -> minimum
    awk -v n="$1" -v f="$2" '$1 == n { if (m == "" || $f + 0 < m + 0) m = $f } END { print m }' "$work/runs"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
printf '%-10s %9s %9s %6s %8s %8s %6s %10s %10s\n' size "qv s" "xmllint s" ratio "qv CPU" "xl CPU" ratio \
    "qv KB" "xmllint KB"
for mb in 0 $sizes; do
    doc=$work/orders-$mb.xml
    generate "$doc" "$mb"
    size=$(wc -c < "$doc")
    cat "$doc" > /dev/null
    : > "$work/runs"
    for round in $(seq "$rounds"); do
        run qv "$driver" -s "$schema" "$doc"
        run xmllint xmllint --stream --noout --schema "$schema" "$doc"
    done
    t_qv=$(best qv 2); c_qv=$(best qv 3); m_qv=$(best qv 4)
    t_x=$(best xmllint 2); c_x=$(best xmllint 3); m_x=$(best xmllint 4)
    label=$(awk -v b="$size" 'BEGIN { if (b < 1e6) printf "%d B", b; else printf "%.0f MB", b / 1e6 }')
    printf '%-10s %9s %9s %6s %8s %8s %6s %10s %10s\n' "$label" "$t_qv" "$t_x" "$(ratio "$t_qv" "$t_x")" \
        "$c_qv" "$c_x" "$(ratio "$c_qv" "$c_x")" "$m_qv" "$m_x"
    rm -f "$doc"
done
echo "target: ratio <= 1.0 at every size; memory flat in the size"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
