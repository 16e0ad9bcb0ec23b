<?xml version="1.0" encoding="UTF-8"?>
<!-- XSLT 2.0 (upper-case) with an include that resolves against the stylesheet's location. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:include href="common.xsl"/>
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:for-each select="books/book">
      <xsl:sort select="@year"/>
      <xsl:call-template name="line"/>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
