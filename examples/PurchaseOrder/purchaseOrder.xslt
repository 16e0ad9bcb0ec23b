<?xml version="1.0" encoding="UTF-8"?>
<!-- The purchase order as an HTML page: addresses, one table row per line, and the total. -->
<xsl:stylesheet version="2.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:xs="http://www.w3.org/2001/XMLSchema"
                xmlns:po="urn:ostrelin:examples:purchase-order"
                exclude-result-prefixes="xs po">
  <xsl:output method="html" version="5.0" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/po:purchaseOrder">
    <html>
      <head>
        <title>Order <xsl:value-of select="@number"/></title>
        <style>
          body { font-family: sans-serif; margin: 2em; }
          table { border-collapse: collapse; margin-top: 1em; }
          th, td { border: 1px solid #bbb; padding: 0.3em 0.8em; }
          td.number, th.number { text-align: right; }
          tfoot td { font-weight: bold; }
        </style>
      </head>
      <body>
        <h1>Order <xsl:value-of select="@number"/></h1>
        <p>Ordered on <xsl:value-of select="format-date(xs:date(@date), '[D] [MNn] [Y]')"/> by
          <xsl:value-of select="po:customer/po:name"/>
          <xsl:if test="po:customer/po:email"> (<xsl:value-of select="po:customer/po:email"/>)</xsl:if>.</p>
        <xsl:apply-templates select="po:shipTo"/>
        <xsl:if test="po:note">
          <p><em><xsl:value-of select="po:note"/></em></p>
        </xsl:if>
        <xsl:variable name="currency" select="(@currency, 'EUR')[1]"/>
        <table>
          <thead>
            <tr><th>ISBN</th><th>Title</th><th class="number">Quantity</th>
              <th class="number">Unit price</th><th class="number">Amount</th></tr>
          </thead>
          <tbody>
            <xsl:for-each select="po:lines/po:line">
              <tr>
                <td><xsl:value-of select="@isbn"/></td>
                <td><xsl:value-of select="po:title"/></td>
                <td class="number"><xsl:value-of select="po:quantity"/></td>
                <td class="number"><xsl:value-of select="format-number(po:unitPrice, '0.00')"/></td>
                <td class="number"><xsl:value-of select="format-number(po:quantity * po:unitPrice, '0.00')"/></td>
              </tr>
            </xsl:for-each>
          </tbody>
          <tfoot>
            <tr>
              <td colspan="4">Total (<xsl:value-of select="$currency"/>)</td>
              <td class="number">
                <xsl:value-of select="format-number(sum(po:lines/po:line/(po:quantity * po:unitPrice)), '0.00')"/>
              </td>
            </tr>
          </tfoot>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="po:shipTo">
    <h2>Deliver to</h2>
    <address>
      <xsl:value-of select="po:name"/><br/>
      <xsl:value-of select="po:street"/><br/>
      <xsl:value-of select="concat(po:postcode, ' ', po:city)"/><br/>
      <xsl:value-of select="po:country"/>
    </address>
  </xsl:template>
</xsl:stylesheet>
