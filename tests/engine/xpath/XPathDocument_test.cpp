#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/java/LJavaRuntime.h"
#include "engine/xpath/LXPathDocument.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "engine/xpath/LXPathNodeScan.h"
#include "engine/xpath/LXPathResult.h"
#include "platform/Utf.h"
#include "tests/engine/xpath/VariedDocument.h"
#include "tests/support/XercesTestEnv.h"

using qv::U16;
using qv::U8;
using Kind = LXPathNodeAddress::Kind;

namespace {

// Prolog comment, a default namespace and a prefix, an entity that brings an element, a run of
// text and CDATA, a comment and an instruction among the children.
const char16_t* const kDocument =
    u"<?xml version=\"1.0\"?>\n"
    u"<!DOCTYPE r [<!ENTITY e \"ent<i/>\">]>\n"
    u"<!--top-->\n"
    u"<r xmlns=\"urn:x\" xmlns:p=\"urn:p\"><a p:at=\"1&amp;2\" plain='v\"'><b>x&e;y<![CDATA[z<]]></b>"
    u"<p:b/><!--c1--><?pi d?><b/></a></r>";

LXPathNodeAddress Address(Kind kind, LElementIndexPath path, std::int32_t ordinal = 0,
                          std::u16string uri = {}, std::u16string name = {}) {
    LXPathNodeAddress address;
    address.m_kind = kind;
    address.m_path = std::move(path);
    address.m_ordinal = ordinal;
    address.m_uri = std::move(uri);
    address.m_localName = std::move(name);
    return address;
}

} // namespace

TEST(XPathResultRules, ValuesAreCutAtAThousandCodeUnits) {
    EXPECT_EQ(CutXPathValue(std::u16string(1000, u'x')), std::u16string(1000, u'x'));
    EXPECT_EQ(CutXPathValue(std::u16string(5000, u'x')), std::u16string(1000, u'x') + u"...");
    // A pair across the cut is left out whole rather than split.
    std::u16string pair = std::u16string(999, u'x') + u"\U0001F600" + u"tail";
    EXPECT_EQ(CutXPathValue(pair), std::u16string(999, u'x') + u"...");
}

TEST(XPathResultRules, ErrorTextEndsBeforeTheCode) {
    EXPECT_EQ(XPathErrorText(u"Unexpected token [err:XPST0003]"), u"Unexpected token");
    EXPECT_EQ(XPathErrorText(u"[err:XPST0003] only a code"), u"[err:XPST0003] only a code");
    EXPECT_EQ(XPathErrorText(u"plain"), u"plain");
}

TEST(XPathResultRules, TheListShowsAtMost8001Rows) {
    struct Case {
        std::size_t rows, shown;
        bool tooMany;
    };
    for (const Case& c :
         std::vector<Case>{{0, 0, false}, {8001, 8001, false}, {8002, 8001, true}, {9000, 8001, true}}) {
        bool tooMany = !c.tooMany;
        EXPECT_EQ(XPathRowsShown(c.rows, tooMany), c.shown) << c.rows;
        EXPECT_EQ(tooMany, c.tooMany) << c.rows;
    }
    // One item more than the rows after the context row: the list can tell there were more.
    EXPECT_EQ(static_cast<std::size_t>(kXPathItemCap) + 1, kXPathRowsShown + 2);
    const std::vector<std::pair<LXPathResultKind, const char*>> words = {
        {LXPathResultKind::Node, "Node"},
        {LXPathResultKind::Value, "Value"},
        {LXPathResultKind::Function, "Function"},
        {LXPathResultKind::Error, "Error"},
        {LXPathResultKind::Info, "Info"}};
    const std::vector<int> images = {0, 1, 1, 2, -1};
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(U8(XPathResultKindWord(words[i].first)), words[i].second);
        EXPECT_EQ(XPathResultImage(words[i].first), images[i]) << words[i].second;
    }
}

