// The escaper's rules, each on the characters where the rules differ: every caller's output
// rests on them byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "engine/xml/XMLEscape.h"
#include "platform/Utf.h"

namespace {

struct Case {
    LXMLEscape rules;
    const char* name;
    std::u16string expected;
};

TEST(XMLEscape, EachRuleOnTheCharactersWhereTheyDiffer) {
    // Markup characters, the three blanks a reader changes, "]]>", a control character, a
    // surrogate pair and a lone surrogate.
    const std::u16string input = u"&<>\"'\t\n\r]]>\x01\U0001F600\xD800x";
    const Case cases[] = {
        {LXMLEscape::Text, "Text", u"&amp;&lt;&gt;\"'\t\n\r]]&gt;\x01\U0001F600\xD800x"},
        {LXMLEscape::TextKeepingCR, "TextKeepingCR", u"&amp;&lt;&gt;\"'\t\n&#13;]]&gt;\x01\U0001F600\xD800x"},
        {LXMLEscape::Attribute, "Attribute", u"&amp;&lt;>&quot;'&#9;&#10;&#13;]]>\x01\U0001F600\xD800x"},
        {LXMLEscape::TokenAttribute, "TokenAttribute", u"&amp;&lt;>&quot;'\t\n\r]]>\x01\U0001F600\xD800x"},
        {LXMLEscape::ResultsText, "ResultsText", u"&amp;&lt;&gt;\"'\t\n&#xD;]]&gt;\x01\U0001F600\xD800x"},
        {LXMLEscape::ResultsAttribute, "ResultsAttribute",
         u"&amp;&lt;>&quot;'&#x9;&#xA;&#xD;]]>\x01\U0001F600\xD800x"},
        {LXMLEscape::CharData, "CharData", u"&amp;&lt;>\"'\t\n\r]]&gt;\uFFFD\U0001F600\uFFFDx"},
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

} // namespace
