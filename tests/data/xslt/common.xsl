<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template name="line">
    <xsl:value-of select="concat(@year, ' ', upper-case(title), '&#10;')"/>
  </xsl:template>
</xsl:stylesheet>