TEST(LXPathDocument, FindsTheNodesJavaNames) {
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(kDocument, false));
    struct Case {
        LXPathNodeAddress address;
        const char* path; // empty: the node is not there
        const char* value;
    };
    const std::vector<Case> cases = {
        {Address(Kind::Element, {1}), "r[1]", nullptr},
        {Address(Kind::Element, {1, 1, 1}), "r[1]/a[1]/b[1]",
         "<b xmlns=\"urn:x\">xent<i/>y<![CDATA[z<]]></b>"},
        // The entity's element is a child of b, as the data model has it.
        {Address(Kind::Element, {1, 1, 1, 1}), "r[1]/a[1]/b[1]/i[1]", "<i xmlns=\"urn:x\"/>"},
        {Address(Kind::Element, {1, 1, 2}), "r[1]/a[1]/p:b[1]", "<p:b xmlns:p=\"urn:p\"/>"},
        {Address(Kind::Element, {1, 1, 3}), "r[1]/a[1]/b[2]", "<b xmlns=\"urn:x\"/>"},
        {Address(Kind::Attribute, {1, 1}, 0, u"urn:p", u"at"), "r[1]/a[1]/@p:at", "p:at=\"1&amp;2\""},
        {Address(Kind::Attribute, {1, 1}, 0, u"", u"plain"), "r[1]/a[1]/@plain", "plain=\"v&quot;\""},
        // Text and CDATA that touch are one text node.
        {Address(Kind::Text, {1, 1, 1}, 1), "r[1]/a[1]/b[1]/text()", "xent"},
        {Address(Kind::Text, {1, 1, 1}, 2), "r[1]/a[1]/b[1]/text()", "yz&lt;"},
        {Address(Kind::Comment, {}, 1), "comment()", "<!--top-->"},
        {Address(Kind::Comment, {1, 1}, 1), "r[1]/a[1]/comment()", "<!--c1-->"},
        {Address(Kind::ProcessingInstruction, {1, 1}, 1), "r[1]/a[1]/processing-instruction()", "<?pi d?>"},
        {Address(Kind::Element, {1, 5}), "", nullptr},
        {Address(Kind::Element, {2}), "", nullptr},
        {Address(Kind::Text, {1, 1, 1}, 3), "", nullptr},
        {Address(Kind::Attribute, {1, 1}, 0, u"", u"at"), "", nullptr},
    };
    for (int round = 0; round < 2; ++round) {
        // In document order, then backwards: the kept place of each parent must not mislead.
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case& c = cases[round == 0 ? k : cases.size() - 1 - k];
            const xercesc::DOMNode* node = document.FindNode(c.address);
            if (!*c.path) {
                EXPECT_EQ(node, nullptr) << k;
                continue;
            }
            ASSERT_NE(node, nullptr) << c.path;
            EXPECT_EQ(U8(document.NodePath(node, u"", false)), c.path);
            if (c.value) {
                EXPECT_EQ(U8(LXPathEvaluator::NodeValue(node)), c.value) << c.path;
            }
            if (c.address.m_kind == Kind::Element) {
                EXPECT_EQ(LXPathDocument::ElementIndexPath(node), c.address.m_path) << c.path;
            }
        }
    }
    const xercesc::DOMNode* root = document.FindNode(Address(Kind::Document, {}));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNodeType(), xercesc::DOMNode::DOCUMENT_NODE);
    EXPECT_EQ(U8(document.NodePath(document.FindNode(Address(Kind::Element, {1, 1})), u"plain", true)),
              "*[local-name() = 'r' and namespace-uri() = 'urn:x'][1]/"
              "*[local-name() = 'a' and namespace-uri() = 'urn:x'][1]/@plain");
}

