<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:template match="/"><r><xsl:value-of select="a[["/></r></xsl:template>
<xsl:template match="b"><xsl:foo/></xsl:template>
</xsl:stylesheet>
