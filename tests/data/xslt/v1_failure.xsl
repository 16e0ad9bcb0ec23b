<?xml version="1.0" encoding="UTF-8"?>
<!-- An XSLT 1.0 stylesheet that fails while it runs. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="/">
    <xsl:message>about to stop</xsl:message>
    <xsl:message terminate="yes">stopped here</xsl:message>
  </xsl:template>
</xsl:stylesheet>