TEST(LXPathDocument, LongNodesAreCutAtAThousand) {
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(u"<r><big>" + std::u16string(5000, u'x') + u"</big></r>", false));
    const std::u16string value =
        LXPathEvaluator::NodeValue(document.FindNode(Address(Kind::Element, {1, 1})));
    EXPECT_EQ(value, u"<big>" + std::u16string(995, u'x') + u"...");
    EXPECT_EQ(LXPathEvaluator::NodeValue(document.FindNode(Address(Kind::Text, {1, 1}, 1))),
              std::u16string(1000, u'x') + u"...");
}

// The caret counts UTF-16 code units: characters outside the basic plane take two.
TEST(LXPathDocument, NodeAtACaretAfterNonAsciiText) {
    const std::u16string text =
        u"<r>\u00e9\U0001F600\u4e2d<a t='\U0001F600'>x\U0001F600y</a>\U0001F600z<b/>\u00e9</r>";
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(text, true));
    struct Case {
        std::u16string_view before; // the caret sits at the first occurrence of this text
        std::size_t shift;
        const char* path;
    };
    const std::vector<Case> cases = {
        {u"\u00e9\U0001F600", 0, "r[1]"},
        {u"<a", 1, "r[1]/a[1]"},
        {u"x\U0001F600", 0, "r[1]/a[1]"},
        {u"y</a>", 0, "r[1]/a[1]"},
        // Right after an end tag the caret still belongs to that element.
        {u"\U0001F600z<b/>", 0, "r[1]/a[1]"},
        {u"z<b/>", 0, "r[1]"},
        {u"<b/>", 2, "r[1]/b[1]"},
        {u"\u00e9</r>", 1, "r[1]"},
    };
    for (const Case& c : cases) {
        const std::size_t at = text.find(c.before);
        ASSERT_NE(at, std::u16string::npos);
        const xercesc::DOMNode* node = document.NodeAtOffset(static_cast<std::int64_t>(at + c.shift));
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(U8(document.NodePath(node, u"", false)), c.path) << "offset " << at + c.shift;
        std::int32_t line = 0, column = 0;
        EXPECT_TRUE(document.StartTagPosition(node, line, column));
        EXPECT_EQ(line, 1);
    }
    EXPECT_EQ(document.NodeAtOffset(-1), nullptr);
}

TEST(LXPathDocument, NotWellFormedKeepsTheParserRecords) {
    LXPathDocument document;
    EXPECT_FALSE(document.Parse(u"<a>\n<b></a>", true));
    ASSERT_NE(document.GetParseResults(), nullptr);
    ASSERT_GE(document.GetParseResults()->GetCount(), 1u);
    EXPECT_EQ(document.GetParseResults()->GetResult(0)->m_line, 2u);
    EXPECT_FALSE(document.Parse(u"", false));
    EXPECT_EQ(document.GetParseResults(), nullptr);
}

// The scan without a DOM agrees with the parse, limits included; a stopped parse is not taken
// for a well-formed one.
TEST(LXPathDocument, CheckAgreesWithTheParse) {
    std::u16string nested;
    for (int i = 0; i < 10001; ++i)
        nested += u"<a>";
    for (int i = 0; i < 10001; ++i)
        nested += u"</a>";
    const std::vector<std::pair<std::u16string, bool>> cases = {
        {u"<r><a id=\"1\"/>text</r>", true},
        {u"<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", true},
        {u"<a>\n<b></a>", false},
        {u"<r>&undeclared;</r>", false},
        {u"<r xmlns:p=\"urn:p\"><q:b/></r>", false},
        {u"<r/><r/>", false},
        {nested, false},
    };
    for (const auto& [text, wellFormed] : cases) {
        LXPathDocument document;
        EXPECT_EQ(document.Parse(text, false), wellFormed) << qv::U8(text.substr(0, 40));
        EXPECT_EQ(document.CheckText(), wellFormed) << qv::U8(text.substr(0, 40));
    }
    LXPathDocument document;
    document.SetText(u"<r><a/><b/></r>");
    std::atomic<bool> stop{true};
    EXPECT_FALSE(document.ParseText(false, &stop));
    EXPECT_EQ(document.GetDocument(), nullptr);
    EXPECT_TRUE(document.CheckText());
    stop = false;
    EXPECT_TRUE(document.ParseText(false, &stop));
}

