<?xml version="1.0" encoding="UTF-8"?>
<!--
  Schema documentation: turns a W3C XML Schema and the schemas it includes into one HTML page
  (HTML5 written as well-formed XHTML, UTF-8). The page has a table of contents and one section
  per global element, type, attribute, attribute group and model group, each with an anchor, its
  documentation, its content model or facets and enumerations. References to components of the
  set are links; imported and built-in types are named. Included schemas are read only from local
  files; nothing else is fetched, and the page needs no outside resources.
-->
<xsl:stylesheet version="2.0"
    xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:qd="urn:quorvin:schema-documentation"
    xmlns="http://www.w3.org/1999/xhtml"
    exclude-result-prefixes="xs qd">

  <xsl:output method="xhtml" html-version="5.0" encoding="UTF-8" indent="yes"
              omit-xml-declaration="no" include-content-type="no"/>

  <xsl:variable name="xsd" select="'http://www.w3.org/2001/XMLSchema'"/>
  <xsl:variable name="main" select="/xs:schema"/>
  <xsl:variable name="tns" select="string($main/@targetNamespace)"/>

  <!-- The main schema and every local schema it includes or redefines, each once. -->
  <xsl:variable name="schemas" as="element(xs:schema)*" select="qd:collect($main, ())"/>
  <xsl:variable name="globals" as="element()*" select="$schemas/(* | xs:redefine/*)"/>

  <xsl:function name="qd:collect" as="element(xs:schema)*">
    <xsl:param name="todo" as="element(xs:schema)*"/>
    <xsl:param name="done" as="element(xs:schema)*"/>
    <xsl:choose>
      <xsl:when test="empty($todo)">
        <xsl:sequence select="$done"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="first" select="$todo[1]"/>
        <xsl:variable name="seen" select="for $s in ($done, $todo) return document-uri(root($s))"/>
        <xsl:variable name="found" as="element(xs:schema)*">
          <xsl:for-each select="$first/(xs:include | xs:redefine)[qd:readable(.)]">
            <xsl:sequence select="doc(qd:location(.))/xs:schema"/>
          </xsl:for-each>
        </xsl:variable>
        <xsl:variable name="new" as="element(xs:schema)*"
                      select="$found[not(document-uri(root(.)) = $seen)]"/>
        <xsl:variable name="unique" as="element(xs:schema)*"
                      select="for $i in 1 to count($new) return $new[$i][not(document-uri(root(.)) =
                              (for $j in 1 to $i - 1 return document-uri(root($new[$j]))))]"/>
        <xsl:sequence select="qd:collect(($todo[position() gt 1], $unique), ($done, $first))"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <!-- The absolute location of an include, import or redefine. -->
  <xsl:function name="qd:location" as="xs:string">
    <xsl:param name="reference" as="element()"/>
    <xsl:sequence select="string(resolve-uri($reference/@schemaLocation, base-uri($reference)))"/>
  </xsl:function>

  <!-- Only local files are read. -->
  <xsl:function name="qd:readable" as="xs:boolean">
    <xsl:param name="reference" as="element()"/>
    <xsl:sequence select="exists($reference/@schemaLocation) and
                          starts-with(qd:location($reference), 'file:') and
                          doc-available(qd:location($reference))"/>
  </xsl:function>

  <xsl:function name="qd:file-name" as="xs:string">
    <xsl:param name="node" as="node()"/>
    <xsl:sequence select="qd:decode(tokenize(string(document-uri(root($node))), '/')[last()])"/>
  </xsl:function>

  <!-- %-escapes of a file URL back to characters (UTF-8 bytes). -->
  <xsl:function name="qd:decode" as="xs:string">
    <xsl:param name="text" as="xs:string"/>
    <xsl:variable name="bytes" as="xs:integer*">
      <xsl:analyze-string select="$text" regex="%([0-9A-Fa-f]{{2}})|[^%]+|%">
        <xsl:matching-substring>
          <xsl:choose>
            <xsl:when test="regex-group(1)">
              <xsl:sequence select="qd:hex(upper-case(regex-group(1)))"/>
            </xsl:when>
            <xsl:otherwise>
              <xsl:sequence select="for $c in string-to-codepoints(.) return -$c"/>
            </xsl:otherwise>
          </xsl:choose>
        </xsl:matching-substring>
      </xsl:analyze-string>
    </xsl:variable>
    <xsl:sequence select="codepoints-to-string(qd:utf8($bytes))"/>
  </xsl:function>

  <xsl:function name="qd:hex" as="xs:integer">
    <xsl:param name="digits" as="xs:string"/>
    <xsl:sequence select="(string-length(substring-before('0123456789ABCDEF', substring($digits, 1, 1)))) * 16
                          + string-length(substring-before('0123456789ABCDEF', substring($digits, 2, 1)))"/>
  </xsl:function>

  <!-- Decodes UTF-8 bytes (0..255) to code points; negative values are characters already. -->
  <xsl:function name="qd:utf8" as="xs:integer*">
    <xsl:param name="in" as="xs:integer*"/>
    <xsl:variable name="b" select="$in[1]"/>
    <xsl:choose>
      <xsl:when test="empty($in)"/>
      <xsl:when test="$b lt 0">
        <xsl:sequence select="(-$b, qd:utf8(subsequence($in, 2)))"/>
      </xsl:when>
      <xsl:when test="$b lt 128">
        <xsl:sequence select="($b, qd:utf8(subsequence($in, 2)))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="length" select="if ($b ge 240) then 4 else if ($b ge 224) then 3 else 2"/>
        <xsl:variable name="first" select="if ($length = 4) then $b - 240 else if ($length = 3) then $b - 224
                                           else $b - 192"/>
        <xsl:variable name="rest" select="subsequence($in, 2, $length - 1)"/>
        <xsl:variable name="value" select="qd:fold($first, $rest)"/>
        <xsl:sequence select="(if ($value gt 0 and $value le 1114111 and count($rest) = $length - 1)
                              then $value else 65533, qd:utf8(subsequence($in, $length + 1)))"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:function>

  <xsl:function name="qd:fold" as="xs:integer">
    <xsl:param name="value" as="xs:integer"/>
    <xsl:param name="rest" as="xs:integer*"/>
    <xsl:sequence select="if (empty($rest)) then $value
                          else qd:fold($value * 64 + (abs($rest[1]) mod 64), subsequence($rest, 2))"/>
  </xsl:function>

  <!-- Anchors: one symbol space per kind, types sharing one. -->
  <xsl:function name="qd:anchor" as="xs:string">
    <xsl:param name="kind" as="xs:string"/>
    <xsl:param name="name" as="xs:string"/>
    <xsl:sequence select="concat($kind, '_', $name)"/>
  </xsl:function>

  <xsl:function name="qd:kind" as="xs:string">
    <xsl:param name="component" as="element()"/>
    <xsl:sequence select="if ($component/self::xs:complexType or $component/self::xs:simpleType) then 'type'
                          else local-name($component)"/>
  </xsl:function>

  <!-- The namespace and local name of a reference; the namespace is that of the target
       namespace when a schema without one (included into this one) names a component. -->
  <xsl:function name="qd:resolve" as="xs:string*">
    <xsl:param name="reference" as="xs:string"/>
    <xsl:param name="context" as="element()"/>
    <xsl:variable name="prefix" select="if (contains($reference, ':')) then substring-before($reference, ':') else ''"/>
    <xsl:variable name="local" select="if (contains($reference, ':')) then substring-after($reference, ':')
                                       else $reference"/>
    <xsl:variable name="declared" select="$prefix = in-scope-prefixes($context)"/>
    <xsl:variable name="uri" select="if ($declared) then string(namespace-uri-for-prefix($prefix, $context))
                                     else if ($prefix = '') then '' else '#undeclared'"/>
    <xsl:variable name="chameleon" select="$uri = '' and
                                           not($context/ancestor-or-self::xs:schema/@targetNamespace)"/>
    <xsl:sequence select="(if ($chameleon) then $tns else $uri, $local)"/>
  </xsl:function>

  <!-- A link to a component of the set, or the name of a built-in or imported one. -->
  <xsl:template name="reference">
    <xsl:param name="name" as="xs:string"/>
    <xsl:param name="kind" as="xs:string"/>
    <xsl:param name="context" as="element()"/>
    <xsl:variable name="resolved" select="qd:resolve(normalize-space($name), $context)"/>
    <xsl:variable name="uri" select="$resolved[1]"/>
    <xsl:variable name="local" select="$resolved[2]"/>
    <xsl:variable name="target" select="$globals[@name = $local][qd:kind(.) = $kind]"/>
    <xsl:choose>
      <xsl:when test="$uri = $tns and exists($target)">
        <a href="#{qd:anchor($kind, $local)}"><code><xsl:value-of select="normalize-space($name)"/></code></a>
      </xsl:when>
      <xsl:when test="$uri = $xsd">
        <code class="builtin" title="built-in type of XML Schema"><xsl:value-of select="normalize-space($name)"/></code>
        <span class="note"> (built-in)</span>
      </xsl:when>
      <xsl:when test="$uri = $schemas/xs:import/@namespace or $uri = $schemas/xs:import[not(@namespace)]/''">
        <code class="imported" title="{$uri}"><xsl:value-of select="normalize-space($name)"/></code>
        <span class="note"> (imported from <xsl:value-of select="if ($uri = '') then 'no namespace' else $uri"/>)</span>
      </xsl:when>
      <xsl:otherwise>
        <code class="missing"><xsl:value-of select="normalize-space($name)"/></code>
        <span class="note"> (not found<xsl:if test="$uri != $tns"> in <xsl:value-of
          select="if ($uri = '') then 'no namespace' else $uri"/></xsl:if>)</span>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="/*" priority="-1">
    <html lang="en">
      <head>
        <meta charset="UTF-8"/>
        <title>Not an XML Schema</title>
      </head>
      <body>
        <p>The document's root element is <code><xsl:value-of select="name()"/></code>: this is
          not an XML Schema (<code>xs:schema</code>).</p>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="xs:schema">
    <xsl:variable name="title" select="qd:file-name(.)"/>
    <html lang="en">
      <head>
        <meta charset="UTF-8"/>
        <meta name="generator" content="Quorvin schema documentation"/>
        <title>Schema <xsl:value-of select="$title"/></title>
        <style>
