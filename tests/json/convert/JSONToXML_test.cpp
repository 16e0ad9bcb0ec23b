/*
 * Tests JSON-to-XML conversion. A golden table of whole documents is compared byte for byte and
 * each output is also checked by a Xerces well-formedness helper. WriteXMLEscapedJSONString is
 * tested directly on string bodies. Other tests show that failures return false but keep what was
 * already written, and that output appended to a buffer that already holds text gets no
 * declaration. They also cover input read from a file, renaming of member names with messages
 * collected in JSONNameRenames, and the name helpers MakeValidXMLName, FilterXMLNameChars,
 * StartTag and EndTag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/support/TestSupport.h"
#include "json/convert/JSONToXML.h"
#include "json/format/LJSONTextWriter.h"

namespace {

using qv::test::BufferText;
using qv::test::XercesWellFormedError;

// This declaration starts the output when the root is an object or array. Top-level scalars get
// none, and neither does output appended to a buffer that already holds text.
const std::u16string kDecl = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

struct XMLCase {
    const char* label;
    std::u16string input;
    std::u16string xml;
};

const XMLCase kCases[] = {
    {"object with an array", uR"({"a": 1, "b": [true, {"c": "x<y"}]})",
     kDecl + u"<JSON>\n\t<a>1</a>\n\t<b>true</b>\n\t<b>\n\t\t<c>x&lt;y</c>\n\t</b>\n</JSON>"},
    {"empty object", u"{}", kDecl + u"<JSON>\n\n</JSON>"},
    {"odd names", uR"({"1st": 1, "123": 2, "first name": 3, "a:b": 4, "-": 5, "\u0041": 6, "😀x": 7})",
     kDecl + u"<JSON>\n\t<st>1</st>\n\t<tag_123>2</tag_123>\n\t<firstname>3</firstname>\n\t<a:b>4</a:b>\n"
             u"\t<tag_->5</tag_->\n\t<u0041>6</u0041>\n\t<😀x>7</😀x>\n</JSON>"},
    // An empty name is no name: a scalar takes the element around it, an array's items are
    // array_element, an object is JSON again (without a second declaration).
    {"empty names", uR"({"": 1, "o": {"": true}, "arr": {"": [1]}, "": {"b": 2}})",
     kDecl + u"<JSON>\n\t<JSON>1</JSON>\n\t<o>\n\t\t<o>true</o>\n\t</o>\n\t<arr>\n\t\t<array_element>1</"
             u"array_element>\n"
             u"\t</arr>\n\t<JSON>\n\t\t<b>2</b>\n\t</JSON>\n</JSON>"},
    {"names ending in an escaped quote", uR"({"a\"": "v"})", kDecl + u"<JSON>\n\t<a>v</a>\n</JSON>"},
    {"arrays in an array", uR"({"m": [[1, 2], [3]]})",
     kDecl +
         u"<JSON>\n\t<m>\n\t<array_element>1</array_element>\n\t<array_element>2</array_element>\n\t</m>\n"
         u"\t<m>\n\t<array_element>3</array_element>\n\t</m>\n</JSON>"},
    // A top-level array gets one element around its items, so the output has a single root.
    {"top-level array", uR"([1, {"a": 2}, []])",
     kDecl +
         u"<JSON>\n\t<array_element>1</array_element>\n\t<array_element>\n\t\t<a>2</a>\n\t</array_element>\n"
         u"\t<array_element>\n\n\t</array_element>\n</JSON>"},
    {"empty top-level array", u"[]", kDecl + u"<JSON>\n\n</JSON>"},
    {"top-level number", u"42", u"<tag>42</tag>"},
    {"top-level string", u"\"a&b\"", u"<tag>a&amp;b</tag>"},
    {"top-level word", u"true", u"<tag>true</tag>"},
    {"leading zeros and numbers as written", uR"({"n": 007, "d": -1.50E+3})",
     kDecl + u"<JSON>\n\t<n>007</n>\n\t<d>-1.50E+3</d>\n</JSON>"},
    {"markup characters", uR"({"s": "a&b'c>d<e\"f"})",
     kDecl + u"<JSON>\n\t<s>a&amp;b&apos;c&gt;d&lt;e&quot;f</s>\n</JSON>"},
    {"unicode escapes", uR"({"s": "\u0041\u00e9 \ud83d\ude00 \uD83D"})",
     kDecl + u"<JSON>\n\t<s>&#x0041;&#x00e9; &#x1F600; \uFFFD</s>\n</JSON>"},
    // XML 1.0 has no reference for these: U+FFFD stands in.
    {"forbidden characters", u"{\"s\": \"\\u0000|\\u001f|\\uFFFE|\u0001|\uFFFF\"}",
     kDecl + u"<JSON>\n\t<s>\uFFFD|\uFFFD|\uFFFD|\uFFFD|\uFFFD</s>\n</JSON>"},
    {"control characters", u"{\"s\": \"a\tb\\u0009\"}",
     kDecl + u"<JSON>\n\t<s>a&#0009;b&#x0009;</s>\n</JSON>"},
    // Other escapes stay as written; an escaped reverse solidus does not start an escape.
    {"other escapes", uR"({"s": "\\u0041 \n\/"})", kDecl + u"<JSON>\n\t<s>\\\\u0041 \\n\\/</s>\n</JSON>"},
    {"raw non-BMP text", u"[\"\U0001F600\"]",
     kDecl + u"<JSON>\n\t<array_element>\U0001F600</array_element>\n</JSON>"},
};

// Each case must return true, match its expected text exactly and get an empty error string from
// Xerces.
TEST(JSONToXML, GoldenTableParsesWithXerces) {
    for (const XMLCase& c : kCases) {
        SCOPED_TRACE(c.label);
        LMemChunkBuffer out;
        EXPECT_TRUE(ConvertJSONToXML(c.input, u"", out));
        const std::u16string xml = BufferText(out);
        EXPECT_EQ(qv::U8(xml), qv::U8(c.xml));
        EXPECT_EQ(XercesWellFormedError(xml), "");
    }
}

// A string's body (escapes as written) as element content, byte for byte, over the awkward
// characters: raw and escaped controls, the three blanks, "]]>", quotes, surrogates paired, lone
// and escaped, noncharacters, escapes kept as written or broken; and every output parses.
TEST(JSONToXML, StringBodiesByteForByte) {
    const struct {
        const char* label;
        std::u16string body;
        std::u16string xml;
    } rows[] = {
        {"markup", u"a&b<c>d", u"a&amp;b&lt;c&gt;d"},
        {"]]>", u"]]>]>]]", u"]]&gt;]&gt;]]"},
        {"quotes", u"\\\"'\\\"", u"&quot;&apos;&quot;"},
        {"a raw quote stays", u"a\"b", u"a\"b"},
        {"blanks", u"\t\n\r\r\n", u"&#0009;&#0010;&#0013;&#0013;&#0010;"},
        {"C0 controls",
         u"a\x01"
         u"b\x1F"
         u"c\x0B\x0C",
         u"a\uFFFDb\uFFFDc\uFFFD\uFFFD"},
        {"C1 controls and U+2028", u"\x7F\x80\x85\x9F\u2028", u"\x7F\x80\x85\x9F\u2028"},
        {"non-BMP", u"x\U0001F600y", u"x\U0001F600y"},
        {"lone surrogates and noncharacters", u"\xD800x\xDFFF\uFFFE\uFFFF\uFFFD\uE000",
         u"\uFFFDx\uFFFD\uFFFD\uFFFD\uFFFD\uE000"},
        {"a pair split by text",
         u"\xD83D"
         u"a\xDE00",
         u"\uFFFDa\uFFFD"},
        {"escapes kept", u"\\n\\t\\\\\\/\\b\\f\\r", u"\\n\\t\\\\\\/\\b\\f\\r"},
        {"\\u escapes, digits as written", u"\\u0041\\u00e9\\u00E9\\u000d\\u0026\\u003C",
         u"&#x0041;&#x00e9;&#x00E9;&#x000d;&#x0026;&#x003C;"},
        {"\\u escapes XML has no place for", u"\\u0000\\u001f\\uFFFE\\uffff\\u0085",
         u"\uFFFD\uFFFD\uFFFD\uFFFD&#x0085;"},
        {"an escaped pair", u"\\ud83d\\ude00\\uD83D\\uDE00", u"&#x1F600;&#x1F600;"},
        {"an escaped pair above U+FFFFF", u"\\udbff\\udfff", u"&#x10FFFF;"},
        {"escaped halves", u"\\ud83d\\u00e9\\ude00\\ud83d\xDE00", u"\uFFFD&#x00e9;\uFFFD\uFFFD\uFFFD"},
        {"broken escapes", u"\\u12G4\\u00\\", u"\\u12G4\\u00\\"},
        {"an escaped reverse solidus before u", u"\\\\u0041", u"\\\\u0041"},
        {"all at once", u"<\t]]>\r\"\\\"\x01\U0001F600\\u00e9&\r\n'",
         u"&lt;&#0009;]]&gt;&#0013;\"&quot;\uFFFD\U0001F600&#x00e9;&amp;&#0013;&#0010;&apos;"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The writer lives only in the inner block, so its destructor has run before the buffer is
        // read.
        LMemChunkBuffer buffer;
        {
            LJSONTextWriter writer(&buffer);
            WriteXMLEscapedJSONString(row.body, writer);
        }
        const std::u16string xml = BufferText(buffer);
        EXPECT_TRUE(xml == row.xml) << qv::U8(xml);
        // The fragment is wrapped in <s> so Xerces parses it as a whole document.
        EXPECT_EQ(XercesWellFormedError(u"<s>" + xml + u"</s>"), "");
    }
}

// Each input fails, and the output is what was written before the failure. The syntax error leaves
// the root open. The dropped '@' leaves a document that looks complete, so only the return value
// shows the failure. Empty text with no file writes nothing.
TEST(JSONToXML, Failures) {
    struct Bad {
        const char* label;
        std::u16string input;
        std::u16string xml; // what was converted before the failure
    };
    const Bad bad[] = {
        {"syntax error", uR"({"a": 1, "b" 2})", kDecl + u"<JSON>\n\t<a>1</a>\n"},
        // The lexer drops the character: the output looks complete, so the result must say so.
        {"dropped character", uR"({"a": 1 @})", kDecl + u"<JSON>\n\t<a>1</a>\n</JSON>"},
        {"empty text without a file", u"", u""},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        LMemChunkBuffer out;
        EXPECT_FALSE(ConvertJSONToXML(b.input, u"", out));
        EXPECT_EQ(qv::U8(BufferText(out)), qv::U8(b.xml));
    }
}

TEST(JSONToXML, AppendsToABufferWithoutSecondDeclaration) {
    LMemChunkBuffer out;
    // The buffer already holds text, so the conversion writes no declaration and its JSON element
    // nests inside <r>.
    out.AppendString(u"<r>\n");
    ASSERT_TRUE(ConvertJSONToXML(u"{\"a\": [1]}", u"", out));
    out.AppendString(u"\n</r>");
    const std::u16string xml = BufferText(out);
    EXPECT_EQ(xml, u"<r>\n<JSON>\n\t<a>1</a>\n</JSON>\n</r>");
    EXPECT_EQ(XercesWellFormedError(xml), "");
}

TEST(JSONToXML, File) {
    qv::test::TempDir dir;
    const auto path = dir / "in.json";
    // The file's UTF-8 bytes are decoded, so the name é-t-é and the euro sign appear as characters
    // in the element.
    qv::test::WriteFileBytes(path, "{\"\xC3\xA9t\xC3\xA9\": \"\xE2\x82\xAC\"}");
    LMemChunkBuffer out;
    ASSERT_TRUE(ConvertJSONToXML(u"", qv::test::U16Path(path), out));
    EXPECT_EQ(BufferText(out), kDecl + u"<JSON>\n\t<\u00e9t\u00e9>\u20ac</\u00e9t\u00e9>\n</JSON>");
    LMemChunkBuffer none;
    // A missing file fails without writing anything, not even the declaration.
    EXPECT_FALSE(ConvertJSONToXML(u"", qv::test::U16Path(dir / "missing.json"), none));
    EXPECT_FALSE(none.HasData());
}

// Member names that are no XML names are renamed and told once per renaming; where the renamed
// name is another member's of the same object, it takes a numeric suffix no member has, so two
// members never read back as one.
TEST(JSONToXML, RenamedMemberNamesAreToldAndNeverMeetAnotherMember) {
    // Each case gives the body inside <JSON> and the renaming messages expected in order. "a b"
    // loses its space and becomes "ab". When "ab" is another member's name in the same object, the
    // renamed member takes "ab_2", or the next suffix no member has, as with "ab_3" when "ab_2"
    // exists.
    const struct {
        const char* label;
        std::u16string input;
        std::u16string body; // inside <JSON>
        std::vector<std::u16string> messages;
    } cases[] = {
        {"no renaming", uR"({"a": 1, "b": 2})", u"\t<a>1</a>\n\t<b>2</b>", {}},
        {"renamed alone",
         uR"({"a b": 1})",
         u"\t<ab>1</ab>",
         {u"The member name \"a b\" is not an XML name: its elements are named \"ab\"."}},
        {"renamed before the member it would meet",
         uR"({"a b": 1, "ab": 2})",
         u"\t<ab_2>1</ab_2>\n\t<ab>2</ab>",
         {u"The member name \"a b\" is not an XML name: its elements are named \"ab_2\" (\"ab\" is the name "
          u"of "
          u"another member)."}},
        {"renamed after it, an array's items too",
         uR"({"ab": 1, "a b": [2, 3]})",
         u"\t<ab>1</ab>\n\t<ab_2>2</ab_2>\n\t<ab_2>3</ab_2>",
         {u"The member name \"a b\" is not an XML name: its elements are named \"ab_2\" (\"ab\" is the name "
          u"of "
          u"another member)."}},
        {"two renamed names meet; a suffix another member has is passed over",
         uR"({"a b": 1, "a  b": 2, "ab_2": 3})",
         u"\t<ab>1</ab>\n\t<ab_3>2</ab_3>\n\t<ab_2>3</ab_2>",
         {u"The member name \"a b\" is not an XML name: its elements are named \"ab\".",
          u"The member name \"a  b\" is not an XML name: its elements are named \"ab_3\" (\"ab\" is the name "
          u"of another member)."}},
        {"only the object where names meet is changed; a renaming is told once",
         uR"({"o": {"a b": 1}, "p": {"a b": 2, "ab": 3}, "q": {"a b": 4}})",
         u"\t<o>\n\t\t<ab>1</ab>\n\t</o>\n\t<p>\n\t\t<ab_2>2</ab_2>\n\t\t<ab>3</ab>\n\t</p>\n\t<q>\n\t\t<ab>"
         u"4</ab>\n\t</q>",
         {u"The member name \"a b\" is not an XML name: its elements are named \"ab\".",
          u"The member name \"a b\" is not an XML name: its elements are named \"ab_2\" (\"ab\" is the name "
          u"of "
          u"another member)."}},
        {"a repeated member keeps one name",
         uR"({"a b": 1, "a b": 2, "ab": 3})",
         u"\t<ab_2>1</ab_2>\n\t<ab_2>2</ab_2>\n\t<ab>3</ab>",
         {u"The member name \"a b\" is not an XML name: its elements are named \"ab_2\" (\"ab\" is the name "
          u"of "
          u"another member)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LMemChunkBuffer out;
        JSONNameRenames renames;
        // nullptr leaves the fourth argument unused, and the renames object collects the messages.
        ASSERT_TRUE(ConvertJSONToXML(c.input, u"", out, nullptr, &renames));
        const std::u16string xml = BufferText(out);
        EXPECT_EQ(qv::U8(xml), qv::U8(kDecl + u"<JSON>\n" + c.body + u"\n</JSON>"));
        EXPECT_EQ(XercesWellFormedError(xml), "");
        EXPECT_EQ(renames.Messages(), c.messages);
    }

    // Written again after earlier output: no second declaration, nothing twice.
    LMemChunkBuffer appended;
    appended.AppendString(u"<r>");
    ASSERT_TRUE(ConvertJSONToXML(uR"({"a b": 1, "ab": 2})", u"", appended));
    EXPECT_EQ(qv::U8(BufferText(appended)), "<r><JSON>\n\t<ab_2>1</ab_2>\n\t<ab>2</ab>\n</JSON>");

    // Many renamings: the first ones, then a count of the others.
    std::u16string many = u"{";
    for (int i = 0; i < 25; ++i)
        many += u"\"" + qv::Utf8ToUtf16(std::to_string(i)) + u"x\": 1,";
    // This replaces the trailing comma with the closing brace.
    many.back() = u'}';
    LMemChunkBuffer out;
    JSONNameRenames renames;
    ASSERT_TRUE(ConvertJSONToXML(many, u"", out, nullptr, &renames));
    const std::vector<std::u16string> messages = renames.Messages();
    ASSERT_EQ(messages.size(), JSONNameRenames::kShown + 1);
    EXPECT_EQ(messages.back(), u"5 more member names were renamed.");
}

TEST(JSONToXML, Names) {
    // An empty name becomes "tag". Digits alone take a "tag_" prefix, while leading digits before
    // other characters are dropped ("1st" gives "st"). Characters that cannot appear in a name are
    // removed.
    EXPECT_EQ(MakeValidXMLName(u""), u"tag");
    EXPECT_EQ(MakeValidXMLName(u"ok.name-1"), u"ok.name-1");
    EXPECT_EQ(MakeValidXMLName(u"1st"), u"st");
    EXPECT_EQ(MakeValidXMLName(u"123"), u"tag_123");
    EXPECT_EQ(MakeValidXMLName(u"a b<c>"), u"abc");
    EXPECT_EQ(MakeValidXMLName(u"@id"), u"id");
    EXPECT_EQ(MakeValidXMLName(std::u16string{char16_t(0xD800), u'x'}),
              u"x"); // a lone surrogate is no name character
    // Only the leading '-' characters are dropped, since '-' may follow the first character of a
    // name.
    EXPECT_EQ(FilterXMLNameChars(u"--a--"), u"a--");
    // StartTag and EndTag apply the same name fixing, so "1x" gives <x> and an empty name gives
    // </tag>.
    EXPECT_EQ(StartTag(u"1x"), u"<x>");
    EXPECT_EQ(EndTag(u""), u"</tag>");
}

} // namespace
