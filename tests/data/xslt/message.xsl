<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:message>note 😀 <xsl:value-of select="count(//book)"/></xsl:message>
    <xsl:text>done</xsl:text>
  </xsl:template>
</xsl:stylesheet>
