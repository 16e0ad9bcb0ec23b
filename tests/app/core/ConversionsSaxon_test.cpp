// The stylesheet steps of the conversions over Saxon in the process's VM, compared with Saxon's
// own command line followed by the converter: XML to JSON after a stylesheet (document and
// files), a JSON document through its associated stylesheet, relative stylesheet paths, the
// editor's unsaved stylesheet text and the failures that end a command.
#include <filesystem>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "app/core/ConversionCommands.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/Utf.h"
#include "tests/app/ConversionFixtures.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/convert/JSONToXML.h"
#include "json/convert/XMLToJSON.h"

namespace {

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

using namespace qv::test::conversions;
// Its output is plain text, not XML, so the converter's parser fails on what the transform
// produced. The failure test expects parserErrors with the output "plain words".
constexpr const char* kText =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text'/><xsl:template match='/'>plain words</xsl:template>"
    "</xsl:stylesheet>";
// An XPath error at line 2.
constexpr const char* kBroken =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:template match='/'><xsl:value-of select='1 +* ('/></xsl:template>"
    "</xsl:stylesheet>";
// The name and tags come back upper-cased in the assertion on page.xsl's output, "PEN,BLUE,FINE",
// once the converter has turned this JSON into XML.
constexpr const char* kData = "{\"name\": \"pen\", \"tags\": [\"blue\", \"fine\"]}";

// Reference conversion with default options and an empty file name, compared against the commands'
// JSON. A failed conversion marks the calling test failed but still returns whatever text the
// buffer holds.
std::u16string ConvertXML(const std::u16string& text) {
    LStringInputSource source(text);
    LMemChunkBuffer output;
    std::unique_ptr<LValidateResults> results;
    const LXML2JSONOptions options;
    EXPECT_TRUE(ConvertXMLToJSON(&source, u"", &output, results, &options));
    std::u16string json;
    output.GetText(json, true);
    return json;
}

// Saxon's own command line over a file.
std::u16string SaxonCommandLine(const fs::path& stylesheet, const fs::path& input) {
    // Converted to UTF-16 so it compares directly with the converter's output and the outcome's
    // fields.
    return U16(SaxonOutput(stylesheet, input));
}

class ConversionsSaxon : public qv::test::SaxonTest {
protected:
    // Returns before writing any input when the base setup leaves m_saxon empty, so nothing below
    // is prepared without an engine.
    void SetUp() override {
        SaxonTest::SetUp();
        if (!m_saxon)
            return;
        // The inputs share the "in" folder, so a relative stylesheet name resolves beside the
        // document and order.json is written next to order.xml.
        fs::create_directory(m_dir / "in");
        WriteFileBytes(m_dir / "in" / "order.xml", kOrder);
        WriteFileBytes(m_dir / "in" / "summary.xsl", kSummary);
        WriteFileBytes(m_dir / "in" / "page.xsl", kJSONPage);
        WriteFileBytes(m_dir / "in" / "text.xsl", kText);
        WriteFileBytes(m_dir / "in" / "broken.xsl", kBroken);
        WriteFileBytes(m_dir / "in" / "data.json", kData);
    }
    // Absolute UTF-16 path of an input, the form in which the outcomes report stylesheet and
    // result paths.
    std::u16string P(const std::string& name) const { return U16Path(m_dir / "in" / name); }

    // Temporary folder holding the inputs; each test gets its own fixture and so its own folder.
    qv::test::TempDir m_dir;
};

} // namespace

