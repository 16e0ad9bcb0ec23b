// The escaper's rules, each on the characters where the rules differ: every caller's output
// rests on them byte for byte. And what each rule writes, Xerces-C reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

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
        {LXMLEscape::JSONStringText, "JSONStringText",
         u"&amp;&lt;&gt;&quot;&apos;&#0009;&#0010;&#0013;]]&gt;\uFFFD\x85\U0001F600\uFFFDx"},
        // Controls as references unless a rule says otherwise.
        {LXMLEscape{}, "default", u"&amp;&lt;&gt;\"'\t\n\r]]&gt;&#1;&#133;\U0001F600\xD800x"},
        // Choices no named rule makes.
        {{.m_c0Controls = LXMLControls::Kept, .m_c1Controls = LXMLControls::Kept, .m_bothQuotes = true},
         "controls kept, both quotes",
         u"&amp;&lt;&gt;&quot;&apos;\t\n\r]]&gt;\x01\x85\U0001F600\xD800x"},
        {{.m_context = LXMLContext::Attribute, .m_c1Controls = LXMLControls::Replaced, .m_bothQuotes = true},
         "attribute, C1 replaced",
         u"&amp;&lt;>&quot;&apos;\t\n\r]]>&#1;\uFFFD\U0001F600\xD800x"},
        {{.m_context = LXMLContext::CharData,
          .m_newlines = LXMLNewlines::AllReferences,
          .m_hex = true,
          .m_referenceDigits = 3},
         "character data, all blanks as padded hex references",
         u"&amp;&lt;>\"'&#x009;&#x00A;&#x00D;]]&gt;&#x001;&#x085;\U0001F600\xD800x"},
        {{.m_context = LXMLContext::Attribute,
          .m_newlines = LXMLNewlines::AllReferences,
          .m_referenceDigits = 2},
         "attribute, two digits at least",
         u"&amp;&lt;>&quot;'&#09;&#10;&#13;]]>&#01;&#133;\U0001F600\xD800x"},
    };
    for (const Case& c : cases) {
        std::u16string out = u"kept:";
        AppendEscapedXML(out, input, c.rules);
        EXPECT_TRUE(out == u"kept:" + c.expected) << c.name << ": " << qv::U8(out);
    }
}

