<?xml version="1.0" encoding="UTF-8"?>
<!-- The library's JSON as an HTML page. It reads library.json beside itself (XSLT 3.0's
     json-doc), so any input document, or none (initial template), gives the page. -->
<xsl:stylesheet version="3.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:map="http://www.w3.org/2005/xpath-functions/map"
                xmlns:array="http://www.w3.org/2005/xpath-functions/array"
                exclude-result-prefixes="map array">
  <xsl:output method="html" version="5.0" encoding="UTF-8" indent="yes"/>
  <xsl:param name="json" select="resolve-uri('library.json', static-base-uri())"/>

  <xsl:template match="/" name="xsl:initial-template">
    <xsl:variable name="library" select="json-doc($json)"/>
    <html>
      <head>
        <title><xsl:value-of select="$library?library"/></title>
        <style>
          body { font-family: sans-serif; margin: 2em; }
          table { border-collapse: collapse; }
          th, td { border: 1px solid #bbb; padding: 0.3em 0.8em; text-align: left; }
          .out { color: #a33; }
        </style>
      </head>
      <body>
        <h1><xsl:value-of select="$library?library"/></h1>
        <p><xsl:value-of select="array:size($library?books)"/> books, as of
          <xsl:value-of select="$library?updated"/>.</p>
        <table>
          <tr><th>Title</th><th>Authors</th><th>Year</th><th>Tags</th><th>Status</th></tr>
          <xsl:for-each select="$library?books?*">
            <tr>
              <td><xsl:value-of select="?title"/></td>
              <td><xsl:value-of select="string-join(?authors?*, ', ')"/></td>
              <td><xsl:value-of select="?year"/></td>
              <td><xsl:value-of select="string-join(?tags?*, ', ')"/></td>
              <xsl:choose>
                <xsl:when test="?available">
                  <td>on the shelf</td>
                </xsl:when>
                <xsl:otherwise>
                  <td class="out">lent until <xsl:value-of select="?loan?due"/></td>
                </xsl:otherwise>
              </xsl:choose>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