namespace {

bool IsCharacterData(const xercesc::DOMNode* node) {
    return node && (node->getNodeType() == xercesc::DOMNode::TEXT_NODE ||
                    node->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE);
}

std::u16string Str(const XMLCh* s) {
    return s ? std::u16string(s) : std::u16string();
}

// The address of every node of the DOM that Java could name (namespace declarations are no
// attributes of the data model).
void AllAddresses(const xercesc::DOMNode* parent, const LElementIndexPath& path,
                  std::vector<LXPathNodeAddress>& addresses) {
    std::int32_t elements = 0, texts = 0, comments = 0, instructions = 0;
    for (const xercesc::DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        switch (c->getNodeType()) {
        case xercesc::DOMNode::ELEMENT_NODE: {
            LElementIndexPath own = path;
            own.push_back(++elements);
            addresses.push_back(Address(Kind::Element, own));
            const xercesc::DOMNamedNodeMap* attributes = c->getAttributes();
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
                const xercesc::DOMNode* a = attributes->item(i);
                if (Str(a->getNamespaceURI()) != xercesc::XMLUni::fgXMLNSURIName)
                    addresses.push_back(
                        Address(Kind::Attribute, own, 0, Str(a->getNamespaceURI()), Str(a->getLocalName())));
            }
            AllAddresses(c, own, addresses);
            break;
        }
        case xercesc::DOMNode::TEXT_NODE:
        case xercesc::DOMNode::CDATA_SECTION_NODE:
            if (!IsCharacterData(c->getPreviousSibling()))
                addresses.push_back(Address(Kind::Text, path, ++texts));
            break;
        case xercesc::DOMNode::COMMENT_NODE:
            addresses.push_back(Address(Kind::Comment, path, ++comments));
            break;
        case xercesc::DOMNode::PROCESSING_INSTRUCTION_NODE:
            addresses.push_back(Address(Kind::ProcessingInstruction, path, ++instructions));
            break;
        default:
            break;
        }
    }
}

// Asks a scan (cutting by index when one is given) for the nodes and compares each with the
// DOM's: value and location path. Gives how much of the text the scan read.
std::size_t ExpectScanAgrees(LXPathDocument& document, const std::u16string& text,
                             const std::vector<LXPathNodeAddress>& asked, const LXPathElementIndex* index) {
    LXPathNodeScan scan;
    std::vector<std::size_t> slots;
    for (const LXPathNodeAddress& address : asked)
        slots.push_back(scan.Want(address));
    EXPECT_TRUE(scan.Run(text, index));
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const xercesc::DOMNode* node = document.FindNode(asked[i]);
        EXPECT_NE(node, nullptr) << i;
        if (!node)
            continue;
        const std::string path = U8(document.NodePath(node, u"", false));
        SCOPED_TRACE(path);
        EXPECT_NE(scan.Node(slots[i]), nullptr);
        EXPECT_EQ(U8(scan.Path(slots[i])), path);
        EXPECT_EQ(U8(LXPathEvaluator::NodeValue(scan.Node(slots[i]))), U8(LXPathEvaluator::NodeValue(node)));
    }
    return scan.ReadLength();
}

} // namespace

