/*
 * Tests for ScanXMLInfo and LXMLInfoScanner, which read an XML document from a text source or from
 * a file path and record its facts in an LXMLInfo: declaration, DOCTYPE, root schema-instance
 * attributes, namespaces, signature namespace kind and a chosen processing instruction. ScanText
 * gives the scanner an LStringInputSource. The file-based calls pass a null source and a real path
 * to a file the test has written. Most cases run both a full scan and a root-only scan. The
 * root-only scan must agree on the root's facts, and it succeeds on documents broken only after
 * the root's start tag.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using qv::U16;
using qv::U8;

namespace {

// Target of the processing instruction every scan looks for; a PI with this target sets
// m_hasSchematronPI and m_schematronPIData.
constexpr const char16_t* kPITarget = u"quorvin_schematron";

// The document text comes from the source; the path is only the name given with it, and the file
// tests below expect the same result from a real file.
bool ScanText(const std::string& xml, LXMLInfo& info, bool rootOnly) {
    LStringInputSource source(U16(xml));
    return ScanXMLInfo(&source, u"/virtual/doc.xml", info, kPITarget, rootOnly);
}

// Joins with "|" so one comparison checks order as well as content: {"xs","sch","ds"} gives
// "xs|sch|ds", one item gives no separator, and an empty list gives "".
std::string Join(const LXMLInfo::TextList& list) {
    std::string out;
    for (const auto& s : list) {
        if (!out.empty())
            out += "|";
        out += U8(s);
    }
    return out;
}

} // namespace

// Each document is scanned in full and root-only; both must agree on the root's facts.
TEST(XMLInfoScan, RootFactsTable) {
    // A check runs on the LXMLInfo of each scan mode, so every expectation must hold for the
    // root-only scan too.
    struct Case {
        const char* name;
        std::string xml;
        std::function<void(const LXMLInfo&)> check;
    } cases[] = {
        {"xs on root declares a schema",
         R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t"><xs:element name="a"/></xs:schema>)",
         [](const LXMLInfo& i) {
             EXPECT_TRUE(i.m_declaresXMLSchema);
             EXPECT_EQ(i.m_targetNamespace, u"urn:t");
             EXPECT_FALSE(i.m_usesSchemaInstanceNamespace);
             // -1 stands for no schema-instance attribute on the root.
             EXPECT_EQ(i.m_schemaInstanceAttributeIndex, -1);
         }},
        {"xsi prefixed: foreign schemaLocation dropped",
         R"(<r xmlns:o="urn:o" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="urn:a a.xsd" o:schemaLocation="urn:b b.xsd" xsi:noNamespaceSchemaLocation="n.xsd"/>)",
         [](const LXMLInfo& i) {
             EXPECT_TRUE(i.m_usesSchemaInstanceNamespace);
             // 1 is the position of xmlns:xsi, second of the root's attributes after xmlns:o,
             // counting from 0.
             EXPECT_EQ(i.m_schemaInstanceAttributeIndex, 1);
             EXPECT_EQ(i.m_schemaInstancePrefix, u"xsi");
             EXPECT_EQ(i.m_schemaInstanceNamespace, u"http://www.w3.org/2001/XMLSchema-instance");
             // o:schemaLocation is in a foreign namespace, so only the xsi-prefixed name is
             // listed.
             EXPECT_EQ(Join(i.m_schemaLocationNames), "xsi:schemaLocation");
             EXPECT_EQ(Join(i.m_schemaLocationValues), "urn:a a.xsd");
             EXPECT_EQ(Join(i.m_noNamespaceSchemaLocationNames), "xsi:noNamespaceSchemaLocation");
             EXPECT_EQ(Join(i.m_noNamespaceSchemaLocationValues), "n.xsd");
             EXPECT_TRUE(i.HasSchemaReference());
         }},
        {"xsi as default namespace keeps all",
         R"(<r xmlns="http://www.w3.org/2001/XMLSchema-instance" xmlns:o="urn:o" schemaLocation="urn:a a.xsd" o:schemaLocation="urn:b b.xsd"/>)",
         [](const LXMLInfo& i) {
             EXPECT_TRUE(i.m_usesSchemaInstanceNamespace);
             // With the schema-instance namespace as the default, the prefix is empty and both
             // schemaLocation names are kept, in attribute order.
             EXPECT_EQ(i.m_schemaInstancePrefix, u"");
             EXPECT_EQ(Join(i.m_schemaLocationNames), "schemaLocation|o:schemaLocation");
         }},
        {"prefix filter compares prefix and colon",
         R"(<r xmlns:x="http://www.w3.org/2001/XMLSchema-instance" xmlns:xy="urn:o" x:schemaLocation="urn:a a.xsd" xy:schemaLocation="urn:b b.xsd"/>)",
         [](const LXMLInfo& i) {
             EXPECT_EQ(i.m_schemaInstancePrefix, u"x");
             // "xy" begins with "x", yet xy:schemaLocation is not kept, because the match is on
             // "x" followed by a colon.
             EXPECT_EQ(Join(i.m_schemaLocationNames), "x:schemaLocation");
         }},
        {"older schema-instance namespace, any case",
         R"(<r xmlns:xsi="http://www.w3.org/2000/10/xmlschema-INSTANCE" xsi:noNamespaceSchemaLocation="n.xsd"/>)",
         [](const LXMLInfo& i) {
             // The 2000/10 namespace is recognised even with its last part in upper case.
             EXPECT_TRUE(i.m_usesSchemaInstanceNamespace);
             EXPECT_EQ(Join(i.m_noNamespaceSchemaLocationValues), "n.xsd");
         }},
        {"no root schema-instance declaration: locations not kept",
         R"(<r xmlns:xsi="urn:not-xsi" xsi:schemaLocation="urn:a a.xsd"/>)",
         [](const LXMLInfo& i) {
             // The xsi prefix bound to another URI counts for nothing, so no locations are kept
             // and there is no schema reference.
             EXPECT_FALSE(i.m_usesSchemaInstanceNamespace);
             EXPECT_TRUE(i.m_schemaLocationNames.empty());
             EXPECT_FALSE(i.HasSchemaReference());
         }},
        {"DOCTYPE is a schema reference; external subset not fetched",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?><!DOCTYPE p:book PUBLIC "-//T//DTD Book//EN" "/nonexistent/book.dtd"><p:book xmlns:p="urn:p"/>)",
         [](const LXMLInfo& i) {
             // The system id names a file that does not exist, yet the scan succeeds, so the
             // external subset is not read.
             EXPECT_TRUE(i.m_hasDOCTYPE);
             EXPECT_EQ(i.m_doctypePrefix, u"p");
             EXPECT_EQ(i.m_doctypeName, u"book");
             EXPECT_EQ(i.m_publicId, u"-//T//DTD Book//EN");
             EXPECT_EQ(i.m_systemId, u"/nonexistent/book.dtd");
             EXPECT_TRUE(i.HasSchemaReference());
             EXPECT_TRUE(i.m_hasXMLDeclaration);
             EXPECT_EQ(i.m_version, u"1.0");
             EXPECT_EQ(i.m_encoding, u"UTF-8");
             EXPECT_EQ(i.m_standalone, u"no");
         }},
        {"no declaration, no DOCTYPE", R"(<r/>)",
         [](const LXMLInfo& i) {
             EXPECT_FALSE(i.m_hasXMLDeclaration);
             EXPECT_FALSE(i.m_hasDOCTYPE);
             EXPECT_TRUE(i.m_version.empty() && i.m_encoding.empty() && i.m_standalone.empty());
             // 2 is the kind when no signature namespace is met; Reset restores the same value.
             EXPECT_EQ(i.m_signatureKind, 2);
         }},
        {"RelaxNG and XSLT roots",
         R"(<grammar xmlns="http://relaxng.org/ns/structure/1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"/>)",
         [](const LXMLInfo& i) {
             EXPECT_TRUE(i.IsRelaxNGSchema());
             EXPECT_TRUE(i.m_declaresXSLT);
             EXPECT_FALSE(i.m_declaresXMLSchema);
         }},
        {"signature namespace 2000/09", R"(<r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"/>)",
         [](const LXMLInfo& i) {
             EXPECT_TRUE(i.m_usesSignatureNamespace);
             // 0 for the 2000/09 namespace.
             EXPECT_EQ(i.m_signatureKind, 0);
         }},
        {"signature 1.1 met first decides",
         R"(<r xmlns:d11="http://www.w3.org/2009/xmldsig11#" xmlns:ds="http://www.w3.org/2000/09/xmldsig#"/>)",
         [](const LXMLInfo& i) {
             EXPECT_TRUE(i.m_usesSignatureNamespace);
             // The 2009 namespace comes first and gives kind 1; the 2000/09 declaration after it
             // does not change it.
             EXPECT_EQ(i.m_signatureKind, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool rootOnly : {false, true}) {
            LXMLInfo info;
            // ASSERT ends the whole test on a failure, not only this case.
            ASSERT_TRUE(ScanText(c.xml, info, rootOnly)) << "rootOnly " << rootOnly;
            c.check(info);
        }
    }
}

TEST(XMLInfoScan, NamespacesPIsAndSchematronInFullScan) {
    const std::string xml = R"(<?xml version="1.0"?>
<?quorvin_schematron "rules/check.sch"?>
<?xml-stylesheet href="s.xsl" type="text/xsl"?>
<root>
  <item/>
  <item><name/><name xmlns:xs="http://www.w3.org/2001/XMLSchema"/></item>
  <sch:schema xmlns:sch="http://purl.oclc.org/dsdl/schematron"><sch:include href="x.sch"/></sch:schema>
  <other xmlns:ds="http://www.w3.org/2000/09/xmldsig#"/>
  <include/>
</root>)";
    LXMLInfo info;
    ASSERT_TRUE(ScanText(xml, info, false));
    // A schema namespace below the root is listed but does not make the document a schema.
    EXPECT_FALSE(info.m_declaresXMLSchema);
    // Only prefixes declared below the root appear here, in document order.
    EXPECT_EQ(Join(info.m_namespacePrefixes), "xs|sch|ds");
    // Each step has a 1-based index among same-named siblings: name[2] is the second name inside
    // the second item.
    EXPECT_EQ(Join(info.m_declaringElements), "root/item[2]/name[2]|root/sch:schema[1]|root/other[1]");
    EXPECT_TRUE(info.m_usesISOSchematron);
    EXPECT_EQ(info.m_isoSchematronPrefix, u"sch");
    EXPECT_TRUE(info.m_hasSchematronInclude);
    EXPECT_TRUE(info.m_usesSignatureNamespace);
    EXPECT_EQ(info.m_signatureKind, 0);
    // The PI data is stored without its quotes here, while the raw list below keeps them.
    EXPECT_TRUE(info.m_hasSchematronPI);
    EXPECT_EQ(info.m_schematronPIData, u"rules/check.sch");
    // The XML declaration is not counted, so two PIs remain: the Schematron one first, then
    // xml-stylesheet.
    ASSERT_EQ(info.m_processingInstructions.size(), 2u);
    EXPECT_EQ(info.m_processingInstructions[0].first, u"quorvin_schematron");
    EXPECT_EQ(info.m_processingInstructions[0].second, u"\"rules/check.sch\"");
    EXPECT_EQ(info.m_processingInstructions[1].first, u"xml-stylesheet");

    // Root-only stops before anything below the root.
    LXMLInfo rootInfo;
    // The PIs come before the root element, so the root-only scan still finds the Schematron PI.
    ASSERT_TRUE(ScanText(xml, rootInfo, true));
    EXPECT_TRUE(rootInfo.m_namespacePrefixes.empty());
    EXPECT_FALSE(rootInfo.m_usesISOSchematron);
    EXPECT_TRUE(rootInfo.m_hasSchematronPI);
}

// rootOnlyResult can be true where fullResult is false: the first case breaks only after the
// root's start tag, which is all a root-only scan reads.
TEST(XMLInfoScan, FailuresTable) {
    struct Case {
        const char* name;
        std::string xml;
        bool rootOnlyResult;
        bool fullResult;
    } cases[] = {
        {"broken after the root tag", "<root a='1'><child></root>", true, false},
        {"empty", "", false, false},
        {"no element", "<?xml version=\"1.0\"?><!-- nothing --><?pi data?>", false, false},
        {"broken root tag", "<root a='1></root>", false, false},
    };
    qv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "doc.xml";
        // Each case overwrites the same file before both file scans.
        qv::test::WriteFileBytes(path, c.xml);
        LXMLInfo info;
        // The same info is reused with no Reset between calls; only the returned flag is compared.
        EXPECT_EQ(ScanXMLInfo(nullptr, qv::test::U16Path(path), info, kPITarget, true), c.rootOnlyResult);
        EXPECT_EQ(ScanXMLInfo(nullptr, qv::test::U16Path(path), info, kPITarget, false), c.fullResult);
        EXPECT_EQ(ScanText(c.xml, info, true), c.rootOnlyResult);
        EXPECT_EQ(ScanText(c.xml, info, false), c.fullResult);
    }
    LXMLInfo info;
    // A missing file fails in both modes.
    EXPECT_FALSE(ScanXMLInfo(nullptr, qv::test::U16Path(dir / "missing.xml"), info, kPITarget, true));
    EXPECT_FALSE(ScanXMLInfo(nullptr, qv::test::U16Path(dir / "missing.xml"), info, kPITarget, false));
}

namespace {

// What a scan found, as one text: a kept scanner must find what a fresh one finds.
std::string Facts(bool scanned, const LXMLInfo& i) {
    // Puts the scan result and the compared fields into one string, so that a mismatch shows every
    // differing fact in a single message.
    std::string out = scanned ? "scanned" : "failed";
    auto add = [&out](const char* name, const std::string& value) {
        out += std::string(" ") + name + "=" + value;
    };
    add("version", U8(i.m_version));
    add("encoding", U8(i.m_encoding));
    add("standalone", U8(i.m_standalone));
    add("decl", i.m_hasXMLDeclaration ? "1" : "0");
    // "-" when there is no DOCTYPE, so a stale DOCTYPE left from an earlier document would show
    // up.
    add("doctype", i.m_hasDOCTYPE ? U8(i.m_doctypePrefix + u":" + i.m_doctypeName + u"|" + i.m_publicId +
                                       u"|" + i.m_systemId)
                                  : "-");
    add("ns", Join(i.m_namespaceURIs));
    add("prefixes", Join(i.m_namespacePrefixes));
    add("sl", Join(i.m_schemaLocationValues));
    add("nnsl", Join(i.m_noNamespaceSchemaLocationValues));
    add("tns", U8(i.m_targetNamespace));
    add("xsd", i.m_declaresXMLSchema ? "1" : "0");
    add("pis", std::to_string(i.m_processingInstructions.size()));
    add("sch", i.m_hasSchematronPI ? U8(i.m_schematronPIData) : "-");
    return out;
}

} // namespace

// One scanner over a run of unlike documents (declarations, DOCTYPEs, broken and missing files
// between them) finds for each what a scan of its own finds.
TEST(XMLInfoScan, KeptScannerStartsEveryScanAfresh) {
    // The order mixes successes and failures, so a kept scanner that carries state from one
    // document to the next would differ from a fresh one.
    const std::string docs[] = {
        R"(<?xml version="1.0" encoding="ISO-8859-1" standalone="yes"?><!DOCTYPE p:r PUBLIC "-//Q//r" "r.dtd"><p:r xmlns:p="urn:p"/>)",
        R"(<r xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation="n.xsd"><a/></r>)",
        "<root a='1'><child></root>",
        R"(<?xml version="1.1"?><?quorvin_schematron href="s.sch"?><o:order xmlns:o="urn:o" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation="urn:o o.xsd"><x xmlns="urn:x"/></o:order>)",
        "<root a='1></root>",
        "",
        R"(<!DOCTYPE r [<!ENTITY e SYSTEM "/nonexistent/e.xml">]><r>&e;</r>)",
        R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t"/>)",
        "<plain/>",
    };
    qv::test::TempDir dir;
    LXMLInfoScanner kept;
    // A second round scans every document again after all the others have been through the kept
    // scanner.
    for (int round = 0; round < 2; ++round) {
        // One extra step past the last document stands for a missing file; that path is never
        // written.
        for (std::size_t n = 0; n <= std::size(docs); ++n) {
            const bool missing = n == std::size(docs);
            SCOPED_TRACE(missing ? std::string("missing file") : docs[n]);
            const auto path = dir / ("doc" + std::to_string(n) + ".xml");
            if (!missing)
                qv::test::WriteFileBytes(path, docs[n]);
            const std::u16string file = qv::test::U16Path(path);
            for (const bool rootOnly : {true, false}) {
                LXMLInfo fresh, reused;
                const bool freshScanned = ScanXMLInfo(nullptr, file, fresh, kPITarget, rootOnly);
                // A fresh ScanXMLInfo call is the reference for the kept scanner.
                bool reusedScanned = kept.Scan(nullptr, file, reused, kPITarget, rootOnly);
                EXPECT_EQ(Facts(reusedScanned, reused), Facts(freshScanned, fresh));
                // A missing file has no text to scan from a source.
                if (missing)
                    continue;
                LStringInputSource text(U16(docs[n]));
                reusedScanned = kept.Scan(&text, u"/virtual/doc.xml", reused, kPITarget, rootOnly);
                // Facts takes fresh by reference, so it reads fresh after ScanText has filled it,
                // whatever order the arguments are evaluated in.
                EXPECT_EQ(Facts(reusedScanned, reused), Facts(ScanText(docs[n], fresh, rootOnly), fresh));
            }
        }
    }
}

// Both entities point at resources that cannot be read: a loopback port that refuses and a path
// that does not exist.
TEST(XMLInfoScan, ExternalEntitiesAreNeverFetched) {
    // Port 9 on loopback refuses; a fetch attempt would fail the scan or wait.
    const std::string xml =
        R"(<!DOCTYPE r [<!ENTITY e SYSTEM "http://127.0.0.1:9/e.xml"><!ENTITY f SYSTEM "/nonexistent/f.xml">]><r>&e;&f;<after/></r>)";
    LXMLInfo info;
    // The scan still succeeds, although both entity references stand in the root's content ahead
    // of <after/>.
    EXPECT_TRUE(ScanText(xml, info, false));
    EXPECT_TRUE(info.m_hasDOCTYPE);
    EXPECT_EQ(info.m_doctypeName, u"r");
}

// The same source is scanned twice, and the second scan must see the whole text again; a null PI
// target is accepted.
TEST(XMLInfoScan, TextSourceCanBeParsedAgainAfterTheScan) {
    LStringInputSource source(u"<r xmlns:a='urn:a'><a:b/></r>");
    LXMLInfo first, second;
    ASSERT_TRUE(ScanXMLInfo(&source, u"/v/doc.xml", first, nullptr, false));
    ASSERT_TRUE(ScanXMLInfo(&source, u"/v/doc.xml", second, nullptr, false));
    // The second scan found the namespace, so the source was read from its start again.
    EXPECT_EQ(Join(second.m_namespaceURIs), "urn:a");
}

// Matching is by prefix: text after the "#" is still a match, while a missing "#" or an upper-case
// scheme is not.
TEST(XMLInfoScan, SignatureNamespaceKind) {
    struct Case {
        const char16_t* text;
        bool result;
        std::int32_t kind;
    } cases[] = {
        {u"http://www.w3.org/2000/09/xmldsig#", true, 0},
        {u"http://www.w3.org/2000/09/xmldsig#sha1", true, 0},
        {u"http://www.w3.org/2009/xmldsig11#", true, 1},
        {u"http://www.w3.org/2009/xmldsig11#dsa-sha256", true, 1},
        {u"http://www.w3.org/2000/09/xmldsig", false, 2},
        {u"HTTP://www.w3.org/2000/09/xmldsig#", false, 2},
        {u"", false, 2},
    };
    for (const Case& c : cases) {
        // kind starts at 2, so the cases that fail show it left at 2.
        std::int32_t kind = 2;
        EXPECT_EQ(GetSignatureNamespaceKind(c.text, kind), c.result) << U8(c.text);
        EXPECT_EQ(kind, c.kind) << U8(c.text);
    }
}

TEST(XMLInfo, ResetAndCopy) {
    LXMLInfo info;
    ASSERT_TRUE(
        ScanText(R"(<?xml version="1.0"?><r xmlns:ds="http://www.w3.org/2000/09/xmldsig#"/>)", info, false));
    // The copy is taken before Reset and must keep the scanned values.
    LXMLInfo copy = info;
    info.Reset();
    // Reset restores the defaults: no declaration, kind 2, index -1 and empty lists.
    EXPECT_FALSE(info.m_hasXMLDeclaration);
    EXPECT_EQ(info.m_signatureKind, 2);
    EXPECT_EQ(info.m_schemaInstanceAttributeIndex, -1);
    EXPECT_TRUE(info.m_namespaceURIs.empty());
    EXPECT_EQ(copy.m_signatureKind, 0);
    EXPECT_EQ(copy.m_version, u"1.0");
}
