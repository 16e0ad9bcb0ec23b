<?xml version="1.0" encoding="UTF-8"?>
<!--
  Compiles an ISO Schematron schema into an XSLT stylesheet that writes an SVRL report.

  Everything is done by the XSLT 1 SVRL stylesheet beside this one; this one adds the query
  bindings "xslt2" and "xpath2", for which it writes a version 2.0 stylesheet, so that the
  schema's tests and rule contexts are XPath 2.0 expressions (run by an XSLT 2.0 processor).
  Schemas with the XSLT 1 bindings compile exactly as before.
-->
<xsl:stylesheet version="1.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:axsl="http://www.w3.org/1999/XSL/TransformAlias"
    xmlns:iso="http://purl.oclc.org/dsdl/schematron">

  <xsl:import href="iso_svrl_for_xslt1.xsl"/>

  <xsl:template match="iso:schema[@queryBinding='xslt2' or @queryBinding='xpath2']" priority="20">
    <axsl:stylesheet>
      <xsl:apply-templates select="iso:ns"/>
      <!-- The namespaces go before the version attribute. -->
      <xsl:attribute name="version">2.0</xsl:attribute>
      <xsl:apply-templates select="." mode="stylesheetbody"/>
    </axsl:stylesheet>
  </xsl:template>

</xsl:stylesheet>
