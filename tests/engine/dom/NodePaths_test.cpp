/*
 * Google Test cases for the tagged-document parser and the node-path helpers built on the Xerces
 * DOM. ParseTaggedDocument turns text into a DOM and, when given a map, records for each node its
 * start and end offsets, lines and columns. FindNodeAtPosition uses that map to pick the node
 * under a caret, and GetNodeXPath and FindNodeByXPath turn nodes into indexed paths and back.
 * LoadDOMDocument is tested on files, including entity expansion through an external DTD. The
 * tests clear each position map before its document is released.
 */
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dom/NodePaths.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using namespace xercesc;

namespace {

// Members are destroyed in reverse order, which would release doc before map. The destructor
// therefore clears the map first and then resets the document itself.
struct Parsed {
    LNodePositionMap map;
    std::unique_ptr<LXercesValidateResults> results;
    LDOMDocumentPtr doc;
    ~Parsed() {
        ClearNodePositionMap(map);
        doc.reset();
    }
};

// ASSERT in a void helper only returns from the helper, so a caller goes on after a failed parse.
// keepRefs is passed through; the other flags stay fixed for every test here.
void Parse(Parsed& p, std::u16string_view text, bool keepRefs = false) {
    p.doc = ParseTaggedDocument(text, p.results, &p.map, true, keepRefs, false);
    ASSERT_TRUE(p.doc);
    ASSERT_TRUE(p.results->m_done);
    ASSERT_EQ(p.results->GetCount(), 0u);
}

// Passes an empty attribute name, so the path ends at the node. nsForm asks for the
// namespace-qualified form checked in BuildsPathsAndFindsThemBack.
std::u16string PathOf(const DOMDocument* doc, const DOMNode* node, bool nsForm = false) {
    std::u16string attr, path;
    EXPECT_TRUE(GetNodeXPath(doc, node, attr, path, nsForm));
    return path;
}

// Returns the i-th element of that tag name in document order. getElementsByTagName yields
// elements only, which is why the cast holds.
DOMElement* Nth(DOMDocument* doc, const char16_t* name, XMLSize_t i) {
    return static_cast<DOMElement*>(doc->getElementsByTagName(name)->item(i));
}

} // namespace

// Empty input gives no document and leaves results unset, so a caller cannot count on a results
// object existing.
TEST(TaggedDocument, EmptyTextGivesNothing) {
    std::unique_ptr<LXercesValidateResults> results;
    EXPECT_FALSE(ParseTaggedDocument(u"", results, nullptr, true, false, false));
    EXPECT_FALSE(results);
}

TEST(TaggedDocument, MalformedTextGivesRecordsWithPositions) {
    std::unique_ptr<LXercesValidateResults> results;
    LNodePositionMap map;
    auto doc = ParseTaggedDocument(u"<a>\n<b></a>", results, &map, true, false, false);
    ClearNodePositionMap(map);
    ASSERT_TRUE(results);
    ASSERT_GE(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_type, kResultError);
    EXPECT_EQ(results->GetResult(0)->m_line, 2u);
}

TEST(TaggedDocument, KeepsEntityReferencesLiterally) {
    Parsed p;
    // With keepRefs true, both predefined and undeclared references stay as written, in text and
    // in attribute values, rather than being expanded or refused.
    Parse(p, u"<r a=\"x &amp; &undeclared; y\">1 &lt; 2 &nbsp; z</r>", true);
    DOMElement* r = p.doc->getDocumentElement();
    EXPECT_EQ(std::u16string(r->getTextContent()), u"1 &lt; 2 &nbsp; z");
    EXPECT_EQ(std::u16string(r->getAttribute(u"a")), u"x &amp; &undeclared; y");
}

TEST(TaggedDocument, PositionsCountUtf16CodeUnits) {
    // U+1D11E takes two code units; the root's start tag ends after 4 + 2 + 3 units.
    const std::u16string text = u"<r>\U0001D11E<e/><f>x</f></r>";
    Parsed p;
    Parse(p, text);
    const auto& e = *p.map.at(Nth(p.doc.get(), u"e", 0));
    // Offsets mark content, not tags. For the empty e, both start and end sit just after <e/>,
    // which is where <f> begins.
    EXPECT_EQ(e.m_startOffset, static_cast<std::int64_t>(text.find(u"<f>")));
    EXPECT_EQ(e.m_startOffset, e.m_endOffset);
    const auto& f = *p.map.at(Nth(p.doc.get(), u"f", 0));
    // f's range runs from just after <f> to just after </f>, which is where </r> starts.
    EXPECT_EQ(f.m_startOffset, static_cast<std::int64_t>(text.find(u"x</f>")));
    EXPECT_EQ(f.m_endOffset, static_cast<std::int64_t>(text.find(u"</r>")));
    EXPECT_EQ(f.m_startLine, 1);
    // Columns are 1-based and count UTF-16 units. x sits at offset 12 (3 for <r>, 2 for the
    // surrogate pair, 4 for <e/>, 3 for <f>), so its column is 13.
    EXPECT_EQ(f.m_startColumn, static_cast<std::int32_t>(text.find(u"x</f>")) + 1);
}

