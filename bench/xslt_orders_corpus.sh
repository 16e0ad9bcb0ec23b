# Sourced by the XSLT bench scripts: writes $work/in/order00000.xml... ($count generated orders)
# and $work/summary.xsl, the stylesheet they are all transformed with.
python3 - "$work/in" "$count" <<'PY'
import random, sys
folder, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(20261214)
names = ["Ana", "Bo", "Chloé", "Dmitri", "Eun-ji", "Farah", "Gus"]
items = ["bolt", "nut", "washer", "gear", "spring", "valve"]
for n in range(count):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<order id="{n}" customer="{rng.choice(names)}" date="2026-{rng.randint(1,12):02d}-{rng.randint(1,28):02d}">']
    for _ in range(rng.randint(3, 12)):
        lines.append(f'  <line item="{rng.choice(items)}" qty="{rng.randint(1, 50)}" price="{rng.randint(1, 9999) / 100:.2f}"/>')
    lines.append('</order>')
    with open(f"{folder}/order{n:05d}.xml", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
PY

cat > "$work/summary.xsl" <<'XSL'
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xsl:output method="xml" indent="yes"/>
  <xsl:template match="/order">
    <summary id="{@id}" customer="{upper-case(@customer)}" month="{month-from-date(xs:date(@date))}">
      <xsl:for-each-group select="line" group-by="@item">
        <xsl:sort select="current-grouping-key()"/>
        <item name="{current-grouping-key()}" qty="{sum(current-group()/@qty)}"
              total="{format-number(sum(current-group()/(@qty * @price)), '0.00')}"/>
      </xsl:for-each-group>
    </summary>
  </xsl:template>
</xsl:stylesheet>
XSL