// The scan without a DOM gives every node the value and the location path that the DOM gives
// it, asked for in document order, backwards, or alone; nodes that are not there stay null.
TEST(LXPathNodeScan, AgreesWithTheDOM) {
    const std::u16string text = VariedXPathDocument();
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(text, false));
    std::vector<LXPathNodeAddress> addresses;
    AllAddresses(document.GetDocument(), {}, addresses);
    ASSERT_GT(addresses.size(), 150u);
    const auto expect = [&](const std::vector<LXPathNodeAddress>& asked) {
        ExpectScanAgrees(document, text, asked, nullptr);
    };
    expect(addresses);
    expect(std::vector<LXPathNodeAddress>(addresses.rbegin(), addresses.rend()));
    for (const LXPathNodeAddress& address : addresses)
        expect({address, address});

    // The cut values and the spellings that matter, spelled out once.
    LXPathNodeScan scan;
    const std::size_t big = scan.Want(Address(Kind::Element, {1, 6}));
    const std::size_t qb = scan.Want(Address(Kind::Element, {1, 1, 3}));
    const std::size_t cdataFirst = scan.Want(Address(Kind::Text, {1, 3}, 1));
    const std::size_t flag = scan.Want(Address(Kind::Attribute, {1, 4}, 0, u"", u"flag"));
    const std::size_t missing = scan.Want(Address(Kind::Element, {1, 99}));
    const std::size_t missingText = scan.Want(Address(Kind::Text, {1, 1}, 9));
    const std::size_t missingAttribute = scan.Want(Address(Kind::Attribute, {1, 1}, 0, u"", u"none"));
    ASSERT_TRUE(scan.Run(text));
    EXPECT_EQ(U8(scan.Path(big)), "r[1]/big[1]");
    const std::u16string bigValue = LXPathEvaluator::NodeValue(scan.Node(big));
    EXPECT_EQ(bigValue.size(), 1003u);
    EXPECT_TRUE(
        bigValue.starts_with(u"<big xmlns=\"urn:x\"><item n=\"1\">Gr\u00fc\u00dfe &amp; \U0001F4DA</item>"));
    EXPECT_TRUE(bigValue.ends_with(u"..."));
    EXPECT_EQ(U8(scan.Path(qb)), "r[1]/a[1]/q:b[1]");
    EXPECT_EQ(U8(scan.Path(cdataFirst)), "r[1]/a[2]/");
    EXPECT_EQ(U8(LXPathEvaluator::NodeValue(scan.Node(cdataFirst))), "firstthen");
    EXPECT_EQ(U8(LXPathEvaluator::NodeValue(scan.Node(flag))), "flag=\"on\"");
    for (std::size_t slot : {missing, missingText, missingAttribute}) {
        EXPECT_EQ(scan.Node(slot), nullptr);
        EXPECT_EQ(scan.Path(slot), u"");
    }
    // The scan ends once it has its nodes: the verdict on the rest is CheckText's.
    LXPathNodeScan early;
    const std::size_t first = early.Want(Address(Kind::Element, {1, 1}));
    EXPECT_TRUE(early.Run(u"<r><a>x</a><b></r>"));
    EXPECT_EQ(U8(LXPathEvaluator::NodeValue(early.Node(first))), "<a>x</a>");
    LXPathNodeScan broken;
    broken.Want(Address(Kind::Element, {1, 2}));
    EXPECT_FALSE(broken.Run(u"<r><a>x</a><b></r>"));
}

