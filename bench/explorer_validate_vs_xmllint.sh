#!/usr/bin/env bash
# Validates COUNT (1,000) generated files that share one schema as the File Explorer's Validate
# does over a selection (qv-explorer-run --validate: the files side by side on one worker per
# core, as the console tool checks them, the grammar read once and shared, each file's results
# with the text of its error lines, taken in the selection's order), against xmllint --noout
# --schema over the same files in one call. RUNS (5) runs of each, taking turns; prints the
# medians, every run and the load; target ratio <= 1.2. Also checks that both find the same
# invalid files.
# Usage: bench/explorer_validate_vs_xmllint.sh [build dir] [count]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-${QV_BUILD_DIR:-build}}
COUNT=${2:-1000}
RUNS=${RUNS:-5}
DRIVER="$BUILD_DIR/bin/qv-explorer-run"
[ -x "$DRIVER" ] || { echo "bench: $DRIVER not built" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "bench: xmllint missing (libxml2-utils)" >&2; exit 1; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quorvin-bench-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# One schema; every 10th file breaks it.
python3 - "$WORK" "$COUNT" <<'PY'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
with open(os.path.join(work, "order.xsd"), "w") as f:
    f.write('''<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
 <xs:element name="order"><xs:complexType><xs:sequence>
  <xs:element name="item" maxOccurs="unbounded"><xs:complexType><xs:sequence>
   <xs:element name="sku" type="xs:string"/><xs:element name="qty" type="xs:positiveInteger"/>
   <xs:element name="price" type="xs:decimal"/></xs:sequence>
   <xs:attribute name="id" type="xs:ID" use="required"/></xs:complexType></xs:element>
 </xs:sequence><xs:attribute name="date" type="xs:date"/></xs:complexType></xs:element>
</xs:schema>
''')
for n in range(count):
    items = "".join('<item id="i%d_%d"><sku>S-%d</sku><qty>%s</qty><price>%d.50</price></item>\n'
                    % (n, k, k, "x" if (n % 10 == 9 and k == 3) else str(k + 1), k) for k in range(40))
    with open(os.path.join(work, "o%05d.xml" % n), "w") as f:
        f.write('<?xml version="1.0"?>\n<order xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
                'xsi:noNamespaceSchemaLocation="order.xsd" date="2026-12-15">\n%s</order>\n' % items)
PY
files=("$WORK"/o*.xml)

# The same verdicts.
"$DRIVER" --validate "${files[@]}" >"$WORK/qv.txt" || true
(cd "$WORK" && xmllint --noout --schema order.xsd o*.xml 2>"$WORK/xl.txt") || true
qv_bad=$(grep -c '^invalid ' "$WORK/qv.txt" || true)
xl_bad=$(grep -c ' fails to validate$' "$WORK/xl.txt" || true)
[ "$qv_bad" = "$xl_bad" ] && [ "$qv_bad" = $((COUNT / 10)) ] ||
    { echo "bench: invalid files differ: quorvin $qv_bad, xmllint $xl_bad" >&2; exit 1; }

seconds() {
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
q=() x=()
for _ in $(seq "$RUNS"); do
    q+=("$(seconds "$DRIVER" --validate "${files[@]}")")
    x+=("$(cd "$WORK" && seconds xmllint --noout --schema order.xsd "${files[@]}")")
done
qs=$(printf '%s\n' "${q[@]}" | median)
xs=$(printf '%s\n' "${x[@]}" | median)
printf '%-44s %9s %9s %7s %8s\n' "input (load: $(cut -d' ' -f1-3 /proc/loadavg))" "qv s" "xmllint s" "ratio" "target"
printf '%-44s %9s %9s %7.2f %8s\n' "$COUNT files, one schema, --validate" "$qs" "$xs" \
    "$(awk -v a="$qs" -v b="$xs" 'BEGIN { print a / b }')" "<= 1.2"
echo "runs (medians above): quorvin ${q[*]}; xmllint ${x[*]}"