// The reference runs Saxon's command line and then converts its output. The commands must produce
// the same JSON for an editor document and for a file of the explorer.
TEST_F(ConversionsSaxon, XMLToJSONAfterTheStylesheetEqualsSaxonThenConvert) {
    const std::u16string expected =
        ConvertXML(SaxonCommandLine(m_dir / "in/summary.xsl", m_dir / "in/order.xml"));
    // Guards that the reference really went through the stylesheet, so a plain conversion of the
    // document could not match it by accident.
    ASSERT_NE(expected.find(u"PEN"), std::u16string::npos) << U8(expected);

    LXML2JSONOptions options;
    options.m_transformFirst = true;
    options.m_stylesheetPath = u"summary.xsl"; // beside the document
    const LEditorDocumentInput document{P("order.xml"), U16(kOrder), u""};
    LXML2JSONDocumentOutcome outcome =
        ConvertDocumentXMLToJSON(m_saxon.get(), options, document, u"order.xml", {});
    ASSERT_EQ(outcome.step, LXML2JSONDocumentOutcome::Step::Converted);
    EXPECT_TRUE(outcome.transformed);
    EXPECT_FALSE(outcome.parserErrors);
    // The relative name comes back resolved against the document's folder.
    EXPECT_EQ(outcome.transform.stylesheetPath, P("summary.xsl"));
    EXPECT_EQ(outcome.json, expected);

    // The files of the explorer: the same JSON written beside the input.
    options.m_stylesheetPath = P("summary.xsl");
    // Uses an absolute stylesheet path this time. Each entry yields one result set; the first
    // result's description is printed only when errors were counted.
    const auto results =
        ConvertFiles(LFileConversion::XMLToJSON, {{0, P("order.xml"), true}}, options, {}, {}, m_saxon.get());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetErrorCount(), 0) << U8(results[0]->GetResult(0)->GetDescription());
    // The JSON lands beside the input under the same stem with a .json extension.
    EXPECT_EQ(U16(qv::test::ReadFileBytes(m_dir / "in/order.json")), expected);

    // Without an engine, or with the option off, the document converts as it is.
    const std::u16string plain = ConvertXML(U16(kOrder));
    // The option is still on here, yet a null engine skips the stylesheet, just as turning the
    // option off does on the next call.
    EXPECT_EQ(ConvertDocumentXMLToJSON(nullptr, options, document, u"order.xml", {}).json, plain);
    options.m_transformFirst = false;
    EXPECT_EQ(ConvertDocumentXMLToJSON(m_saxon.get(), options, document, u"order.xml", {}).json, plain);
}

// Covers the ways the stylesheet step can end a command or hand on output the converter rejects,
// and reports which step the outcome stopped at.
TEST_F(ConversionsSaxon, XMLToJSONStylesheetFailuresEndOrShowTheOutput) {
    using Step = LXML2JSONDocumentOutcome::Step;
    LXML2JSONOptions options;
    options.m_transformFirst = true;

    // A relative stylesheet of an unsaved document: nothing runs.
    options.m_stylesheetPath = u"summary.xsl";
    LXML2JSONDocumentOutcome outcome =
        ConvertDocumentXMLToJSON(m_saxon.get(), options, {u"", U16(kOrder), u""}, u"Untitled3", {});
    EXPECT_EQ(outcome.step, Step::UnsavedRelative);
    EXPECT_TRUE(outcome.json.empty());

    // A broken stylesheet: its errors belong to it, with their line.
    options.m_stylesheetPath = P("broken.xsl");
    outcome = ConvertDocumentXMLToJSON(m_saxon.get(), options, {P("order.xml"), U16(kOrder), u""},
                                       u"order.xml", {});
    // The results are attributed to the stylesheet, not to the document: the set's path, each
    // result's file and the line all point into broken.xsl.
    ASSERT_EQ(outcome.step, Step::TransformFailed);
    ASSERT_TRUE(outcome.transform.results);
    ASSERT_GT(outcome.transform.results->GetCount(), 0u);
    EXPECT_TRUE(outcome.transform.resultsInStylesheet);
    EXPECT_EQ(outcome.transform.results->m_path, P("broken.xsl"));
    EXPECT_EQ(outcome.transform.results->GetResult(0)->m_file, P("broken.xsl"));
    EXPECT_EQ(outcome.transform.results->GetResult(0)->m_line, 2u);

    // Text that is no XML: the parser's errors with the transformed text and its name; an unsaved
    // document names it by its title.
    options.m_stylesheetPath = P("text.xsl");
    using Named = std::tuple<std::u16string, std::u16string, std::u16string>;
    // Saved documents name the transformed text by their file stem plus ".output", while unsaved
    // ones use their title: "order.xml" gives "order.output" and "Untitled3" gives
    // "Untitled3.output".
    for (const auto& [path, name, expected] : {Named{P("order.xml"), u"order.xml", u"order.output"},
                                               Named{u"", u"Untitled3", u"Untitled3.output"}}) {
        outcome = ConvertDocumentXMLToJSON(m_saxon.get(), options, {path, U16(kOrder), u""}, name, {});
        // The step still reports Converted; the parser's failure shows only in parserErrors and
        // its results, and no JSON is produced.
        ASSERT_EQ(outcome.step, Step::Converted);
        EXPECT_TRUE(outcome.parserErrors);
        ASSERT_TRUE(outcome.parserResults);
        EXPECT_GT(outcome.parserResults->GetErrorCount(), 0);
        EXPECT_EQ(outcome.transform.output, u"plain words");
        EXPECT_EQ(outcome.transformedName, expected);
        EXPECT_TRUE(outcome.json.empty()) << U8(outcome.json);
    }

    // The stylesheet open in the editor runs with its unsaved text.
    options.m_stylesheetPath = P("broken.xsl");
    // The callback supplies editor text for the stylesheet's path. Returning the summary
    // stylesheet for broken.xsl makes the run succeed even though the file on disk is broken.
    outcome = ConvertDocumentXMLToJSON(m_saxon.get(), options, {P("order.xml"), U16(kOrder), u""},
                                       u"order.xml", [&](const std::u16string& path, std::u16string& text) {
                                           if (path != P("broken.xsl"))
                                               return false;
                                           text = U16(kSummary);
                                           return true;
                                       });
    ASSERT_EQ(outcome.step, Step::Converted);
    EXPECT_NE(outcome.json.find(u"PEN"), std::u16string::npos) << U8(outcome.json);
}