TEST(FindNodeAtPosition, CaretSelectsInnermostElement) {
    const std::u16string text = u"<root>\n  <a>t</a>\n  <b id=\"1\"><c/></b>\n</root>";
    Parsed p;
    Parse(p, text);
    const DOMNode* root = p.doc->getDocumentElement();
    const DOMNode* b = Nth(p.doc.get(), u"b", 0);
    const DOMNode* c = Nth(p.doc.get(), u"c", 0);
    struct Case {
        std::u16string_view anchor;
        std::int64_t delta;
        const DOMNode* expected;
    } cases[] = {
        {u"<b id", 3, b},                            // inside the start tag of the second child
        {u"<b id", 0, b},                            // on its '<'
        {u"<b id", -1, root},                        // whitespace before it: the parent
        {u"<c/>", 1, c},                             // inside an empty element
        {u"</b>", 0, c},                             // right after the empty element: it does not end before
        {u"</b>", 1, b},                             // inside the end tag
        {u"</root>", 0, root}, {u"<root>", 0, root}, // on the root's '<'
        {u"</root>", 7, root},                       // the end of the text
    };
    // Each offset is the anchor's position plus delta. A start tag belongs to its element from its
    // '<' onward, and whitespace between children belongs to the parent.
    for (const auto& tc : cases) {
        const auto offset = static_cast<std::int64_t>(text.find(tc.anchor)) + tc.delta;
        EXPECT_EQ(FindNodeAtPosition(p.doc.get(), text, offset, 0, 0, &p.map), tc.expected)
            << qv::U8(tc.anchor) << " " << tc.delta;
    }
    // By line and column alone the start tag is not searched: only what follows it.
    EXPECT_EQ(FindNodeAtPosition(p.doc.get(), text, -1, 3, 14, &p.map), b);
    EXPECT_EQ(FindNodeAtPosition(p.doc.get(), text, -1, 3, 5, &p.map), root);
    const std::u16string withDecl = u"<?xml version=\"1.0\"?>\n<r/>";
    Parsed q;
    Parse(q, withDecl);
    // Offset 3 falls inside the XML declaration, which belongs to no element, so the document node
    // itself is returned.
    EXPECT_EQ(FindNodeAtPosition(q.doc.get(), withDecl, 3, 0, 0, &q.map), q.doc.get());
    // Without a position map, nothing is found.
    EXPECT_EQ(FindNodeAtPosition(p.doc.get(), text, 0, 0, 0, nullptr), nullptr);
}

