<?xml version="1.0" encoding="UTF-8"?>
<!-- A batch log as an HTML page: per unit, the files checked with their verdict, and the
     messages of every file that did not pass. -->
<xsl:stylesheet version="2.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" version="5.0" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/log">
    <html>
      <head>
        <title>Batch log</title>
        <style>
          body { font-family: sans-serif; margin: 2em; }
          table { border-collapse: collapse; margin-bottom: 2em; }
          th, td { border: 1px solid #bbb; padding: 0.25em 0.7em; text-align: left; vertical-align: top; }
          .passed { color: #2a7a2a; }
          .failed { color: #b22; font-weight: bold; }
          ul { margin: 0; padding-left: 1.2em; }
        </style>
      </head>
      <body>
        <h1>Batch log</h1>
        <xsl:apply-templates select="batch_unit"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="batch_unit">
    <xsl:variable name="files" select="file"/>
    <xsl:variable name="failed" select="file[@valid = 'false' or @done = 'false']"/>
    <h2>
      <xsl:value-of select="(@validator, @type, 'Unit')[1]"/>
      <xsl:text>: </xsl:text>
      <xsl:value-of select="folder/@path"/>
    </h2>
    <p>Run at <xsl:value-of select="@time"/>: <xsl:value-of select="count($files)"/> files,
      <span class="failed"><xsl:value-of select="count($failed)"/> with errors</span>.</p>
    <table>
      <tr><th>File</th><th>Verdict</th><th>Messages</th></tr>
      <xsl:for-each select="$files">
        <tr>
          <td><xsl:value-of select="@path"/></td>
          <xsl:choose>
            <xsl:when test="@valid = 'true'"><td class="passed">valid</td></xsl:when>
            <xsl:when test="@done = 'false'"><td class="failed">not checked</td></xsl:when>
            <xsl:otherwise><td class="failed">invalid</td></xsl:otherwise>
          </xsl:choose>
          <td>
            <xsl:if test="normalize-space(general)"><p><xsl:value-of select="general"/></p></xsl:if>
            <xsl:if test="results/result">
              <ul>
                <xsl:for-each select="results/result">
                  <li>
                    <xsl:value-of select="@type"/>
                    <xsl:if test="position">
                      <xsl:text> at line </xsl:text>
                      <xsl:value-of select="position/@line"/>
                      <xsl:text>, column </xsl:text>
                      <xsl:value-of select="position/@col"/>
                    </xsl:if>
                    <xsl:text>: </xsl:text>
                    <xsl:value-of select="description"/>
                  </li>
                </xsl:for-each>
              </ul>
            </xsl:if>
          </td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