// The stylesheet associated with a JSON document runs over the XML the converter makes of it. The
// output must match Saxon's command line over that same XML.
TEST_F(ConversionsSaxon, StylesheetOverJSON) {
    using Step = LStylesheetOnJSONOutcome::Step;
    // Saxon's command line over the XML the converter makes of the JSON.
    LMemChunkBuffer xml;
    // Builds the reference input by converting the JSON to XML and writing it to a file for
    // Saxon's command line.
    ASSERT_TRUE(ConvertJSONToXML(U16(kData), u"", xml));
    std::u16string xmlText;
    xml.GetText(xmlText, true);
    WriteFileBytes(m_dir / "data-as.xml", U8(xmlText));
    const std::u16string expected = SaxonCommandLine(m_dir / "in/page.xsl", m_dir / "data-as.xml");
    ASSERT_NE(expected.find(u"PEN,BLUE,FINE"), std::u16string::npos) << U8(expected);

    // The document's third field names its stylesheet. The output name is the document name with
    // ".html" in place of ".json".
    LStylesheetOnJSONOutcome outcome =
        ApplyStylesheetToJSON(m_saxon.get(), {P("data.json"), U16(kData), u"page.xsl"}, u"data.json", {});
    ASSERT_EQ(outcome.step, Step::Transformed);
    EXPECT_EQ(outcome.transform.stylesheetPath, P("page.xsl"));
    EXPECT_EQ(outcome.outputName, u"data.html");
    EXPECT_EQ(outcome.transform.output, expected);

    struct Case {
        const char* what;
        LEditorDocumentInput document;
        bool engine;
        Step step;
    };
    // One case per step the command can stop at. An unsaved document accepts only an absolute
    // stylesheet path, and both a broken file and a nonexistent one end as Failed.
    const Case cases[] = {
        {"no stylesheet", {P("data.json"), U16(kData), u""}, true, Step::NoStylesheet},
        {"no engine", {P("data.json"), U16(kData), u"page.xsl"}, false, Step::NoEngine},
        {"broken JSON", {P("data.json"), u"{\"a\": [1,", u"page.xsl"}, true, Step::ParserError},
        {"relative, unsaved", {u"", U16(kData), u"page.xsl"}, true, Step::UnsavedRelative},
        {"absolute, unsaved", {u"", U16(kData), P("page.xsl")}, true, Step::Transformed},
        {"broken stylesheet", {P("data.json"), U16(kData), u"broken.xsl"}, true, Step::Failed},
        {"missing stylesheet", {P("data.json"), U16(kData), u"gone.xsl"}, true, Step::Failed},
    };
    for (const Case& c : cases) {
        // Every case passes "Untitled1" as the name, so the one Transformed case, an unsaved
        // document, is named "Untitled1.html".
        outcome = ApplyStylesheetToJSON(c.engine ? m_saxon.get() : nullptr, c.document, u"Untitled1", {});
        EXPECT_EQ(outcome.step, c.step) << c.what;
        if (c.step == Step::Transformed) {
            EXPECT_EQ(outcome.outputName, u"Untitled1.html");
        }
    }
    // Even a failed run keeps the stylesheet's results and marks them as belonging to it.
    outcome =
        ApplyStylesheetToJSON(m_saxon.get(), {P("data.json"), U16(kData), u"broken.xsl"}, u"data.json", {});
    ASSERT_TRUE(outcome.transform.results);
    EXPECT_TRUE(outcome.transform.resultsInStylesheet);
    EXPECT_GT(outcome.transform.results->GetCount(), 0u);
}
