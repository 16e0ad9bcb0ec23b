// The escaper's rules, each on the characters where the rules differ: every caller's output
// rests on them byte for byte. And what each rule writes, Xerces-C reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "engine/xml/XMLEscape.h"
#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"

namespace {

struct Case {
    LXMLEscape rules;
    const char* name;
    std::u16string expected;
};

TEST(XMLEscape, EachRuleOnTheCharactersWhereTheyDiffer) {
    // Markup characters, the three blanks a reader changes, "]]>", a C0 and a C1 control, a
    // surrogate pair and a lone surrogate.
    const std::u16string input = u"&<>\"'\t\n\r]]>\x01\x85\U0001F600\xD800x";
    const Case cases[] = {
        {LXMLEscape::Text, "Text", u"&amp;&lt;&gt;\"'\t\n\r]]&gt;&#1;&#133;\U0001F600\xD800x"},
        {LXMLEscape::TextKeepingCR, "TextKeepingCR",
         u"&amp;&lt;&gt;\"'\t\n&#13;]]&gt;&#1;&#133;\U0001F600\xD800x"},
        {LXMLEscape::Attribute, "Attribute",
         u"&amp;&lt;>&quot;'&#9;&#10;&#13;]]>&#1;&#133;\U0001F600\xD800x"},
        {LXMLEscape::TokenAttribute, "TokenAttribute",
         u"&amp;&lt;>&quot;'\t\n\r]]>&#1;&#133;\U0001F600\xD800x"},
        {LXMLEscape::ResultsText, "ResultsText",
         u"&amp;&lt;&gt;\"'\t\n&#xD;]]&gt;&#x1;&#x85;\U0001F600\xD800x"},
        {LXMLEscape::ResultsAttribute, "ResultsAttribute",
         u"&amp;&lt;>&quot;'&#x9;&#xA;&#xD;]]>&#x1;&#x85;\U0001F600\xD800x"},
        {LXMLEscape::CharData, "CharData", u"&amp;&lt;>\"'\t\n\r]]&gt;\uFFFD&#133;\U0001F600\uFFFDx"},
    };
    for (const Case& c : cases) {
        std::u16string out = u"kept:";
        AppendEscapedXML(out, input, c.rules);
        EXPECT_TRUE(out == u"kept:" + c.expected) << c.name << ": " << qv::U8(out);
    }
}

TEST(XMLEscape, CharDataEscapesOnlyTheGreaterThanThatEndsASection) {
    std::u16string out;
    AppendEscapedXML(out, u"a>b]>c]]>d]]]>", LXMLEscape::CharData);
    EXPECT_EQ(qv::U8(out), "a>b]>c]]&gt;d]]]&gt;");
}

class ParseErrors : public xercesc::HandlerBase {
public:
    void error(const xercesc::SAXParseException& e) override { Note(e); }
    void fatalError(const xercesc::SAXParseException& e) override { Note(e); }
    std::string m_text;

private:
    void Note(const xercesc::SAXParseException& e) {
        m_text += "line " + std::to_string(e.getLineNumber()) + ", column " +
                  std::to_string(e.getColumnNumber()) + ": " + qv::U8(e.getMessage()) + "\n";
    }
};

// The root's text (or its attribute a) as Xerces-C reads the UTF-8 document; errors gets what
// the parser said.
std::u16string ReadBack(const std::u16string& document, bool attribute, std::string& errors) {
    const std::string bytes = qv::Utf16ToUtf8(document);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                      u"escaped");
    xercesc::XercesDOMParser parser;
    ParseErrors handler;
    parser.setErrorHandler(&handler);
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.parse(source);
    errors = handler.m_text;
    const xercesc::DOMDocument* parsed = parser.getDocument();
    const xercesc::DOMElement* root = parsed ? parsed->getDocumentElement() : nullptr;
    if (!errors.empty() || !root)
        return {};
    const XMLCh* value = attribute ? root->getAttribute(u"a") : root->getTextContent();
    return value ? std::u16string(value) : std::u16string();
}

// Every rule's output, as element content or as a double-quoted attribute value, is read back by
// Xerces-C as the text it was, under XML 1.1 and 1.0, but for what a reader changes by its rules
// (line ends; blanks in a token list) and what the rule itself gives up (CharData: C0 controls).
// XML 1.0 has no form at all for a C0 control, not even a reference, so its text holds none; it
// does hold the C1 controls, which XML 1.1 takes only as references (and U+0085 raw would end a
// line there).
TEST(XMLEscape, XercesReadsEveryRulesOutputBack) {
    const std::u16string markup = u"a&b<c>d\"e'f]]>g\th\ni\rj\r\nk\U0001F600";
    const std::u16string c1 = u"\x7F\x80\x85\x9F";
    const std::u16string c0 = u"\x01\x02\x0B\x0C\x1F";
    struct Rule {
        LXMLEscape rules;
        const char* name;
        bool attribute;
        // What the reader gives for markup + c1 (+ c0 under 1.1).
        std::u16string markupRead, c0Read;
    } rules[] = {
        {LXMLEscape::Text, "Text", false, u"a&b<c>d\"e'f]]>g\th\ni\nj\nk\U0001F600", c0},
        {LXMLEscape::TextKeepingCR, "TextKeepingCR", false, markup, c0},
        {LXMLEscape::Attribute, "Attribute", true, markup, c0},
        {LXMLEscape::TokenAttribute, "TokenAttribute", true, u"a&b<c>d\"e'f]]>g h i j k\U0001F600", c0},
        {LXMLEscape::ResultsText, "ResultsText", false, markup, c0},
        {LXMLEscape::ResultsAttribute, "ResultsAttribute", true, markup, c0},
        {LXMLEscape::CharData, "CharData", false, u"a&b<c>d\"e'f]]>g\th\ni\nj\nk\U0001F600",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Rule& rule : rules) {
        for (const bool xml11 : {true, false}) {
            SCOPED_TRACE(std::string(rule.name) + (xml11 ? " as XML 1.1" : " as XML 1.0"));
            std::u16string text = markup + c1;
            std::u16string expected = rule.markupRead + c1;
            if (xml11 || rule.rules == LXMLEscape::CharData) {
                text += c0;
                expected += rule.c0Read;
            }
            std::u16string document = u"<?xml version=\"";
            document += xml11 ? u"1.1" : u"1.0";
            document += rule.attribute ? u"\"?><r a=\"" : u"\"?><r>";
            AppendEscapedXML(document, text, rule.rules);
            document += rule.attribute ? u"\"/>" : u"</r>";
            std::string errors;
            const std::u16string read = ReadBack(document, rule.attribute, errors);
            EXPECT_EQ(errors, "") << qv::U8(document);
            EXPECT_TRUE(read == expected) << qv::U8(read);
        }
    }
}

} // namespace
