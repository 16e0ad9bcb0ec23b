<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:template match="/">
    <xsl:value-of select="count(//file)"/> files, <xsl:value-of select="count(//file[@valid='false' or @well_formed='false'])"/> failed
  </xsl:template>
</xsl:stylesheet>