// With the index of the check, a scan for nodes late in a text reads only the elements that hold
// them and their ancestors' start tags, and gives the same values and location paths as the
// DOM: steps counted among same-named elements of the whole text (default namespaces changing,
// two prefixes for one namespace), texts opening with CDATA, attributes, comments, instructions.
// A text with a document type is read whole (its defaults and entities are only there).
TEST(LXPathNodeScan, CutByTheIndexAgreesWithTheDOM) {
    // Also with CR LF line ends (one character to the parser, two in the text) and a '>' inside
    // an attribute value of a node's ancestor and of the node.
    std::u16string crlf = LateVariedXPathDocument();
    for (std::size_t at = 0; (at = crlf.find(u'\n', at)) != std::u16string::npos; at += 2)
        crlf.insert(at, 1, u'\r');
    crlf.insert(crlf.find(u"<r ") + 3, u"gt=\"a>b\" ");
    crlf.insert(crlf.find(u"<mixed") + 6, u" gt=\"c>d\"");
    for (const std::u16string& text : {LateVariedXPathDocument(), crlf}) {
        LXPathDocument document;
        ASSERT_TRUE(document.Parse(text, false));
        LXPathElementIndex index;
        ASSERT_TRUE(document.CheckText(&index));
        ASSERT_TRUE(index.IsComplete());
        std::vector<LXPathNodeAddress> addresses, late;
        AllAddresses(document.GetDocument(), {}, addresses);
        for (const LXPathNodeAddress& address : addresses)
            if (address.m_path.size() >= 2 && address.m_path[1] > 1)
                late.push_back(address);
        ASSERT_GT(late.size(), 150u);
        for (const LXPathNodeAddress& address : late) {
            SCOPED_TRACE(::testing::PrintToString(address.m_path));
            EXPECT_LT(ExpectScanAgrees(document, text, {address}, &index), text.size() / 2);
        }
        EXPECT_LT(ExpectScanAgrees(document, text, late, &index), text.size() / 2);
        EXPECT_LT(ExpectScanAgrees(document, text, std::vector<LXPathNodeAddress>(late.rbegin(), late.rend()),
                                   &index),
                  text.size() / 2);
        // The whole text when that is no more to read, or nodes outside the root element are asked.
        EXPECT_EQ(ExpectScanAgrees(document, text, addresses, &index), text.size());
    }

    const std::u16string typed = VariedXPathDocument();
    LXPathDocument typedDocument;
    ASSERT_TRUE(typedDocument.Parse(typed, false));
    LXPathElementIndex typedIndex;
    ASSERT_TRUE(typedDocument.CheckText(&typedIndex));
    EXPECT_EQ(ExpectScanAgrees(typedDocument, typed, {Address(Kind::Attribute, {1, 5}, 0, u"", u"flag")},
                               &typedIndex),
              typed.size());
}

// Without a VM every way in gives the one Error row, whatever the text, and nothing else fails.
TEST(LXPathEvaluator, WithoutJavaOneErrorRow) {
    int asked = 0;
    LXPathEvaluator evaluator([&asked]() -> LJavaRuntime* {
        ++asked;
        return nullptr;
    });
    const std::vector<std::string> expected = {
        "Error||XPath evaluation needs the Java runtime (see Tools | Options)."};
    LXPathContext caret;
    caret.m_caretOffset = 4;
    for (const LXPathContext& context : {LXPathContext(), caret}) {
        for (const std::u16string& text : {std::u16string(u"<r><a/></r>"), std::u16string(u"<r>")}) {
            LXPathResults rows;
            std::unique_ptr<LXercesValidateResults> parse;
            EXPECT_TRUE(evaluator.Evaluate(text, u"count(//*)", context, rows, parse));
            std::vector<std::string> got;
            for (const LXPathResult& row : rows.m_rows)
                got.push_back(U8(XPathResultKindWord(row.m_kind)) + "|" + U8(row.m_errorType) + "|" +
                              U8(row.m_value));
            EXPECT_EQ(got, expected);
        }
    }
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(u"<r/>", false));
    LXPathResults rows;
    evaluator.EvaluateOn(document, nullptr, u"", u"1", rows);
    ASSERT_EQ(rows.m_rows.size(), 1u);
    EXPECT_EQ(rows.m_rows[0].m_kind, LXPathResultKind::Error);
    std::u16string error;
    EXPECT_EQ(evaluator.FirstNode(document, nullptr, u"/r", error), nullptr);
    EXPECT_EQ(error, LXPathEvaluator::kNoJavaText);
    EXPECT_GE(asked, 6);
    // A runtime whose VM never started counts as none.
    LJavaRuntime idle;
    LXPathEvaluator notStarted(&idle);
    notStarted.EvaluateOn(document, nullptr, u"", u"1", rows);
    EXPECT_EQ(rows.m_rows.back().m_value, LXPathEvaluator::kNoJavaText);
}