// U+2028, a line end to an XML 1.1 reader, is a reference in XML 1.1 output under every rule;
// XML 1.0 output keeps it raw, byte for byte as before.
TEST(XMLEscape, LineSeparatorIsAReferenceOnlyInXML11Output) {
    const std::u16string input = u"a\u2028b";
    const struct {
        LXMLEscape rules;
        const char* name;
        std::u16string xml11;
    } cases[] = {
        {LXMLEscape::Text, "Text", u"a&#8232;b"},
        {LXMLEscape::TextKeepingCR, "TextKeepingCR", u"a&#8232;b"},
        {LXMLEscape::Attribute, "Attribute", u"a&#8232;b"},
        {LXMLEscape::TokenAttribute, "TokenAttribute", u"a&#8232;b"},
        {LXMLEscape::ResultsText, "ResultsText", u"a&#x2028;b"},
        {LXMLEscape::ResultsAttribute, "ResultsAttribute", u"a&#x2028;b"},
        {LXMLEscape::CharData, "CharData", u"a&#8232;b"},
        {LXMLEscape::JSONStringText, "JSONStringText", u"a&#8232;b"},
    };
    for (const auto& c : cases) {
        std::u16string xml10, xml11, byDefault;
        AppendEscapedXML(xml10, input, c.rules, LXMLVersion::V10);
        AppendEscapedXML(byDefault, input, c.rules);
        AppendEscapedXML(xml11, input, c.rules, LXMLVersion::V11);
        EXPECT_TRUE(xml10 == input) << c.name << ": " << qv::U8(xml10);
        EXPECT_TRUE(byDefault == input) << c.name << ": " << qv::U8(byDefault);
        EXPECT_TRUE(xml11 == c.xml11) << c.name << ": " << qv::U8(xml11);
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

// Every combination of the rule's choices, each with a name to trace.
std::vector<std::pair<LXMLEscape, std::string>> EveryRule() {
    const std::pair<LXMLContext, const char*> contexts[] = {{LXMLContext::Text, "text"},
                                                            {LXMLContext::Attribute, "attribute"},
                                                            {LXMLContext::CharData, "character data"}};
    const std::pair<LXMLNewlines, const char*> newlines[] = {
        {LXMLNewlines::Kept, "newlines kept"},
        {LXMLNewlines::References, "newlines as references"},
        {LXMLNewlines::AllReferences, "all newlines as references"}};
    const std::pair<LXMLControls, const char*> controls[] = {{LXMLControls::References, "references"},
                                                             {LXMLControls::Replaced, "replaced"},
                                                             {LXMLControls::Kept, "kept"}};
    std::vector<std::pair<LXMLEscape, std::string>> rules;
    for (const auto& [context, contextName] : contexts)
        for (const auto& [newline, newlineName] : newlines)
            for (const auto& [c0, c0Name] : controls)
                for (const auto& [c1, c1Name] : controls)
                    for (const bool bothQuotes : {false, true})
                        for (const bool hex : {false, true})
                            for (const unsigned digits : {0u, 4u})
                                rules.push_back(
                                    {LXMLEscape{context, newline, c0, c1, bothQuotes, hex, digits},
                                     std::string(contextName) + ", " + newlineName + ", C0 " + c0Name +
                                         ", C1 " + c1Name + (bothQuotes ? ", both quotes" : "") +
                                         (hex ? ", hex" : "") + (digits ? ", 4 digits" : "")});
    return rules;
}

// Every rule's output (every combination of its choices, the named rules among them), as element
// content or, in the attribute context, as a double-quoted attribute value, is read back by
// Xerces-C as the text it was, under XML 1.1 and 1.0, but for what a reader changes by its rules
// (line ends; blanks in an attribute value) and what the rule itself gives up (replaced
// characters). A character the rule leaves in a form the version has none for stays out of that
// text: a C0 control in XML 1.0 (which has no form for it at all, not even a reference) or raw
// anywhere, a raw C1 control in XML 1.1 (which takes them only as references; U+0085 raw would
// end a line there, as U+2028 would, which each version's output writes in the form it reads
// back).
TEST(XMLEscape, XercesReadsEveryRulesOutputBack) {
    const std::u16string markup = u"a&b<c>d\"e'f]]>g\th\ni\rj\r\nk\U0001F600";
    const std::u16string c1 = u"\x7F\x80\x85\x9F";
    const std::u16string c0 = u"\x01\x02\x0B\x0C\x1F";
    // Half a surrogate pair, U+FFFE and U+FFFF: XML 1.0 cannot hold them, and only replacing
    // them writes them.
    const std::u16string nonCharacters = u"\xD800x\xDFFF\uFFFE\uFFFF";
    for (const auto& [rules, name] : EveryRule()) {
        const bool attribute = rules.m_context == LXMLContext::Attribute;
        std::u16string markupRead = markup;
        if (rules.m_newlines == LXMLNewlines::Kept)
            markupRead =
                attribute ? u"a&b<c>d\"e'f]]>g h i j k\U0001F600" : u"a&b<c>d\"e'f]]>g\th\ni\nj\nk\U0001F600";
        for (const bool xml11 : {true, false}) {
            SCOPED_TRACE(name + (xml11 ? " as XML 1.1" : " as XML 1.0"));
            std::u16string text = markup;
            std::u16string expected = markupRead;
            if (rules.m_c1Controls != LXMLControls::Kept || !xml11) {
                // The C1 controls, U+0085 among them again between the line separators.
                const bool replaced = rules.m_c1Controls == LXMLControls::Replaced;
                text += c1 + u"\u2028\x85";
                expected += (replaced ? std::u16string(c1.size(), u'\uFFFD') : c1) + u"\u2028" +
                            (replaced ? u"\uFFFD" : u"\x85");
            }
            text += u"\u2028";
            expected += u"\u2028";
            if (rules.m_c0Controls == LXMLControls::Replaced) {
                text += c0 + nonCharacters;
                expected += std::u16string(c0.size(), u'\uFFFD') + u"\uFFFDx\uFFFD\uFFFD\uFFFD";
            } else if (rules.m_c0Controls == LXMLControls::References && xml11) {
                text += c0;
                expected += c0;
            }
            std::u16string document = u"<?xml version=\"";
            document += xml11 ? u"1.1" : u"1.0";
            document += attribute ? u"\"?><r a=\"" : u"\"?><r>";
            AppendEscapedXML(document, text, rules, xml11 ? LXMLVersion::V11 : LXMLVersion::V10);
            document += attribute ? u"\"/>" : u"</r>";
            std::string errors;
            const std::u16string read = ReadBack(document, attribute, errors);
            EXPECT_EQ(errors, "") << qv::U8(document);
            EXPECT_TRUE(read == expected) << qv::U8(read);
        }
    }
}

} // namespace