TEST(NodeXPath, BuildsPathsAndFindsThemBack) {
    Parsed p;
    Parse(p, u"<root xmlns:p=\"urn:p\"><a><b/><b k=\"v\" p:q=\"w\"/><p:b/><!--c-->t</a>"
             u"<d xmlns=\"urn:d\"><e/></d></root>");
    DOMDocument* doc = p.doc.get();
    DOMElement* root = doc->getDocumentElement();
    DOMElement* b2 = Nth(doc, u"b", 1);
    // Every element step carries a 1-based index among its same-named siblings, the root included.
    EXPECT_EQ(PathOf(doc, root), u"root[1]");
    EXPECT_EQ(PathOf(doc, b2), u"root[1]/a[1]/b[2]");
    EXPECT_EQ(PathOf(doc, doc->getElementsByTagName(u"p:b")->item(0)), u"root[1]/a[1]/p:b[1]");
    EXPECT_EQ(PathOf(doc, b2->getAttributeNode(u"k")), u"root[1]/a[1]/b[2]/@k");
    EXPECT_EQ(PathOf(doc, b2->getAttributeNodeNS(u"urn:p", u"q")), u"root[1]/a[1]/b[2]/@p:q");
    DOMNode* a = Nth(doc, u"a", 0);
    // Text and comment steps carry no index.
    EXPECT_EQ(PathOf(doc, a->getLastChild()), u"root[1]/a[1]/text()");
    EXPECT_EQ(PathOf(doc, a->getLastChild()->getPreviousSibling()), u"root[1]/a[1]/comment()");
    DOMNode* e = doc->getElementsByTagNameNS(u"urn:d", u"e")->item(0);
    EXPECT_EQ(PathOf(doc, e), u"root[1]/d[1]/e[1]");
    // In namespace form, elements in a default namespace get local-name and namespace-uri
    // predicates, each followed by its index.
    EXPECT_EQ(PathOf(doc, e, true), u"root[1]/*[local-name() = 'd' and namespace-uri() = 'urn:d'][1]/"
                                    u"*[local-name() = 'e' and namespace-uri() = 'urn:d'][1]");
    // A non-empty attr is appended as an @ step, even though b2 has no id attribute.
    std::u16string attr = u"id", path;
    ASSERT_TRUE(GetNodeXPath(doc, b2, attr, path, false));
    EXPECT_EQ(path, u"root[1]/a[1]/b[2]/@id");
    EXPECT_FALSE(GetNodeXPath(nullptr, b2, attr, path, false));

    // Every element and attribute path leads back to its node.
    DOMNodeList* all = doc->getElementsByTagName(u"*");
    // Every element, and each attribute on it, must be found again from its own path, including
    // the prefixed p:q.
    for (XMLSize_t i = 0; i < all->getLength(); ++i) {
        DOMNode* n = all->item(i);
        EXPECT_EQ(FindNodeByXPath(doc, PathOf(doc, n).c_str()), n) << qv::U8(PathOf(doc, n));
        DOMNamedNodeMap* attrs = n->getAttributes();
        for (XMLSize_t j = 0; j < attrs->getLength(); ++j)
            EXPECT_EQ(FindNodeByXPath(doc, PathOf(doc, attrs->item(j)).c_str()), attrs->item(j));
    }
    // A leading slash, a doubled slash and a step without an index still lead to b2.
    EXPECT_EQ(FindNodeByXPath(doc, u"/root[1]//a/b[2]"), b2);
    EXPECT_EQ(FindNodeByXPath(doc, u"root[1]/a[1]/b[0]"), a); // index 0: the node reached so far
    EXPECT_EQ(FindNodeByXPath(doc, u"root[1]/a[1]/b[]"), a);
    // An index past the last same-named sibling finds nothing, and so does a text() step.
    EXPECT_EQ(FindNodeByXPath(doc, u"root[1]/a[1]/b[3]"), nullptr);
    EXPECT_EQ(FindNodeByXPath(doc, u"root[1]/a[1]/text()"), nullptr);
    EXPECT_EQ(FindNodeByXPath(nullptr, u"root"), nullptr);
    EXPECT_EQ(FindNodeByXPath(doc, nullptr), nullptr);
}

// After a successful load the error text stays empty. A malformed file yields the parser's message
// with its line and column.
TEST(LoadDOMDocument, ReadsFilesAndReportsFailures) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "ok.xml", "<r><x/></r>");
    qv::test::WriteFileBytes(dir / "bad.xml", "<r><x></r>");
    std::u16string error;
    auto doc = LoadDOMDocument(qv::test::U16Path(dir / "ok.xml"), error);
    ASSERT_TRUE(doc);
    EXPECT_TRUE(error.empty());
    const std::u16string bad = qv::test::U16Path(dir / "bad.xml");
    EXPECT_FALSE(LoadDOMDocument(bad, error));
    // The parser's own words, where it stopped.
    EXPECT_EQ(error, u"Error during parsing: " + bad + u"\n1:9: expected end of tag 'x'\n");
    // An empty path fails too; its error text is not checked here.
    EXPECT_FALSE(LoadDOMDocument(u"", error));
}

// The signing and verifying tasks read a file with its external DTD: a declared entity is its
// replacement text, a reference no read declaration names fails the file with the reason.
TEST(LoadDOMDocument, ReadsTheEntitiesOfTheExternalDTD) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "article.dtd",
                             "<!ELEMENT article (#PCDATA)><!ENTITY product \"Widget Pro\">");
    qv::test::WriteFileBytes(dir / "ok.xml",
                             "<!DOCTYPE article SYSTEM \"article.dtd\"><article>With &product;</article>");
    std::u16string error;
    auto doc = LoadDOMDocument(qv::test::U16Path(dir / "ok.xml"), error);
    ASSERT_TRUE(doc) << qv::U8(error);
    EXPECT_EQ(std::u16string(doc->getDocumentElement()->getTextContent()), u"With Widget Pro");

    // Each refused file must name the unresolved entity in quotes. A DTD that cannot be read adds
    // its own reason, naming the full path.
    const struct {
        const char* text;
        std::vector<std::string> said;
    } refused[] = {
        {"<!DOCTYPE article SYSTEM \"article.dtd\"><article>&other;</article>", {"'other'"}},
        {"<!DOCTYPE r SYSTEM \"missing.dtd\"><r>Hello &p; and &amp;</r>",
         {"'p'", "The DTD \"" + (dir / "missing.dtd").string() + "\" could not be read"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        qv::test::WriteFileBytes(dir / "bad.xml", c.text);
        error.clear();
        EXPECT_FALSE(LoadDOMDocument(qv::test::U16Path(dir / "bad.xml"), error));
        for (const std::string& part : c.said)
            EXPECT_NE(qv::U8(error).find(part), std::string::npos) << qv::U8(error);
    }
}