body { font-family: sans-serif; margin: 0 2em 2em 2em; color: #222; line-height: 1.4; }
h1, h2, h3 { overflow-wrap: anywhere; }
h1 { border-bottom: 2px solid #36c; padding-bottom: .2em; }
h2 { margin-top: 2em; border-bottom: 1px solid #bbb; }
h3 { margin-bottom: .3em; }
section.component { border: 1px solid #ddd; border-radius: 4px; padding: .2em 1em .8em 1em; margin: 1em 0; }
section.component:target { border-color: #36c; box-shadow: 0 0 4px #36c; }
dl.facts { display: grid; grid-template-columns: minmax(min-content, max-content) minmax(0, 1fr); gap: .2em 1em; margin: .5em 0; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; min-width: 0; overflow-wrap: anywhere; }
code { font-family: monospace; background: #f4f4f4; padding: 0 .2em; overflow-wrap: anywhere; }
code.builtin { color: #063; }
code.imported { color: #636; }
code.missing { color: #a00; }
.note { color: #666; font-size: 90%; }
.doc { background: #fffbe6; border-left: 3px solid #e0c040; padding: .1em .8em; margin: .5em 0; }
.model ul { list-style: none; padding-left: 1.5em; border-left: 1px dotted #aaa; margin: .2em 0; }
.compositor { font-style: italic; color: #36c; }
.occurs { color: #666; font-size: 90%; }
table { border-collapse: collapse; margin: .5em 0; }
th, td { border: 1px solid #ccc; padding: .2em .6em; text-align: left; vertical-align: top; }
.files td:nth-child(-n+2) { overflow-wrap: anywhere; }
.wide { max-width: 100%; overflow-x: auto; }
th { background: #eef; }
nav ul { columns: 12em 3; column-gap: 1.5em; }
nav li { break-inside: avoid; overflow-wrap: anywhere; }
@media (max-width: 32em) {
  body { margin: 0 .6em 1em .6em; }
  h1 { font-size: 1.4em; }
  dl.facts { grid-template-columns: minmax(0, 1fr); gap: 0; }
  dl.facts dd { margin: 0 0 .3em 1em; }
  /* The table of files as one block per file, each value under its column's name. */
  table.files, .files tr, .files td { display: block; }
  .files tr:first-child { display: none; }
  .files tr { border: 1px solid #ccc; margin: 0 0 .5em 0; }
  .files td { border: none; overflow-wrap: anywhere; }
  .files td::before { content: attr(data-label) ": "; font-weight: bold; }
}
        </style>
      </head>
      <body>
        <h1>Schema <xsl:value-of select="$title"/></h1>
        <dl class="facts">
          <dt>Target namespace</dt>
          <dd><xsl:value-of select="if ($tns = '') then '(none)' else $tns"/></dd>
          <xsl:if test="@version">
            <dt>Version</dt><dd><xsl:value-of select="@version"/></dd>
          </xsl:if>
          <dt>Element form default</dt>
          <dd><xsl:value-of select="(@elementFormDefault, 'unqualified')[1]"/></dd>
          <dt>Attribute form default</dt>
          <dd><xsl:value-of select="(@attributeFormDefault, 'unqualified')[1]"/></dd>
        </dl>
        <xsl:call-template name="documentation"/>
        <xsl:call-template name="contents"/>
        <xsl:call-template name="files"/>
        <xsl:call-template name="section">
          <xsl:with-param name="heading" select="'Elements'"/>
          <xsl:with-param name="id" select="'elements'"/>
          <xsl:with-param name="items" select="$globals/self::xs:element"/>
        </xsl:call-template>
        <xsl:call-template name="section">
          <xsl:with-param name="heading" select="'Complex types'"/>
          <xsl:with-param name="id" select="'complex-types'"/>
          <xsl:with-param name="items" select="$globals/self::xs:complexType"/>
        </xsl:call-template>
        <xsl:call-template name="section">
          <xsl:with-param name="heading" select="'Simple types'"/>
          <xsl:with-param name="id" select="'simple-types'"/>
          <xsl:with-param name="items" select="$globals/self::xs:simpleType"/>
        </xsl:call-template>
        <xsl:call-template name="section">
          <xsl:with-param name="heading" select="'Attributes'"/>
          <xsl:with-param name="id" select="'attributes'"/>
          <xsl:with-param name="items" select="$globals/self::xs:attribute"/>
        </xsl:call-template>
        <xsl:call-template name="section">
          <xsl:with-param name="heading" select="'Attribute groups'"/>
          <xsl:with-param name="id" select="'attribute-groups'"/>
          <xsl:with-param name="items" select="$globals/self::xs:attributeGroup"/>
        </xsl:call-template>
        <xsl:call-template name="section">
          <xsl:with-param name="heading" select="'Model groups'"/>
          <xsl:with-param name="id" select="'groups'"/>
          <xsl:with-param name="items" select="$globals/self::xs:group"/>
        </xsl:call-template>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="contents">
    <h2 id="contents">Contents</h2>
    <nav>
      <xsl:for-each select="('Elements', 'elements', 'element'), ('Complex types', 'complex-types', 'complexType'),
                            ('Simple types', 'simple-types', 'simpleType'), ('Attributes', 'attributes', 'attribute'),
                            ('Attribute groups', 'attribute-groups', 'attributeGroup'),
                            ('Model groups', 'groups', 'group')">
        <xsl:if test="position() mod 3 = 1">
          <xsl:variable name="at" select="position()"/>
          <xsl:variable name="heading" select="."/>
          <xsl:variable name="element" select="('element', 'complexType', 'simpleType', 'attribute',
                                                'attributeGroup', 'group')[($at + 2) idiv 3]"/>
          <xsl:variable name="section" select="('elements', 'complex-types', 'simple-types', 'attributes',
                                                'attribute-groups', 'groups')[($at + 2) idiv 3]"/>
          <xsl:variable name="items" select="$globals[local-name() = $element]"/>
          <xsl:if test="exists($items)">
            <h3><a href="#{$section}"><xsl:value-of select="$heading"/></a>
              <span class="note"> (<xsl:value-of select="count($items)"/>)</span></h3>
            <ul>
              <xsl:for-each select="$items">
                <xsl:sort select="lower-case(@name)"/>
                <li><a href="#{qd:anchor(qd:kind(.), @name)}"><xsl:value-of select="@name"/></a></li>
              </xsl:for-each>
            </ul>
          </xsl:if>
        </xsl:if>
      </xsl:for-each>
    </nav>
  </xsl:template>

  <xsl:template name="files">
    <h2 id="files">Schema files</h2>
    <div class="wide">
    <table class="files">
      <tr><th>File</th><th>Target namespace</th><th>Included or imported</th></tr>
      <xsl:for-each select="$schemas">
        <tr id="file_{position()}">
          <td data-label="File"><xsl:value-of select="qd:file-name(.)"/></td>
          <td data-label="Target namespace"><xsl:value-of select="(@targetNamespace, '(none: takes the including schema''s)')[1]"/></td>
          <td data-label="Included or imported">
            <xsl:choose>
              <xsl:when test="position() = 1">the documented schema</xsl:when>
              <xsl:otherwise>included</xsl:otherwise>
            </xsl:choose>
          </td>
        </tr>
      </xsl:for-each>
      <xsl:for-each select="$schemas/xs:import">
        <tr>
          <td data-label="File"><xsl:value-of select="(@schemaLocation, '(no location)')[1]"/></td>
          <td data-label="Target namespace"><xsl:value-of select="(@namespace, '(none)')[1]"/></td>
          <td data-label="Included or imported">imported by <xsl:value-of select="qd:file-name(.)"/> (not documented here)</td>
        </tr>
      </xsl:for-each>
      <xsl:for-each select="$schemas/(xs:include | xs:redefine)[not(qd:readable(.))]">
        <tr>
          <td data-label="File"><xsl:value-of select="@schemaLocation"/></td>
          <td data-label="Target namespace"/>
          <td data-label="Included or imported">included by <xsl:value-of select="qd:file-name(.)"/>, not read (not a local file, or missing)</td>
        </tr>
      </xsl:for-each>
    </table>
    </div>
  </xsl:template>

  <xsl:template name="section">
    <xsl:param name="heading" as="xs:string"/>
    <xsl:param name="id" as="xs:string"/>
    <xsl:param name="items" as="element()*"/>
    <xsl:if test="exists($items)">
      <h2 id="{$id}"><xsl:value-of select="$heading"/></h2>
      <xsl:for-each select="$items">
        <xsl:sort select="lower-case(@name)"/>
        <section class="component" id="{qd:anchor(qd:kind(.), @name)}">
          <h3><xsl:value-of select="concat(qd:kind-name(.), ' ')"/><code><xsl:value-of select="@name"/></code></h3>
          <dl class="facts">
            <dt>Defined in</dt>
            <dd><xsl:value-of select="qd:file-name(.)"/><xsl:if test="parent::xs:redefine"> (redefined)</xsl:if></dd>
            <xsl:apply-templates select="." mode="facts"/>
          </dl>
          <xsl:call-template name="documentation"/>
          <xsl:apply-templates select="." mode="body"/>
        </section>
      </xsl:for-each>
    </xsl:if>
  </xsl:template>

  <xsl:function name="qd:kind-name" as="xs:string">
    <xsl:param name="component" as="element()"/>
    <xsl:sequence select="if ($component/self::xs:element) then 'Element'
                          else if ($component/self::xs:complexType) then 'Complex type'
                          else if ($component/self::xs:simpleType) then 'Simple type'
                          else if ($component/self::xs:attribute) then 'Attribute'
                          else if ($component/self::xs:attributeGroup) then 'Attribute group'
                          else 'Model group'"/>
  </xsl:function>

  <!-- Documentation of the context component: each xs:documentation as a block; XHTML markup in
       it is kept, anything else is written as text. -->
  <xsl:template name="documentation">
    <xsl:for-each select="xs:annotation/xs:documentation[normalize-space(.)]">
      <div class="doc">
        <xsl:if test="@xml:lang"><xsl:attribute name="lang" select="@xml:lang"/></xsl:if>
        <xsl:choose>
          <xsl:when test="*[namespace-uri() = 'http://www.w3.org/1999/xhtml']">
            <xsl:copy-of select="node()"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:for-each select="tokenize(string(.), '\n\s*\n')[normalize-space(.)]">
              <p><xsl:value-of select="normalize-space(.)"/></p>
            </xsl:for-each>
          </xsl:otherwise>
        </xsl:choose>
      </div>
    </xsl:for-each>
  </xsl:template>

  <!-- Facts: the lines below "Defined in". -->
  <xsl:template match="xs:element | xs:attribute" mode="facts">
    <xsl:if test="@type">
      <dt>Type</dt>
      <dd><xsl:call-template name="reference">
        <xsl:with-param name="name" select="@type"/><xsl:with-param name="kind" select="'type'"/>
        <xsl:with-param name="context" select="."/></xsl:call-template></dd>
    </xsl:if>
    <xsl:if test="not(@type) and not(xs:complexType | xs:simpleType) and not(@ref)">
      <dt>Type</dt><dd><code class="builtin">xs:anyType</code><span class="note"> (not given)</span></dd>
    </xsl:if>
    <xsl:if test="@substitutionGroup">
      <dt>Substitutes for</dt>
      <dd>
        <xsl:variable name="element" select="."/>
        <xsl:for-each select="tokenize(normalize-space(@substitutionGroup), ' ')">
          <xsl:call-template name="reference">
            <xsl:with-param name="name" select="."/><xsl:with-param name="kind" select="'element'"/>
            <xsl:with-param name="context" select="$element"/></xsl:call-template>
        </xsl:for-each>
      </dd>
    </xsl:if>
    <xsl:for-each select="@abstract[. = ('true', '1')], @nillable[. = ('true', '1')]">
      <dt><xsl:value-of select="if (local-name() = 'abstract') then 'Abstract' else 'Nillable'"/></dt><dd>yes</dd>
    </xsl:for-each>
    <xsl:for-each select="@default | @fixed | @use">
      <dt><xsl:value-of select="concat(upper-case(substring(local-name(), 1, 1)), substring(local-name(), 2))"/></dt>
      <dd><code><xsl:value-of select="."/></code></dd>
    </xsl:for-each>
    <xsl:if test="self::xs:element">
      <xsl:variable name="name" select="@name"/>
      <xsl:variable name="substitutes" select="$globals/self::xs:element[@substitutionGroup]
          [some $g in tokenize(normalize-space(@substitutionGroup), ' ')
           satisfies qd:resolve($g, current())[2] = $name and qd:resolve($g, current())[1] = $tns]"/>
      <xsl:if test="exists($substitutes)">
        <dt>Substituted by</dt>
        <dd>
          <xsl:for-each select="$substitutes">
            <a href="#{qd:anchor('element', @name)}"><code><xsl:value-of select="@name"/></code></a>
            <xsl:if test="position() != last()">, </xsl:if>
          </xsl:for-each>
        </dd>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <xsl:template match="xs:complexType" mode="facts">
    <xsl:for-each select="xs:complexContent/* | xs:simpleContent/*">
      <dt><xsl:value-of select="if (self::xs:extension) then 'Extends' else 'Restricts'"/></dt>
      <dd><xsl:call-template name="reference">
        <xsl:with-param name="name" select="@base"/><xsl:with-param name="kind" select="'type'"/>
        <xsl:with-param name="context" select="."/></xsl:call-template>
        <xsl:if test="parent::xs:simpleContent"><span class="note"> (simple content)</span></xsl:if></dd>
    </xsl:for-each>
    <xsl:if test="@mixed = ('true', '1') or xs:complexContent/@mixed = ('true', '1')">
      <dt>Mixed</dt><dd>yes: text may appear between the child elements</dd>
    </xsl:if>
    <xsl:if test="@abstract = ('true', '1')">
      <dt>Abstract</dt><dd>yes</dd>
    </xsl:if>
    <xsl:call-template name="used-by"/>
  </xsl:template>

  <xsl:template match="xs:simpleType" mode="facts">
    <xsl:apply-templates select="xs:restriction | xs:list | xs:union" mode="facts"/>
    <xsl:call-template name="used-by"/>
  </xsl:template>

  <!-- The global components whose definitions name the context type. -->
  <xsl:template name="used-by">
    <xsl:variable name="type" select="."/>
    <xsl:variable name="users" select="if (not(@name)) then () else
        $globals/descendant-or-self::*[@base or @type or @itemType or @memberTypes]
          [some $r in tokenize(normalize-space(string-join((@base, @type, @itemType, @memberTypes), ' ')), ' ')
           satisfies (qd:resolve($r, .)[1] = $tns and qd:resolve($r, .)[2] = $type/@name)]
          /ancestor-or-self::*[parent::xs:schema or parent::xs:redefine][@name]"/>
    <xsl:if test="exists($users)">
      <dt>Used by</dt>
      <dd>
        <xsl:for-each-group select="$users" group-by="concat(qd:kind(.), '_', @name)">
          <xsl:sort select="lower-case(@name)"/>
          <a href="#{qd:anchor(qd:kind(.), @name)}"><code><xsl:value-of select="@name"/></code></a>
          <span class="note"> (<xsl:value-of select="lower-case(qd:kind-name(.))"/>)</span>
          <xsl:if test="position() != last()">, </xsl:if>
        </xsl:for-each-group>
      </dd>
    </xsl:if>
  </xsl:template>

  <xsl:template match="xs:restriction" mode="facts">
    <dt>Restricts</dt>
    <dd>
      <xsl:choose>
        <xsl:when test="@base">
          <xsl:call-template name="reference">
            <xsl:with-param name="name" select="@base"/><xsl:with-param name="kind" select="'type'"/>
            <xsl:with-param name="context" select="."/></xsl:call-template>
        </xsl:when>
        <xsl:otherwise>an anonymous simple type (below)</xsl:otherwise>
      </xsl:choose>
    </dd>
  </xsl:template>

  <xsl:template match="xs:list" mode="facts">
    <dt>List of</dt>
    <dd>
      <xsl:choose>
        <xsl:when test="@itemType">
          <xsl:call-template name="reference">
            <xsl:with-param name="name" select="@itemType"/><xsl:with-param name="kind" select="'type'"/>
            <xsl:with-param name="context" select="."/></xsl:call-template>
        </xsl:when>
        <xsl:otherwise>an anonymous simple type (below)</xsl:otherwise>
      </xsl:choose>
      <span class="note"> (separated by white space)</span>
    </dd>
  </xsl:template>

  <xsl:template match="xs:union" mode="facts">
    <dt>Union of</dt>
    <dd>
      <xsl:variable name="union" select="."/>
      <xsl:for-each select="tokenize(normalize-space(@memberTypes), ' ')">
        <xsl:call-template name="reference">
          <xsl:with-param name="name" select="."/><xsl:with-param name="kind" select="'type'"/>
          <xsl:with-param name="context" select="$union"/></xsl:call-template>
        <xsl:if test="position() != last() or $union/xs:simpleType">, </xsl:if>
      </xsl:for-each>
      <xsl:if test="xs:simpleType">
        <xsl:value-of select="count(xs:simpleType)"/> anonymous simple type(s) (below)</xsl:if>
    </dd>
  </xsl:template>

  <xsl:template match="*" mode="facts"/>

  <!-- Bodies: content models, attributes, facets. -->
  <xsl:template match="xs:element | xs:attribute" mode="body">
    <xsl:apply-templates select="xs:complexType | xs:simpleType" mode="anonymous"/>
  </xsl:template>

  <xsl:template match="xs:complexType | xs:simpleType" mode="anonymous">
    <div class="anonymous">
      <p class="note">Anonymous <xsl:value-of select="lower-case(qd:kind-name(.))"/>:</p>
      <dl class="facts"><xsl:apply-templates select="." mode="facts"/></dl>
      <xsl:apply-templates select="." mode="body"/>
    </div>
  </xsl:template>

  <xsl:template match="xs:complexType" mode="body">
    <xsl:variable name="derivation" select="xs:complexContent/* | xs:simpleContent/*"/>
    <xsl:variable name="particle" select="(., $derivation)/(xs:sequence | xs:choice | xs:all | xs:group)"/>
    <xsl:if test="exists($particle)">
      <h4>Content model<xsl:if test="$derivation/self::xs:extension"> (added to the base type's)</xsl:if></h4>
      <div class="model"><ul><xsl:apply-templates select="$particle" mode="model"/></ul></div>
    </xsl:if>
    <xsl:if test="not($particle) and not(xs:simpleContent) and not($derivation/self::xs:extension)">
      <p class="note">No child elements<xsl:if test="@mixed = ('true', '1')">; text only</xsl:if>.</p>
    </xsl:if>
    <xsl:apply-templates select="xs:simpleContent/xs:restriction" mode="facets"/>
    <xsl:call-template name="attributes">
      <xsl:with-param name="owner" select="(., $derivation)"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="xs:simpleType" mode="body">
    <xsl:apply-templates select="xs:restriction" mode="facets"/>
    <xsl:apply-templates select="(xs:restriction | xs:list | xs:union)/xs:simpleType" mode="anonymous"/>
  </xsl:template>

  <xsl:template match="xs:attributeGroup" mode="body">
    <xsl:call-template name="attributes"><xsl:with-param name="owner" select="."/></xsl:call-template>
  </xsl:template>

  <xsl:template match="xs:group" mode="body">
    <h4>Content model</h4>
    <div class="model"><ul><xsl:apply-templates select="xs:sequence | xs:choice | xs:all" mode="model"/></ul></div>
  </xsl:template>

  <xsl:template match="*" mode="body"/>

  <xsl:template match="xs:restriction" mode="facets">
    <xsl:variable name="facets" select="* except (xs:annotation, xs:simpleType, xs:enumeration,
                                        xs:attribute, xs:attributeGroup, xs:anyAttribute)"/>
    <xsl:if test="exists($facets)">
      <h4>Facets</h4>
      <table class="facets">
        <tr><th>Facet</th><th>Value</th><th>Documentation</th></tr>
        <xsl:for-each select="$facets">
          <tr>
            <td><xsl:value-of select="local-name()"/><xsl:if test="@fixed = ('true', '1')">
              <span class="note"> (fixed)</span></xsl:if></td>
            <td><code><xsl:value-of select="@value"/></code></td>
            <td><xsl:value-of select="normalize-space(string-join(xs:annotation/xs:documentation, ' '))"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
    <xsl:if test="xs:enumeration">
      <h4>Enumeration</h4>
      <table class="enumeration">
        <tr><th>Value</th><th>Documentation</th></tr>
        <xsl:for-each select="xs:enumeration">
          <tr>
            <td><code><xsl:value-of select="@value"/></code></td>
            <td><xsl:value-of select="normalize-space(string-join(xs:annotation/xs:documentation, ' '))"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- Attributes of a complex type (with those of its derivation) or attribute group. -->
  <xsl:template name="attributes">
    <xsl:param name="owner" as="element()*"/>
    <xsl:variable name="items" select="$owner/(xs:attribute | xs:attributeGroup | xs:anyAttribute)"/>
    <xsl:if test="exists($items)">
      <h4>Attributes</h4>
      <table class="attributes">
        <tr><th>Name</th><th>Type</th><th>Use</th><th>Default or fixed</th><th>Documentation</th></tr>
        <xsl:for-each select="$items">
          <tr>
            <xsl:choose>
              <xsl:when test="self::xs:attributeGroup">
                <td colspan="5">Attribute group <xsl:call-template name="reference">
                  <xsl:with-param name="name" select="@ref"/><xsl:with-param name="kind" select="'attributeGroup'"/>
                  <xsl:with-param name="context" select="."/></xsl:call-template></td>
              </xsl:when>
              <xsl:when test="self::xs:anyAttribute">
                <td colspan="5">Any attribute from <code><xsl:value-of select="(@namespace, '##any')[1]"/></code>
                  <span class="note"> (<xsl:value-of select="(@processContents, 'strict')[1]"/>)</span></td>
              </xsl:when>
              <xsl:otherwise>
                <td>
                  <xsl:choose>
                    <xsl:when test="@ref">
                      <xsl:call-template name="reference">
                        <xsl:with-param name="name" select="@ref"/><xsl:with-param name="kind" select="'attribute'"/>
                        <xsl:with-param name="context" select="."/></xsl:call-template>
                    </xsl:when>
                    <xsl:otherwise><code><xsl:value-of select="@name"/></code></xsl:otherwise>
                  </xsl:choose>
                </td>
                <td>
                  <xsl:choose>
                    <xsl:when test="@type">
                      <xsl:call-template name="reference">
                        <xsl:with-param name="name" select="@type"/><xsl:with-param name="kind" select="'type'"/>
                        <xsl:with-param name="context" select="."/></xsl:call-template>
                    </xsl:when>
                    <xsl:when test="xs:simpleType">
                      <xsl:apply-templates select="xs:simpleType" mode="inline"/>
                    </xsl:when>
                    <xsl:when test="@ref"/>
                    <xsl:otherwise><code class="builtin">xs:anySimpleType</code></xsl:otherwise>
                  </xsl:choose>
                </td>
                <td><xsl:value-of select="(@use, 'optional')[1]"/></td>
                <td>
                  <xsl:if test="@default">default <code><xsl:value-of select="@default"/></code></xsl:if>
                  <xsl:if test="@fixed">fixed <code><xsl:value-of select="@fixed"/></code></xsl:if>
                </td>
                <td><xsl:value-of select="normalize-space(string-join(xs:annotation/xs:documentation, ' '))"/></td>
              </xsl:otherwise>
            </xsl:choose>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <!-- An anonymous simple type inside a table cell: its base and enumeration values. -->
  <xsl:template match="xs:simpleType" mode="inline">
    <xsl:for-each select="xs:restriction[@base]">
      <xsl:call-template name="reference">
        <xsl:with-param name="name" select="@base"/><xsl:with-param name="kind" select="'type'"/>
        <xsl:with-param name="context" select="."/></xsl:call-template>
      <xsl:for-each select="* except (xs:annotation, xs:enumeration, xs:simpleType)">
        <br/><span class="note"><xsl:value-of select="local-name()"/> </span><code><xsl:value-of select="@value"/></code>
      </xsl:for-each>
      <xsl:if test="xs:enumeration">
        <br/><span class="note">one of </span>
        <xsl:for-each select="xs:enumeration">
          <code><xsl:value-of select="@value"/></code><xsl:if test="position() != last()">, </xsl:if>
        </xsl:for-each>
      </xsl:if>
    </xsl:for-each>
    <xsl:for-each select="xs:list | xs:union">
      <span class="note"><xsl:value-of select="local-name()"/> type</span>
    </xsl:for-each>
  </xsl:template>

  <!-- Content models as nested lists. -->
  <xsl:function name="qd:occurs" as="xs:string">
    <xsl:param name="particle" as="element()"/>
    <xsl:variable name="min" select="string(($particle/@minOccurs, '1')[1])"/>
    <xsl:variable name="max" select="string(($particle/@maxOccurs, '1')[1])"/>
    <xsl:sequence select="if ($min = '1' and $max = '1') then '' else
                          concat('[', $min, '..', if ($max = 'unbounded') then '*' else $max, ']')"/>
  </xsl:function>

  <xsl:template match="xs:sequence | xs:choice | xs:all" mode="model">
    <li>
      <span class="compositor">
        <xsl:value-of select="if (self::xs:sequence) then 'Sequence of' else if (self::xs:choice) then 'One of'
                              else 'All of, in any order'"/>
      </span>
      <xsl:text> </xsl:text><span class="occurs"><xsl:value-of select="qd:occurs(.)"/></span>
      <ul><xsl:apply-templates select="xs:element | xs:group | xs:choice | xs:sequence | xs:any" mode="model"/></ul>
    </li>
  </xsl:template>

  <xsl:template match="xs:element[@ref]" mode="model">
    <li>
      <xsl:call-template name="reference">
        <xsl:with-param name="name" select="@ref"/><xsl:with-param name="kind" select="'element'"/>
        <xsl:with-param name="context" select="."/></xsl:call-template>
      <xsl:text> </xsl:text><span class="occurs"><xsl:value-of select="qd:occurs(.)"/></span>
    </li>
  </xsl:template>

  <xsl:template match="xs:element[@name]" mode="model">
    <li>
      <code><xsl:value-of select="@name"/></code>
      <xsl:text> </xsl:text><span class="occurs"><xsl:value-of select="qd:occurs(.)"/></span>
      <xsl:choose>
        <xsl:when test="@type">
          <span class="note"> of type </span>
          <xsl:call-template name="reference">
            <xsl:with-param name="name" select="@type"/><xsl:with-param name="kind" select="'type'"/>
            <xsl:with-param name="context" select="."/></xsl:call-template>
        </xsl:when>
        <xsl:when test="xs:simpleType">
          <span class="note"> of type </span><xsl:apply-templates select="xs:simpleType" mode="inline"/>
        </xsl:when>
      </xsl:choose>
      <xsl:if test="xs:annotation/xs:documentation[normalize-space(.)]">
        <span class="note"> — <xsl:value-of select="normalize-space(string-join(xs:annotation/xs:documentation, ' '))"/></span>
      </xsl:if>
      <xsl:for-each select="xs:complexType">
        <xsl:variable name="derivation" select="xs:complexContent/* | xs:simpleContent/*"/>
        <xsl:for-each select="$derivation[@base]">
          <span class="note"> <xsl:value-of select="if (self::xs:extension) then ' extends ' else ' restricts '"/></span>
          <xsl:call-template name="reference">
            <xsl:with-param name="name" select="@base"/><xsl:with-param name="kind" select="'type'"/>
            <xsl:with-param name="context" select="."/></xsl:call-template>
        </xsl:for-each>
        <ul>
          <xsl:apply-templates select="(., $derivation)/(xs:sequence | xs:choice | xs:all | xs:group)" mode="model"/>
          <xsl:for-each select="(., $derivation)/(xs:attribute | xs:attributeGroup)">
            <li><span class="note">attribute </span>
              <xsl:choose>
                <xsl:when test="@name"><code>@<xsl:value-of select="@name"/></code></xsl:when>
                <xsl:otherwise>
                  <xsl:call-template name="reference">
                    <xsl:with-param name="name" select="@ref"/>
                    <xsl:with-param name="kind" select="if (self::xs:attribute) then 'attribute' else 'attributeGroup'"/>
                    <xsl:with-param name="context" select="."/></xsl:call-template>
                </xsl:otherwise>
              </xsl:choose>
              <xsl:if test="@type">
                <span class="note"> of type </span>
                <xsl:call-template name="reference">
                  <xsl:with-param name="name" select="@type"/><xsl:with-param name="kind" select="'type'"/>
                  <xsl:with-param name="context" select="."/></xsl:call-template>
              </xsl:if>
              <xsl:if test="@use = 'required'"><span class="note"> (required)</span></xsl:if>
            </li>
          </xsl:for-each>
        </ul>
      </xsl:for-each>
    </li>
  </xsl:template>

  <xsl:template match="xs:group[@ref]" mode="model">
    <li>
      <span class="note">group </span>
      <xsl:call-template name="reference">
        <xsl:with-param name="name" select="@ref"/><xsl:with-param name="kind" select="'group'"/>
        <xsl:with-param name="context" select="."/></xsl:call-template>
      <xsl:text> </xsl:text><span class="occurs"><xsl:value-of select="qd:occurs(.)"/></span>
    </li>
  </xsl:template>

  <xsl:template match="xs:any" mode="model">
    <li>
      <span class="compositor">Any element</span>
      <span class="note"> from <code><xsl:value-of select="(@namespace, '##any')[1]"/></code>
        (<xsl:value-of select="(@processContents, 'strict')[1]"/>)</span>
      <xsl:text> </xsl:text><span class="occurs"><xsl:value-of select="qd:occurs(.)"/></span>
    </li>
  </xsl:template>

</xsl:stylesheet>
