/*
 * Drives ConvertXMLToJSON through a table of XML inputs with their exact expected JSON text, then
 * through files, malformed input, external entities and DTDs, a memory budget and a CPU-time
 * limit. Each case starts from default LXML2JSONOptions, lets the case's callback change them, and
 * converts either through the local Convert helper over in-memory text or by a direct call with a
 * null source and a file path. It then compares the output buffer's text and the LValidateResults
 * records. A successful conversion must leave zero records. The refusals checked here leave at
 * least one error record naming the reason, and most also check that the output stayed empty. The
 * deep-document test forks, so a conversion that runs too long is killed by the CPU limit without
 * ending the test process.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/support/TestSupport.h"
#include "json/convert/XMLToJSON.h"

namespace {

using qv::test::BufferText;

// One golden row. label feeds SCOPED_TRACE, xml is the input, and json is the exact text expected.
// options, when set, edits a default LXML2JSONOptions before converting; a null callback leaves
// the defaults.
struct Case {
    const char* label;
    std::u16string xml;
    std::u16string json;
    std::function<void(LXML2JSONOptions&)> options = nullptr;
};

// Output lines: "{", the root's text, "}"; TAB-indented members, arrays of repeated names on one
// line.
const std::vector<Case>& Cases() {
    // Texts long enough to be joined to their parents' as pieces of their own rather than copied.
    static const std::u16string L(5000, u'x'), M(3000, u'm');
    // Built once on the first call and kept for the process. L and M are declared earlier in the
    // same function, so they are initialized before the table concatenates them into its long
    // cases.
    static const std::vector<Case> cases = {
        {"empty root", u"<r/>", u"{\n\"r\": \"\"\n}"},
        {"leaf root", u"<r>hello</r>", u"{\n\"r\": \"hello\"\n}"},
        {"repeated names become an array", u"<r><a>1</a><a>2</a><a>3</a><b>x</b></r>",
         u"{\n\t\"r\":\n\t{\n\n\t\t\"a\": [ 1, 2, 3 ],\n\t\t\"b\": \"x\"\n\t}\n}"},
        // A JSON reader keeps one member of a name: names apart join the first one's array.
        {"names apart join one array", u"<r><a>1</a><b>2</b><a>3</a></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": [ 1, 3 ],\n\t\t\"b\": 2\n\t}\n}"},
        {"a row and a name apart", u"<r><a>1</a><a>2</a><b/><a>3</a></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": [ 1, 2, 3 ],\n\t\t\"b\": \"\"\n\t}\n}"},
        {"objects apart", u"<r><i><x>1</x></i><b/><i><x>2</x></i></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"i\": [ \t\t{\n\t\t\t\"x\": 1\n\t\t}, \t\t{\n\t\t\t\"x\": 2\n\t\t} "
         u"],\n\t\t\"b\": \"\"\n\t}\n}"},
        {"an attribute joins the elements of its name", u"<r a=\"1\"><a>2</a></r>",
         u"{\n\t\"r\":\n\t{\n\n\t\t\"a\": [ 1, 2 ]\n\t}\n}"},
        {"mixed content", u"<r x=\"1\">text</r>",
         u"{\n\t\"r\":\n\t[\n\t\t{ \"x\": 1 },\n\t\t\"text\"\n\t]\n}"},
        // Attributes before the last one are kept as text only; each is written as before.
        {"attributes before children", u"<r a=\"1\" b=\"x\" c=\"true\"><d>2</d></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": 1,\n\t\t\"b\": \"x\",\n\t\t\"c\": true,\n\t\t\"d\": 2\n\t}\n}"},
        {"attributes and text", u"<r a=\"1\" b=\"2\">text</r>",
         u"{\n\t\"r\":\n\t[\n\t\t{ \"a\": 1 },\n\t\t{ \"b\": 2 },\n\t\t\"text\"\n\t]\n}"},
        {"the last attribute joins the elements of its name", u"<r a=\"1\" b=\"2\"><b>3</b><b>4</b></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": 1, \n\t\t\"b\": [ 2, 3, 4 ]\n\t}\n}"},
        {"an earlier attribute joins when its parent ends", u"<r a=\"1\" b=\"2\"><a>3</a></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": [ 1, 3 ],\n\t\t\"b\": 2\n\t}\n}"},
        {"an escaped attribute name", u"<r xmlns:p=\"u\" p:q=\"1\" a=\"2\"><p:q>3</p:q></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"xmlns\\\"p\": \"u\",\n\t\t\"p\\\"q\": [ 1, 3 ],\n\t\t\"a\": "
         u"2\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_colonReplacement = u"\""; }},
        {"attributes of array items", u"<r><e x=\"1\" y=\"2\"/><e x=\"3\" y=\"4\"/></r>",
         u"{\n\t\"r\":\n\t{\n\n\t\t\"e\": [ \t\t{\n\t\t\t\"x\": 1,\n\t\t\t\"y\": 2\n\t\t}, "
         u"\t\t{\n\t\t\t\"x\": "
         u"3,\n\t\t\t\"y\": 4\n\t\t} ]\n\t}\n}"},
        {"objects in an array", u"<r><i><x>1</x></i><i><x>2</x></i></r>",
         u"{\n\t\"r\":\n\t{\n\n\t\t\"i\": [ \t\t{\n\t\t\t\"x\": 1\n\t\t}, \t\t{\n\t\t\t\"x\": 2\n\t\t} "
         u"]\n\t}\n}"},
        {"typing",
         u"<r><a>-12</a><b>0</b><c>3.5e2</c><d>+5</d><e>007</e><f>.5</f><g>1.</g><h>True</h>"
         u"<i>null</i><j>false</j></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": -12,\n\t\t\"b\": 0,\n\t\t\"c\": 3.5e2,\n\t\t\"d\": "
         u"\"+5\",\n\t\t\"e\": "
         u"\"007\",\n\t\t\"f\": \".5\",\n\t\t\"g\": \"1.\",\n\t\t\"h\": \"True\",\n\t\t\"i\": "
         u"null,\n\t\t\"j\": "
         u"false\n\t}\n}"},
        {"all values as strings", u"<r n=\"5\"><a>1</a><b>true</b></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"n\": \"5\",\n\t\t\"a\": \"1\",\n\t\t\"b\": \"true\"\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_allValuesAsStrings = true; }},
        {"attribute values as strings", u"<r n=\"5\"><m>5</m></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"n\": \"5\",\n\t\t\"m\": 5\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_attributeValuesAsStrings = true; }},
        {"whitespace", u"<r><a>  a  </a><b x=\"  s  \" y=\" 12 \"/></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": \"a\",\n\t\t\"b\":\n\t\t{\n\t\t\t\"x\": \"  s  \",\n\t\t\t\"y\": "
         u"12\n\t\t}\n\t}\n}"},
        {"preserved whitespace", u"<r><a>  a  </a><c>\n\t</c></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": \"  a  \",\n\t\t\"c\": \"\"\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_preserveWhitespace = true; }},
        {"escapes", u"<?xml version=\"1.1\"?><r>q\"b\\&#9;&#x1;</r>",
         u"{\n\"r\": \"q\\\"b\\\\\\t\\u0001\"\n}"},
        // References are decoded once, by the parser; the text is typed once, whole.
        {"references",
         u"<r><a>1&lt;2</a><b>a &amp; b</b><c>&amp;lt;</c><d>&amp;#65;</d><e>&#65;</e>"
         u"<f>x<![CDATA[y]]>z</f><g>1<!-- c -->2</g></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"a\": \"1<2\",\n\t\t\"b\": \"a & b\",\n\t\t\"c\": \"&lt;\",\n\t\t\"d\": "
         u"\"&#65;\",\n\t\t\"e\": \"A\",\n\t\t\"f\": \"xyz\",\n\t\t\"g\": 12\n\t}\n}"},
        // Attributes keep their prefix as elements do (a namespace declaration too).
        {"prefix kept", u"<r xmlns:p=\"u\"><p:item>v</p:item></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"xmlns_p\": \"u\",\n\t\t\"p_item\": \"v\"\n\t}\n}"},
        {"prefix stripped", u"<r xmlns:p=\"u\"><p:item>v</p:item></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"p\": \"u\",\n\t\t\"item\": \"v\"\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_stripNamespacePrefix = true; }},
        {"colon replacement", u"<r xmlns:p=\"u\"><p:item>v</p:item></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"xmlns-p\": \"u\",\n\t\t\"p-item\": \"v\"\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_colonReplacement = u"-"; }},
        {"attribute prefix", u"<r id=\"7\" xmlns=\"urn:d\"><id>8</id></r>",
         u"{\n\t\"r\":\n\t{\n\t\t\"@id\": 7,\n\t\t\"@xmlns\": \"urn:d\",\n\t\t\"id\": 8\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_addAttributePrefix = true; }},
        // A replacement text that JSON must escape.
        {"quote as colon replacement", u"<p:r xmlns:p=\"u\"/>",
         u"{\n\t\"p\\\"r\":\n\t{\n\t\t\"xmlns\\\"p\": \"u\"\n\t}\n}",
         [](LXML2JSONOptions& o) { o.m_colonReplacement = u"\""; }},
        {"long objects in an array", u"<r><i><x>" + L + u"</x></i><i><x>" + M + u"</x></i></r>",
         u"{\n\t\"r\":\n\t{\n\n\t\t\"i\": [ \t\t{\n\t\t\t\"x\": \"" + L +
             u"\"\n\t\t}, \t\t{\n\t\t\t\"x\": \"" + M + u"\"\n\t\t} ]\n\t}\n}"},
        {"long mixed content",
         u"<r>" + L + u"<a><b>" + M + u"</b></a>" + M + u"<c>1</c><c>" + L + u"</c></r>",
         u"{\n\t\"r\":\n\t[\n\t\t\"" + L + u"\",\n{ \t\t\"a\":\n\t\t{\n\t\t\t\"b\": \"" + M +
             u"\"\n\t\t} },\n\t\t\"" + M + u"\", \n\t\t[ 1, \"" + L + u"\" ]\n\t]\n}"},
        {"non-BMP text", u"<r>\U0001F600 \u00e9</r>", u"{\n\"r\": \"\U0001F600 \u00e9\"\n}"},
    };
    return cases;
}

// Converts in-memory text and returns ConvertXMLToJSON's result. json receives the buffer's text
// even when the call fails, so a caller can check what a refusal wrote. results is filled by the
// callee. path is passed through with the text; the DTD test below converts text under a
// document's path and expects the same result as from the file itself.
bool Convert(const std::u16string& xml, const LXML2JSONOptions& options, std::u16string& json,
             std::unique_ptr<LValidateResults>& results, std::u16string path = u"in.xml") {
    LStringInputSource source(xml);
    LMemChunkBuffer output;
    // Options go by pointer; the budget argument is left out here, so the converter's default
    // applies.
    const bool ok = ConvertXMLToJSON(&source, path, &output, results, &options);
    json = BufferText(output);
    return ok;
}

} // namespace

// Each row must convert with no records and match its golden text exactly. It must also pass a
// JSON syntax check. Then all outputs together go through JqErrors, so a golden text that only
// looks right is still caught.
TEST(XMLToJSON, GoldenTableIsValidJSON) {
    std::vector<std::u16string> outputs;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.label);
        LXML2JSONOptions options;
        // Only rows with a callback change options; the others run on the defaults.
        if (c.options)
            c.options(options);
        std::u16string json;
        std::unique_ptr<LValidateResults> results;
        EXPECT_TRUE(Convert(c.xml, options, json, results));
        // ASSERT rather than EXPECT because the next lines dereference results, and a null pointer
        // would crash the run instead of failing the row.
        ASSERT_TRUE(results);
        EXPECT_EQ(results->GetCount(), 0u);
        // Compared as UTF-8 so a mismatch prints readable text rather than UTF-16 code units.
        EXPECT_EQ(qv::U8(json), qv::U8(c.json));
        EXPECT_EQ(qv::test::JSONSyntaxError(json), "");
        outputs.push_back(json);
    }
    // The outputs are gathered so the external check runs once over every row instead of once per
    // case.
    EXPECT_EQ(qv::test::JqErrors(outputs), "");
}

// One element with many attributes: each becomes a member, in order.
TEST(XMLToJSON, WideElement) {
    // 200000 attributes named a0 to a199999, each valued with its own index. Each must become a
    // numeric member on its own line, in document order.
    constexpr int kAttributes = 200000;
    std::u16string xml = u"<r", expected = u"{\n\t\"r\":\n\t{\n";
    for (int i = 0; i < kAttributes; ++i) {
        const std::u16string n = qv::U16(std::to_string(i));
        xml += u" a" + n + u"=\"" + n + u"\"";
        // The first member has no leading comma. For i = 0 this appends \t\t"a0": 0, and for i = 1
        // it appends ,\n\t\t"a1": 1, so every comma ends the line before it.
        expected += (i ? u",\n\t\t\"a" : u"\t\t\"a") + n + u"\": " + n;
    }
    xml += u"/>";
    expected += u"\n\t}\n}";
    std::u16string json;
    std::unique_ptr<LValidateResults> results;
    ASSERT_TRUE(Convert(xml, LXML2JSONOptions(), json, results));
    // Compared with == instead of EXPECT_EQ so a failure prints only the two sizes, not megabytes
    // of text.
    EXPECT_TRUE(json == expected) << json.size() << " " << expected.size();
}

TEST(XMLToJSON, FilesAndFailures) {
    qv::test::TempDir dir;
    // An external entity is never read into the output, nor dropped from it unsaid: the
    // conversion is refused with the reason.
    qv::test::WriteFileBytes(dir / "secret.txt", "top secret");
    // The DOCTYPE declares an external entity whose system identifier is the secret file, and the
    // root's only content references it.
    qv::test::WriteFileBytes(dir / "doc.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM \"secret.txt\">]><r>&e;</r>");
    LXML2JSONOptions options;
    LMemChunkBuffer output;
    std::unique_ptr<LValidateResults> results;
    // A null source makes the converter read the document from the path. The call must fail rather
    // than expand the entity.
    ASSERT_FALSE(ConvertXMLToJSON(nullptr, qv::test::U16Path(dir / "doc.xml"), &output, results, &options));
    // Neither the secret nor any partial JSON reaches the buffer.
    EXPECT_EQ(BufferText(output), u"");
    ASSERT_TRUE(results);
    // Exactly one error, and its text names the entity's system identifier as written in the
    // document.
    ASSERT_EQ(results->GetErrorCount(), 1);
    EXPECT_EQ(results->GetResult(0)->GetDescription(),
              u"The external entity \"secret.txt\" is not read into the output.");

    // record is a substring looked for in the first record's description, so wording around it may
    // change.
    struct Bad {
        const char* label;
        std::u16string xml;
        std::string record; // the first record's text, in part
    };
    // The bomb's five levels each reference the one below ten times. So &f; would expand to 10^5
    // copies of the ten-character a, a million characters. The refusal's first record must mention
    // an entity.
    const Bad bad[] = {
        {"not well-formed", u"<r><a></r>", "expected end of tag 'a'"},
        {"no root", u"", "invalid document structure"},
        {"entity bomb",
         u"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         u"<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         u"<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
         u"<r>&f;</r>",
         "entity"},
    };
    // These go through Convert, so the text is given in memory under the default path.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.label);
        std::u16string json;
        std::unique_ptr<LValidateResults> failed;
        EXPECT_FALSE(Convert(b.xml, options, json, failed));
        ASSERT_TRUE(failed);
        // Two checks: at least one record exists, and at least one record is an error.
        ASSERT_GT(failed->GetCount(), 0u);
        EXPECT_GT(failed->GetErrorCount(), 0);
        // On failure the whole description is printed, so a changed message shows what to search
        // for.
        EXPECT_NE(qv::U8(failed->GetResult(0)->GetDescription()).find(b.record), std::string::npos)
            << qv::U8(failed->GetResult(0)->GetDescription());
    }
    LMemChunkBuffer none;
    std::unique_ptr<LValidateResults> missing;
    // A path with no file behind it must fail with an error and leave the fresh buffer without
    // data.
    EXPECT_FALSE(ConvertXMLToJSON(nullptr, qv::test::U16Path(dir / "missing.xml"), &none, missing, &options));
    ASSERT_TRUE(missing);
    EXPECT_GT(missing->GetErrorCount(), 0);
    EXPECT_FALSE(none.HasData());
}

// The entities an external DTD declares are written as their replacement text; a reference no
// read declaration names is refused, with the reason the DTD could not be read when it could not.
TEST(XMLToJSON, EntitiesOfTheExternalDTD) {
    qv::test::TempDir dir;
    // The DTD declares the article and title elements, an optional attribute t on title, and one
    // general entity whose replacement text the first case expects in both places.
    qv::test::WriteFileBytes(
        dir / "article.dtd",
        "<!ELEMENT article (title)><!ELEMENT title (#PCDATA)><!ATTLIST title t CDATA #IMPLIED>"
        "<!ENTITY product \"Widget Pro\">");
    // The absolute path of the missing DTD as the expected message quotes it, built the same way
    // as the document's path.
    const std::u16string missing = qv::test::U16Path(dir / "missing.dtd");
    // records empty means the case must convert. Otherwise each listed part must appear in some
    // record, and the output must stay empty, as json's empty string says.
    struct Case {
        const char* label;
        std::string xml;
        std::u16string json;                 // when converted
        std::vector<std::u16string> records; // the refusal's records, in part
    } cases[] = {
        {"declared in the DTD, in text and attribute",
         "<!DOCTYPE article SYSTEM \"article.dtd\"><article><title t=\"x &product; y\">Getting started with "
         "&product;</title></article>",
         u"{\n\t\"article\":\n\t{\n\t\t\"title\":\n\t\t[\n\t\t\t{ \"t\": \"x Widget Pro y\" },\n\t\t\t"
         u"\"Getting started with Widget Pro\"\n\t\t]\n\t}\n}",
         {}},
        {"not declared in the DTD",
         "<!DOCTYPE article SYSTEM \"article.dtd\"><article><title>&other;</title></article>",
         u"",
         {u"other"}},
        {"the DTD missing",
         "<!DOCTYPE r SYSTEM \"missing.dtd\"><r>Hello &p; and &amp;</r>",
         u"",
         {u"'p'", u"The DTD \"" + missing + u"\" could not be read: No such file or directory."}},
        {"the DTD missing, in an attribute",
         "<!DOCTYPE r SYSTEM \"missing.dtd\"><r t=\"x &p; y\"/>",
         u"",
         {u"'p'", u"could not be read"}},
        {"the DTD missing, nothing it would declare used",
         "<!DOCTYPE r SYSTEM \"missing.dtd\"><r>a &amp; b</r>",
         u"{\n\"r\": \"a & b\"\n}",
         {}},
        // A DTD on the network is not fetched: it counts as not read.
        {"the DTD on the network",
         "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>Hello &p;</r>",
         u"",
         {u"'p'", u"The DTD \"http://127.0.0.1:9/r.dtd\" is not fetched from the network."}},
        {"the DTD on the network, nothing it would declare used",
         "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r>a &amp; b</r>",
         u"{\n\"r\": \"a & b\"\n}",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The document is rewritten under the same name each case, so the relative DTD reference
        // always resolves in the temporary directory.
        qv::test::WriteFileBytes(dir / "doc.xml", c.xml);
        const LXML2JSONOptions options;
        LMemChunkBuffer output;
        std::unique_ptr<LValidateResults> results;
        // From the file, and from an editor's text with the document's path.
        const bool fromFile =
            ConvertXMLToJSON(nullptr, qv::test::U16Path(dir / "doc.xml"), &output, results, &options);
        // The same bytes as in-memory text with the file's path. The relative DTD must resolve
        // against that path's directory just as when reading the file.
        LStringInputSource text(qv::U16(c.xml));
        LMemChunkBuffer textOutput;
        std::unique_ptr<LValidateResults> textResults;
        const bool fromText =
            ConvertXMLToJSON(&text, qv::test::U16Path(dir / "doc.xml"), &textOutput, textResults, &options);
        // Success is expected exactly when the case lists no refusal records.
        EXPECT_EQ(fromFile, c.records.empty());
        EXPECT_EQ(fromText, c.records.empty());
        EXPECT_EQ(BufferText(output), c.json);
        EXPECT_EQ(BufferText(textOutput), c.json);
        ASSERT_TRUE(results);
        std::u16string all;
        // All descriptions are joined with newlines, so each expected part may come from any
        // record, in any order.
        for (std::uint32_t i = 0; i < results->GetCount(); ++i)
            all += results->GetResult(i)->GetDescription() + u"\n";
        for (const std::u16string& part : c.records)
            EXPECT_NE(all.find(part), std::u16string::npos) << qv::U8(all);
    }
}

// The parser's memory and the text the conversion builds share the budget: a wide element stops
// in the parser, a deep one whose every line carries its indentation stops in the text.
TEST(XMLToJSON, MemoryBudgetStopsTheConversion) {
    const LXML2JSONOptions options;
    // wide: 100000 attributes on one element, to fill the budget inside the parser.
    std::u16string wide = u"<r";
    for (int i = 0; i < 100000; ++i)
        wide += u" a" + qv::U16(std::to_string(i)) + u"=\"1\"";
    wide += u"/>";
    // deep: 500 nested a elements around 5000 leaves. Each leaf member sits 501 tabs deep, so the
    // indentation alone comes to about 2.5 million characters.
    std::u16string deep;
    for (int i = 0; i < 500; ++i)
        deep += u"<a>";
    // Names of their own: same-named members would share one line as an array.
    for (int i = 0; i < 5000; ++i) {
        const std::u16string name = u"b" + qv::U16(std::to_string(i));
        deep += u"<" + name + u">1</" + name + u">";
    }
    for (int i = 0; i < 500; ++i)
        deep += u"</a>";
    const struct {
        const char* label;
        const std::u16string& xml;
    } cases[] = {{"wide element", wide}, {"deep indentation", deep}};
    // 4 MB passed as the converter's last argument. The expected sentence below states the same
    // figure.
    constexpr std::size_t kBudget = 4u * 1024 * 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LStringInputSource source(c.xml);
        LMemChunkBuffer output;
        std::unique_ptr<LValidateResults> results;
        // Both inputs must be refused under the budget and write nothing.
        EXPECT_FALSE(ConvertXMLToJSON(&source, u"big.xml", &output, results, &options, kBudget));
        EXPECT_FALSE(output.HasData());
        ASSERT_TRUE(results);
        // The budget's sentence must not also appear as the general message; it is expected only
        // as the single record.
        EXPECT_EQ(qv::U8(results->m_generalMessage), "") << "the budget's sentence is the one message";
        ASSERT_EQ(results->GetCount(), 1u);
        EXPECT_EQ(qv::U8(results->GetResult(0)->GetDescription()),
                  "Conversion stopped: the document needs more than 4 MB of memory.");
    }
}

// One element of a million attributes (16.7 MB) converts within the default budget: the
// parser's small blocks per attribute must not cost more than the budget can hold.
TEST(XMLToJSON, AMillionAttributesOnOneElementFitTheBudget) {
    constexpr int kCount = 1000000;
    std::string xml = "<e";
    for (int i = 0; i < kCount; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    xml += "/>";
    qv::test::TempDir dir;
    // Read from a file with no budget argument, so the converter's default budget applies.
    qv::test::WriteFileBytes(dir / "wide.xml", xml);
    LXML2JSONOptions options;
    LMemChunkBuffer output;
    std::unique_ptr<LValidateResults> results;
    // Both the conversion and an empty record list must hold.
    ASSERT_TRUE(ConvertXMLToJSON(nullptr, qv::test::U16Path(dir / "wide.xml"), &output, results, &options));
    ASSERT_TRUE(results);
    EXPECT_EQ(results->GetCount(), 0u);
    const std::string json = qv::U8(BufferText(output));
    // rfind at position 0 returning 0 tests that the text starts with the first member, without
    // copying a prefix.
    EXPECT_EQ(json.rfind("{\n\t\"e\":\n\t{\n\t\t\"a0\": 0,\n", 0), 0u) << json.substr(0, 40);
    // The last attribute's member closes the object with no trailing comma.
    EXPECT_NE(json.find("\t\t\"a999999\": 999999\n\t}\n}"), std::string::npos)
        << json.substr(json.size() - 40);
}

// A deep document costs work in proportion to its output, not to the output times the depth:
// 3,000 nested elements (14 MB of JSON text, most of it indentation) take well under a second
// of CPU time where copying each element's text into its parent's took over ten minutes. The
// conversion runs in a child process under a CPU-time limit of 60 s, far above the one and far
// below the other.
TEST(XMLToJSON, DeepDocumentWorkFollowsTheOutput) {
    // 3000 nested a elements around the text x.
    constexpr int kDepth = 3000;
    std::u16string xml, expected = u"{\n";
    for (int i = 0; i < kDepth; ++i)
        xml += u"<a>";
    xml += u"x";
    for (int i = 0; i < kDepth; ++i)
        xml += u"</a>";
    // The element k levels from the outside is written at k tabs. For k = 1 this appends
    // \t"a":\n\t{\n, the name line followed by its brace at the same indent.
    for (int k = 1; k < kDepth; ++k) {
        const std::u16string indent(static_cast<std::size_t>(k), u'\t');
        expected += indent + u"\"a\":\n" + indent + u"{\n";
    }
    // The innermost element holds only text, so it is a string member at 3000 tabs rather than an
    // object.
    expected += std::u16string(kDepth, u'\t') + u"\"a\": \"x\"";
    // Closes the 2999 objects from 2999 tabs back out to 1, each on its own line.
    for (int k = kDepth - 1; k >= 1; --k)
        expected += u"\n" + std::u16string(static_cast<std::size_t>(k), u'\t') + u"}";
    expected += u"\n}";

    constexpr rlim_t kCPUSeconds = 60;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // Only the child converts; the parent waits and reads how the child ended.
    if (child == 0) {
        // Soft limit 60 s, hard limit 70 s. Passing the soft limit sends SIGXCPU, which the parent
        // checks for. The zero core limit keeps that signal's default action from writing a core
        // file.
        const rlimit cpu{kCPUSeconds, kCPUSeconds + 10};
        const rlimit core{0, 0};
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_CORE, &core);
        std::u16string json;
        std::unique_ptr<LValidateResults> results;
        const bool ok = Convert(xml, LXML2JSONOptions(), json, results);
        // _exit skips the atexit handlers and static destructors copied from the parent. The child
        // reports only through its exit status: 0 for a matching conversion, 1 otherwise.
        _exit(ok && json == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A SIGXCPU death means the conversion used its whole CPU-time allowance.
    const bool outOfTime = WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU;
    ASSERT_FALSE(outOfTime) << "the conversion took more than " << kCPUSeconds << " s of CPU time";
    // Any other signal or abnormal end fails here and prints the raw wait status.
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the conversion failed or its output differs";
}
