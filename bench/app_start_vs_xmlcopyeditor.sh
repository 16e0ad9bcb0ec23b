#!/usr/bin/env bash
# Start-up of the desktop program with one small XML file, against XML Copy Editor (the Debian
# package xmlcopyeditor, installed when missing): from starting the program to its main window
# being mapped, on one private X server, the two alternating. Once on the machine as it is and
# once with a busy loop on every core (started and ended by this script).
#   bench/app_start_vs_xmlcopyeditor.sh [build] [runs] [earlier-build]
# DOCUMENT=previewed starts both with a small document that names a stylesheet and a schema
# (books.xml, its stylesheet associated as in an earlier session), as a user who had the Preview
# pane on screen (the default layout) does, and measures until the window shows what it drew
# (MEASURE=map_ms or paint_ms chooses).
# XML Copy Editor maps its window titled "XML Copy Editor" and names the file afterwards.
# Both run with a private HOME; the first start of each seeds its settings and is not counted.
# Prints the medians and the ratio (ours / peer) with the load average of each round. With an
# earlier build, its QuorvinApp takes turns with the two as well (before and after a change).
set -euo pipefail
if ! command -v xmlcopyeditor >/dev/null; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get install -y -qq xmlcopyeditor >/dev/null 2>&1 ||
        { $SUDO apt-get update -qq && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xmlcopyeditor >/dev/null; }
fi
. "$(dirname "$0")/app_bench_env.sh"
runs=${2:-5}
# The previewed document's start is measured to the painted window, the small file's to the map.
measure=${MEASURE:-map_ms}
[ "${DOCUMENT:-small}" = previewed ] && measure=${MEASURE:-paint_ms}

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
field() { sed -n "s/.*$1=\\([0-9.-]*\\).*/\\1/p"; }

case "${DOCUMENT:-small}" in
small)
    file="$home/small.xml"
    cat >"$file" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<orders>
  <order id="1"><item sku="A-1" qty="2">Widget</item><total>19.90</total></order>
  <order id="2"><item sku="B-7" qty="1">Gadget</item><total>4.50</total></order>
</orders>
XML
    ;;
previewed)
    file="$home/books.xml"
    cat >"$file" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="books.xsl"?>
<books xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation="books.xsd">
  <book id="b1"><title>Small Gods</title><price>7.99</price></book>
  <book id="b2"><title>Mort</title><price>6.50</price></book>
</books>
XML
    cat >"$home/books.xsl" <<'XSL'
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <html><body><h1>Books</h1><table>
      <xsl:for-each select="books/book"><tr><td><xsl:value-of select="title"/></td>
        <td><xsl:value-of select="price"/></td></tr></xsl:for-each>
    </table></body></html>
  </xsl:template>
</xsl:stylesheet>
XSL
    cat >"$home/books.xsd" <<'XSD'
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="books"><xs:complexType><xs:sequence>
    <xs:element name="book" maxOccurs="unbounded"><xs:complexType><xs:sequence>
      <xs:element name="title" type="xs:string"/><xs:element name="price" type="xs:decimal"/>
    </xs:sequence><xs:attribute name="id" type="xs:ID" use="required"/></xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
XSD
    ;;
*)
    echo "bench: DOCUMENT is small or previewed" >&2
    exit 2
    ;;
esac
ours=("XML Ostrelin" "$build/bin/QuorvinApp" "$file")
peer=("XML Copy Editor" "$(command -v xmlcopyeditor)" "$file")
earlier=()
[ -n "${3:-}" ] && earlier=("XML Ostrelin" "$(cd "$3" && pwd)/bin/QuorvinApp" "$file")

# From the start to the window mapped (map_ms), or to the window showing what it drew (paint_ms).
map_ms() {
    local out
    out=$("$timer" "$@") || { echo "bench: no window from $2: $out" >&2; exit 1; }
    field "$measure" <<<"$out"
}

round() {
    local label=$1 a=() b=() e=()
    for ((i = 0; i < runs; i++)); do
        a+=("$(map_ms "${ours[@]}")")
        b+=("$(map_ms "${peer[@]}")")
        ((${#earlier[@]})) && e+=("$(map_ms "${earlier[@]}")")
    done
    local am bm
    am=$(printf '%s\n' "${a[@]}" | median)
    bm=$(printf '%s\n' "${b[@]}" | median)
    echo "$label (load$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')):"
    echo "  QuorvinApp ${am} ms [${a[*]}], XML Copy Editor ${bm} ms [${b[*]}]," \
        "ratio $(awk -v a="$am" -v b="$bm" 'BEGIN {printf "%.2f", a / b}')"
    if ((${#e[@]})); then
        local em
        em=$(printf '%s\n' "${e[@]}" | median)
        echo "  earlier build ${em} ms [${e[*]}], ratio $(awk -v a="$em" -v b="$bm" 'BEGIN {printf "%.2f", a / b}')"
    fi
}

# First starts: settings, colours and databases are made.
map_ms "${ours[@]}" >/dev/null
if [ "${DOCUMENT:-small}" = previewed ]; then
    # The stylesheet as the user associated it in an earlier session (Quick Associations).
    db=$(find "$home" -name quorvin.db | head -n 1)
    [ -n "$db" ] || { echo "bench: no quorvin.db after the first start" >&2; exit 1; }
    sqlite3 "$db" "insert into file_assoc values (1, '$file', '', '$home/books.xsl', '', 0)"
fi
map_ms "${peer[@]}" >/dev/null
((${#earlier[@]})) && map_ms "${earlier[@]}" >/dev/null
echo "document: $(basename "$file"), until $measure; runs: $runs each, alternating (medians, then every run)"
round "as the machine is"

busy=()
stop_busy() {
    ((${#busy[@]})) && kill "${busy[@]}" 2>/dev/null || true
    busy=()
}
trap 'stop_busy; rm -rf "$home"' EXIT
for ((c = 0; c < $(nproc); c++)); do
    (while :; do :; done) &
    busy+=($!)
done
sleep 2
round "busy loop on each of $(nproc) cores"
stop_busy
