// Schematron validation through Saxon with the program folder's skeletons, on copies of the
// fixtures (compiled stylesheets are written beside the schema).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/java/LJavaRuntime.h"
#include "engine/java/LJavaStop.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/OneBusyCore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;
using qv::test::U16Path;

namespace {

std::string Describe(const LValidateResults& results) {
    std::string text;
    // The same rendering as in the report tests: type, XPath and description per record, in order.
    for (const auto& record : results.GetRecords())
        text += std::to_string(record->m_type) + "|" + U8(record->m_xpath) + "|" + U8(record->m_description) +
                "\n";
    return text;
}

// The settings of a first start: the program folder's skeletons and pre-processes.
LSchematronSettings DefaultSettings() {
    // SetDefaultToolPaths fills the tool paths from the build tree's share folder; only the
    // Schematron part of the settings is returned, as a copy.
    LAppSettingsData defaults;
    defaults.SetDefaultToolPaths(U16Path(qv::test::BuildDir() / "share/quorvin"), u"");
    return defaults.m_SchematronSettings;
}

int CountFiles(const fs::path& folder) {
    int count = 0;
    // Counts every entry below the folder, folders included, so a file or folder a run leaves
    // behind changes the count.
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(folder))
        ++count;
    return count;
}

class SchematronSaxon : public qv::test::SaxonTest {
protected:
    void SetUp() override {
        SaxonTest::SetUp();
        // When the base class skipped the test or failed fatally, nothing more is set up and the
        // fixtures are never copied.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(m_saxon->GetProblem(), u"");
        // Tests run on a copy of the fixtures in a temporary folder, so anything a run writes
        // beside the schema lands there and can be counted.
        fs::copy(qv::test::DataPath("schematron"), m_dir.path(), fs::copy_options::recursive);
        m_settings = DefaultSettings();
        // The baseline for the checks that nothing is left behind; files a test writes itself have
        // to be added to it.
        m_fixtureFiles = CountFiles(m_dir.path());
    }

    std::u16string Path(const char* name) const { return U16Path(m_dir / name); }

    // An engine set up as the desktop program does, with the schema selected when given.
    std::unique_ptr<LSchematron_XSLEngine> Engine(const char* schema = nullptr) {
        // The engine is given the addresses of m_saxon and m_settings;
        // SchemaFromTheProcessingInstruction relies on a settings change made after the engine
        // exists reaching it.
        auto engine = std::make_unique<LSchematron_XSLEngine>(m_saxon.get(), &m_settings);
        engine->m_writeTemporaryStylesheet = m_settings.m_transformFromDisk;
        if (schema) {
            // The second argument is true where a path is given and false where schema text is
            // given, as in InMemoryDocumentAndSchemaText.
            engine->SetSchema(Path(schema), true);
            LXMLInfo info;
            // SelectSkeletonXSL picks the skeleton from the schema's header information, which is
            // scanned here with the configured processing-instruction name. Without a schema
            // nothing is picked here, and the schema comes from each document, as
            // SchemaFromTheProcessingInstruction shows.
            ScanXMLInfo(nullptr, Path(schema), info, m_settings.m_piName.c_str(), false);
            engine->SelectSkeletonXSL(info);
        }
        return engine;
    }

    std::unique_ptr<LValidateResults> Check(LSchematron_XSLEngine& engine, const char* document) {
        LValidateItem item;
        item.m_path = Path(document);
        // Null when the engine finds no schema for the document, as
        // SchemaFromTheProcessingInstruction expects.
        return engine.Validate(item);
    }

    LSchematronSettings m_settings;
    qv::test::TempDir m_dir;
    int m_fixtureFiles = 0;
};

// Types 3, 2 and 1 come from a report, failed asserts and a warning. Of the five records, only the
// three of type 2 count in GetErrorCount. The fourth joins the assert text and its diagnostic with
// a space.
const char* kInvalidOrderRecords = "3|/orders/order[1]|Rush order o2.\n"
                                   "2|/orders/order[1]/line[1]|Quantity of a must be positive.\n"
                                   "1|/orders/order[1]/line[2]|Line é has no price: café.\n"
                                   "2|/orders/order[2]|An order has an id. Add an id attribute.\n"
                                   "2|/orders/order[2]|An order has at least one line.\n";

} // namespace

TEST_F(SchematronSaxon, SVRLAndTextReports) {
    // Both ways of applying the stylesheet must give the same records and leave the folder as it
    // was.
    for (bool fromDisk : {true, false}) {
        m_settings.m_transformFromDisk = fromDisk;
        auto engine = Engine("order.sch");
        EXPECT_TRUE(engine->GetSVRLMode());
        // For order.sch with SVRL on, the skeleton picked is the SVRL one for XSLT 2 in the build
        // tree's share folder.
        EXPECT_EQ(engine->GetSkeletonPath(),
                  U16Path(qv::test::BuildDir() / "share/quorvin/Schematron/isoXSL/iso_svrl_for_xslt2.xsl"));
        auto valid = Check(*engine, "order-valid.xml");
        ASSERT_TRUE(valid);
        EXPECT_TRUE(valid->m_done && valid->m_valid && valid->IsRulesCheck());
        EXPECT_EQ(valid->m_generalMessage, u"Checked against " + Path("order.sch"));
        EXPECT_EQ(valid->GetOutcome(), LValidateResults::Outcome::Passed);

        auto invalid = Check(*engine, "order-invalid.xml");
        ASSERT_TRUE(invalid);
        EXPECT_TRUE(invalid->m_done);
        EXPECT_FALSE(invalid->m_valid);
        EXPECT_EQ(Describe(*invalid), kInvalidOrderRecords);
        EXPECT_EQ(invalid->GetErrorCount(), 3);
        EXPECT_EQ(invalid->m_path, Path("order-invalid.xml"));
        // The caller's schema stays; the compiled stylesheet was removed.
        EXPECT_EQ(engine->GetSchemaPath(), Path("order.sch"));
        // After a run the compiled stylesheet path is empty again and the file count matches the
        // baseline, whether or not the stylesheet was written to disk.
        EXPECT_EQ(engine->GetFinalStylesheetPath(), u"");
        EXPECT_EQ(CountFiles(m_dir.path()), m_fixtureFiles);
    }

    // With SVRL off, every message becomes a type-2 record without an XPath and the diagnostic
    // text is not appended. The error count stays zero, though the result is invalid.
    m_settings.m_useSVRL = false;
    auto engine = Engine("order.sch");
    EXPECT_FALSE(engine->GetSVRLMode());
    auto invalid = Check(*engine, "order-invalid.xml");
    ASSERT_TRUE(invalid);
    EXPECT_EQ(Describe(*invalid), "2||Rush order o2.\n2||Quantity of a must be positive.\n"
                                  "2||Line é has no price: café.\n2||An order has an id.\n"
                                  "2||An order has at least one line.\n");
    EXPECT_EQ(invalid->GetErrorCount(), 0);
    EXPECT_FALSE(invalid->m_valid);
    auto valid = Check(*engine, "order-valid.xml");
    EXPECT_TRUE(valid && valid->m_valid);
}

TEST_F(SchematronSaxon, InMemoryDocumentAndSchemaText) {
    auto engine = Engine("order.sch");
    // The document exists only as this text; item.m_text points at it while m_path names a file
    // that is never written.
    const std::u16string text = u"<order id='m'><line sku='z' qty='0' price='1'/></order>";
    LValidateItem item;
    item.m_path = Path("unsaved.xml");
    item.m_text = &text;
    auto results = engine->Validate(item);
    ASSERT_TRUE(results);
    EXPECT_EQ(Describe(*results), "2|/order/line|Quantity of z must be positive.\n");

    // A schema given as text only: no temporary file, no "Checked against".
    auto textual = Engine();
    // The schema is read into memory and converted to UTF-16; only its text reaches the engine,
    // with no path.
    const LStringInputSource schema(U16(qv::test::ReadFileBytes(m_dir / "order.sch")));
    textual->SetSchema(schema.GetText(), false);
    LXMLInfo info;
    // Scanned from the in-memory source, with an empty path and no processing-instruction name.
    ASSERT_TRUE(ScanXMLInfo(&schema, u"", info, nullptr, false));
    textual->SelectSkeletonXSL(info);
    auto fromText = Check(*textual, "order-valid.xml");
    ASSERT_TRUE(fromText);
    EXPECT_TRUE(fromText->m_valid);
    EXPECT_EQ(fromText->m_generalMessage, u"");
    EXPECT_FALSE(textual->IsSchemaTextEmpty()) << "the caller's text stays";
    auto again = Check(*textual, "order-invalid.xml");
    ASSERT_TRUE(again);
    // The same schema text serves a second check and gives the five records of order-invalid.xml.
    EXPECT_EQ(again->GetCount(), 5u);
}

TEST_F(SchematronSaxon, IncludeAndAbstractPatternPreProcesses) {
    // Written into the copied folder; the first of its two lines has no sku attribute.
    qv::test::WriteFileBytes(m_dir / "doc.xml", "<order><line qty='1'/><line sku='s' qty='1'/></order>");
    auto included = Check(*Engine("include-main.sch"), "doc.xml");
    ASSERT_TRUE(included);
    EXPECT_EQ(Describe(*included), "2|/order/line[1]|A line names its article.\n");
    auto expanded = Check(*Engine("abstract.sch"), "doc.xml");
    ASSERT_TRUE(expanded);
    EXPECT_EQ(Describe(*expanded), "2|/order|Every order needs a customer.\n");

    // Without the pre-process the skeleton never sees the included rule.
    m_settings.m_doPreProcess = false;
    auto unresolved = Check(*Engine("include-main.sch"), "doc.xml");
    ASSERT_TRUE(unresolved);
    EXPECT_EQ(Describe(*unresolved), "");
}

TEST_F(SchematronSaxon, Xslt2QueryBinding) {
    auto results = Check(*Engine("xslt2.sch"), "xslt2.xml");
    ASSERT_TRUE(results);
    EXPECT_EQ(Describe(*results), "2|/order/line[2]|Article abc-12 is not AAA-999.\n"
                                  "2|/order/line[2]|Quantity 2.5 is not whole.\n");
}

TEST_F(SchematronSaxon, SchemaFromTheProcessingInstruction) {
    // No schema is given, so it is taken from the processing instruction in pi-instance.xml, which
    // leads to order.sch in the same folder.
    auto engine = Engine();
    auto results = Check(*engine, "pi-instance.xml");
    ASSERT_TRUE(results);
    EXPECT_EQ(results->m_generalMessage, u"Checked against " + Path("order.sch"));
    EXPECT_EQ(Describe(*results), "2|/order/line|Quantity of x must be positive.\n");
    // Nothing of the run stays: schema, compiled stylesheet, temporary file.
    EXPECT_EQ(engine->GetSchema(), u"");
    EXPECT_EQ(engine->GetFinalStylesheetPath(), u"");
    EXPECT_EQ(CountFiles(m_dir.path()), m_fixtureFiles);
    // A document without the instruction gives no results object.
    EXPECT_EQ(Check(*engine, "order-valid.xml"), nullptr);
    // The engine reads the name through its settings pointer, so clearing it now makes even
    // pi-instance.xml give no results.
    m_settings.m_piName.clear();
    EXPECT_EQ(Check(*engine, "pi-instance.xml"), nullptr);
}

TEST_F(SchematronSaxon, FileAtTheTemporaryPathIsLeftAlone) {
    // _xsl_order.sch is the name beside the schema that a temporary stylesheet for order.sch would
    // take; a file already there must keep its content.
    qv::test::WriteFileBytes(m_dir / "_xsl_order.sch", "not ours");
    auto engine = Engine("order.sch");
    auto results = Check(*engine, "order-invalid.xml");
    ASSERT_TRUE(results);
    EXPECT_EQ(Describe(*results), kInvalidOrderRecords) << "applied from memory";
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "_xsl_order.sch"), "not ours");

    // A link there is not followed either.
    fs::remove(m_dir / "_xsl_order.sch");
    // The link points at a file that does not exist; had the engine written through it, target.txt
    // would appear.
    fs::create_symlink(m_dir / "target.txt", m_dir / "_xsl_order.sch");
    results = Check(*engine, "order-valid.xml");
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_valid);
    EXPECT_FALSE(fs::exists(m_dir / "target.txt"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "_xsl_order.sch"));
}

// Forwards to Saxon and notes, at every call, the files beside the schema whose name starts with
// "_xsl_": a run that wrote one would leave it there when it is killed.
class FolderWatchingEngine : public LXSLEngine {
public:
    // Wraps another engine by reference, which must outlive this one, and lists the matching files
    // it sees in the given folder.
    FolderWatchingEngine(LXSLEngine& engine, fs::path folder)
        : m_engine(engine), m_folder(std::move(folder)) {}
    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        // The folder is read before each transform, so a file written by an earlier step of the
        // same run shows up at the next one.
        Look();
        return m_engine.Transform(request, messages);
    }
    std::vector<std::string> m_seen;

private:
    void Look() {
        // rfind with start position 0 can only match at the start, which makes it a starts-with
        // test; a file seen at several calls is listed each time.
        for (const auto& entry : fs::directory_iterator(m_folder))
            if (entry.path().filename().string().rfind("_xsl_", 0) == 0)
                m_seen.push_back(entry.path().filename().string());
    }
    LXSLEngine& m_engine;
    fs::path m_folder;
};

// From disk, the validation stylesheet resolves its relative references from the schema's folder
// as before, but nothing is written there: a run that is killed leaves nothing behind.
TEST_F(SchematronSaxon, FromDiskNothingIsWrittenBesideTheSchema) {
    // The schema's relative document('codes.xml') must resolve from the schema's folder, so
    // codes.xml sits beside it.
    qv::test::WriteFileBytes(m_dir / "codes.xml", "<codes><code>a</code></codes>");
    qv::test::WriteFileBytes(
        m_dir / "lookup.sch",
        R"(<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>)"
        R"(<rule context="item"><assert test=". = document('codes.xml')//code">Unknown code <value-of select="."/>.</assert>)"
        R"(</rule></pattern></schema>)");
    // Only b is missing from codes.xml, so one record is expected, on the second item.
    qv::test::WriteFileBytes(m_dir / "items.xml", "<items><item>a</item><item>b</item></items>");
    m_settings.m_transformFromDisk = true;
    FolderWatchingEngine watching(*m_saxon, m_dir.path());
    LSchematron_XSLEngine engine(&watching, &m_settings);
    // The temporary stylesheet is asked for, yet the watcher must see no _xsl_ file at any
    // transform.
    engine.m_writeTemporaryStylesheet = true;
    engine.SetSchema(Path("lookup.sch"), true);
    LXMLInfo info;
    ScanXMLInfo(nullptr, Path("lookup.sch"), info, m_settings.m_piName.c_str(), false);
    engine.SelectSkeletonXSL(info);
    auto results = Check(engine, "items.xml");
    ASSERT_TRUE(results);
    EXPECT_EQ(Describe(*results), "2|/items/item[2]|Unknown code b.\n") << U8(results->m_generalMessage);
    EXPECT_EQ(watching.m_seen, std::vector<std::string>());
}

TEST_F(SchematronSaxon, ReusedCompiledStylesheet) {
    auto engine = Engine("order.sch");
    std::u16string stylesheet, error;
    // PreprocessSchema with a null argument, then CompileSchema, gives the validation stylesheet's
    // text, which is written out and set as the final stylesheet.
    ASSERT_TRUE(engine->PreprocessSchema(nullptr));
    ASSERT_TRUE(engine->CompileSchema(stylesheet, error)) << U8(error);
    qv::test::WriteFileBytes(m_dir / "compiled.xsl", U8(stylesheet));
    engine->SetFinalStylesheetPath(Path("compiled.xsl"));
    // Compilations are counted from here: three checks with the final stylesheet must add exactly
    // one.
    const int compiles = m_saxon->GetCompileCount();
    for (const char* name : {"order-valid.xml", "order-invalid.xml", "order-valid.xml"}) {
        auto results = Check(*engine, name);
        ASSERT_TRUE(results);
        EXPECT_EQ(results->m_valid, std::string(name) == "order-valid.xml");
    }
    EXPECT_EQ(m_saxon->GetCompileCount(), compiles + 1) << "compiled once, kept by the engine";
    EXPECT_EQ(engine->GetFinalStylesheetPath(), Path("compiled.xsl"));
    EXPECT_TRUE(fs::exists(m_dir / "compiled.xsl"));

    // Output that is not SVRL never passes.
    qv::test::WriteFileBytes(m_dir / "text.xsl",
                             "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='text'/><xsl:template match='/'>all fine</xsl:template>"
                             "</xsl:stylesheet>");
    engine->SetFinalStylesheetPath(Path("text.xsl"));
    auto unread = Check(*engine, "order-valid.xml");
    ASSERT_TRUE(unread);
    EXPECT_FALSE(unread->m_valid);
    EXPECT_FALSE(unread->Passed());
    EXPECT_EQ(U8(unread->m_generalMessage).rfind("Unable to read the SVRL report!\nLine 1, column 1: ", 0),
              0u)
        << U8(unread->m_generalMessage);
}

TEST_F(SchematronSaxon, EveryFailureStage) {
    // Four files are written here for the cases below; the closing file count allows for exactly
    // these four.
    const std::u16string failing = Path("failing.xsl");
    qv::test::WriteFileBytes(
        m_dir / "failing.xsl",
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><xsl:sequence select=\"error((), 'pre-process broke')\"/>"
        "</xsl:template></xsl:stylesheet>");
    // A text stylesheet with empty output, used as the skeleton to make the compile step give
    // nothing.
    qv::test::WriteFileBytes(m_dir / "empty.xsl",
                             "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='text'/><xsl:template match='/'/></xsl:stylesheet>");
    // The skeleton makes a stylesheet whose test is not XPath: it fails when applied.
    qv::test::WriteFileBytes(m_dir / "bad-test.sch",
                             "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'><sch:pattern>"
                             "<sch:rule context='order'><sch:assert test='@@'>x</sch:assert></sch:rule>"
                             "</sch:pattern></sch:schema>");
    // An unclosed root element: not well-formed, so the skeleton cannot read it.
    qv::test::WriteFileBytes(m_dir / "broken.sch",
                             "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'>");

    struct Case {
        const char* label;
        const char* schema;
        // Changes one setting on a fresh copy of the defaults to make one stage fail.
        std::function<void(LSchematronSettings&)> change;
        std::string message; // the general message starts with it
    };
    // The failing stages come in the order a run meets them: each pre-process missing or failing,
    // the skeleton missing, compilation failing or empty, and applying. In the skeleton case the
    // configured path names the XSLT 1 ISO skeleton, yet the expected message names the SVRL XSLT
    // 2 skeleton in that folder.
    const Case cases[] = {
        {"includes stylesheet missing", "order.sch", [](auto& s) { s.m_preProcessXSL.clear(); },
         "The XSL includes pre-process stylesheet is not provided!\n"},
        {"includes step failed", "order.sch", [&](auto& s) { s.m_preProcessXSL = failing; },
         "Error on transforming the Schematron schema with the includes pre-process XSL!\npre-process broke"},
        {"abstract stylesheet missing", "order.sch", [](auto& s) { s.m_abstractXSL.clear(); },
         "The XSL abstract patterns pre-process stylesheet is not provided!\n"},
        {"abstract step failed", "order.sch", [&](auto& s) { s.m_abstractXSL = failing; },
         "Error on transforming the Schematron schema with the abstract patterns pre-process XSL!\n"
         "pre-process broke"},
        {"skeleton missing", "order.sch",
         [&](auto& s) { s.m_isoSkeletonPath = Path("nowhere/iso_schematron_skeleton_for_xslt1.xsl"); },
         "Unable to transform Schematron schema to XSL!\nThe Schematron transformation XSL does not exist "
         "at: " +
             U8(Path("nowhere/iso_svrl_for_xslt2.xsl"))},
        {"compilation failed", "broken.sch", [](auto& s) { s.m_doPreProcess = s.m_doAbstract = false; },
         "Unable to transform Schematron schema to XSL!\n"},
        {"compilation gave nothing", "order.sch",
         [&](auto& s) {
             // SVRL is switched off, so this path and not an SVRL skeleton is the one used.
             s.m_useSVRL = false;
             s.m_isoSkeletonPath = Path("empty.xsl");
         },
         "Transformation of Schematron schema to XSL has an empty output!\n"},
        {"applying failed", "bad-test.sch", [](auto&) {}, "Unable to apply final schema XSL!\n"},
    };
    for (const auto& c : cases) {
        // Settings are reset for each case, so no change carries over to the next.
        m_settings = DefaultSettings();
        c.change(m_settings);
        auto engine = Engine(c.schema);
        auto results = Check(*engine, "order-valid.xml");
        ASSERT_TRUE(results) << c.label;
        EXPECT_FALSE(results->m_done) << c.label;
        EXPECT_EQ(results->GetOutcome(), LValidateResults::Outcome::NotDone) << c.label;
        EXPECT_EQ(U8(results->m_generalMessage).rfind(c.message, 0), 0u)
            << c.label << ": " << U8(results->m_generalMessage);
        // Every prefix here is non-empty, so this asks for a message of more than one character.
        EXPECT_GT(results->m_generalMessage.size(), c.message.size() == 0 ? 0 : 1) << c.label;
        EXPECT_EQ(engine->GetFinalStylesheetPath(), u"") << c.label;
        // The baseline plus the four files written above: no failing stage leaves a file behind.
        EXPECT_EQ(CountFiles(m_dir.path()), m_fixtureFiles + 4) << c.label << ": nothing left behind";
    }
}

TEST_F(SchematronSaxon, Schematron15Schema) {
    auto engine = Engine("schematron15.sch");
    // schematron15.sch does not get SVRL mode, and with no 1.5 skeleton configured the message
    // ends on an empty path.
    EXPECT_FALSE(engine->GetSVRLMode());
    auto results = Check(*engine, "order-valid.xml");
    ASSERT_TRUE(results);
    EXPECT_EQ(results->m_generalMessage, u"Unable to transform Schematron schema to XSL!\nThe Schematron "
                                         u"transformation XSL does not exist at: ");

    // With a skeleton of one's own, its output is read as text although SVRL is switched on. (The
    // abstract-patterns pre-process keeps ISO elements only.)
    qv::test::WriteFileBytes(
        m_dir / "skeleton15.xsl",
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'"
        " xmlns:axsl='urn:alias' xmlns:s='http://www.ascc.net/xml/schematron'>"
        "<xsl:namespace-alias stylesheet-prefix='axsl' result-prefix='xsl'/>"
        "<xsl:template match='/'><axsl:stylesheet version='2.0'><axsl:output method='text'/>"
        "<axsl:template match='/'><xsl:for-each select='//s:assert'>"
        "<axsl:for-each select='//{../@context}[not({@test})]'><xsl:value-of select='.'/>"
        "<axsl:value-of select='codepoints-to-string(10)'/></axsl:for-each></xsl:for-each></axsl:template>"
        "</axsl:stylesheet></xsl:template></xsl:stylesheet>");
    m_settings.m_doAbstract = false;
    // The hand-written skeleton makes a text stylesheet that, for each assert, writes the assert's
    // text once per context element failing its test, one per line.
    m_settings.m_schematron15SkeletonPath = Path("skeleton15.xsl");
    // Two of the three lines have no sku, so two records are expected, as text records without an
    // XPath.
    qv::test::WriteFileBytes(m_dir / "lines.xml", "<order><line/><line sku='1'/><line/></order>");
    engine = Engine("schematron15.sch");
    EXPECT_EQ(engine->GetSkeletonPath(), Path("skeleton15.xsl"));
    results = Check(*engine, "lines.xml");
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_done) << U8(results->m_generalMessage);
    EXPECT_EQ(Describe(*results), "2||A line names its article.\n2||A line names its article.\n");
    EXPECT_FALSE(results->m_valid);
}

TEST_F(SchematronSaxon, BrokenDocumentIsNotValid) {
    // The line element is never closed, so the document is not well-formed and the failure comes
    // at the applying stage.
    qv::test::WriteFileBytes(m_dir / "broken.xml", "<order id='1'><line></order>");
    auto results = Check(*Engine("order.sch"), "broken.xml");
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->m_done);
    EXPECT_FALSE(results->Passed());
    EXPECT_EQ(U8(results->m_generalMessage).rfind("Unable to apply final schema XSL!\n", 0), 0u);
}

// Documents checked side by side, or in groups on one worker, give what each check one after the
// other gives, in the items' order and on the calling thread: the validation stylesheet (made
// from the schema, or a final stylesheet file) compiled once for every worker, records, broken
// and missing documents, text output alike. More items than one group, on one worker and on
// several (groups of two items on two workers, of one on three).
TEST_F(SchematronSaxon, SideBySideAsOneAfterTheOther) {
    qv::test::WriteFileBytes(m_dir / "broken.xml", "<order id='1'><line></order>");
    // Six rounds of seven names make 42 items, more than one group for each worker count;
    // missing.xml is never written.
    std::vector<std::string> names;
    for (int round = 0; round < 6; ++round)
        for (const char* name : {"order-invalid.xml", "order-valid.xml", "broken.xml", "missing.xml",
                                 "order-invalid.xml", "order-valid.xml", "invoice.xml"})
            names.push_back(name);
    // Sums a result up in one comparable string. No result gives (none), and a result without a
    // path gives its first message line alone. Otherwise the string holds path, first line, done
    // and valid as digits, then the records.
    auto outcome = [](const LValidateResults* results) {
        if (!results)
            return std::string("(none)");
        std::string text = U8(results->m_generalMessage);
        text = text.substr(0, text.find('\n')); // the first line: a parser's words may vary
        return results->m_path.empty()
                   ? text
                   : U8(results->m_path) + "|" + text + "|" + std::to_string(results->m_done) +
                         std::to_string(results->m_valid) + "\n" + Describe(*results);
    };
    std::u16string compiled, error;
    {
        // Compiled once here and written to compiled.xsl, for the cases that use a final
        // stylesheet file.
        auto engine = Engine("order.sch");
        ASSERT_TRUE(engine->PreprocessSchema(nullptr));
        ASSERT_TRUE(engine->CompileSchema(compiled, error)) << U8(error);
        qv::test::WriteFileBytes(m_dir / "compiled.xsl", U8(compiled));
    }
    for (const bool svrl : {true, false}) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(svrl ? "SVRL" : "text") + (fromFile ? ", final stylesheet file" : ""));
            m_settings.m_useSVRL = svrl;
            std::vector<std::string> expected;
            // The expected outcomes come from one engine checking each item in turn.
            auto one = Engine("order.sch");
            if (fromFile)
                one->SetFinalStylesheetPath(Path("compiled.xsl"));
            for (const std::string& name : names)
                expected.push_back(outcome(Check(*one, name.c_str()).get()));

            for (const unsigned workers : {1u, 2u, 3u}) {
                SCOPED_TRACE(std::to_string(workers) + " workers");
                auto engine = Engine("order.sch");
                if (fromFile)
                    engine->SetFinalStylesheetPath(Path("compiled.xsl"));
                // One item per name, in the same order as the expected list.
                std::vector<LValidateItem> items(names.size());
                for (std::size_t i = 0; i < names.size(); ++i)
                    items[i].m_path = Path(names[i].c_str());
                const int compiles = m_saxon->GetCompileCount();
                const std::thread::id caller = std::this_thread::get_id();
                std::vector<std::string> got;
                engine->ValidateEach(items, workers,
                                     [&](std::size_t index, std::unique_ptr<LValidateResults> results) {
                                         // Results must arrive in item order and on the thread
                                         // that called ValidateEach.
                                         EXPECT_EQ(index, got.size());
                                         EXPECT_EQ(std::this_thread::get_id(), caller) << "delivered here";
                                         got.push_back(outcome(results.get()));
                                     });
                EXPECT_EQ(got, expected);
                EXPECT_EQ(m_saxon->GetCompileCount(), compiles)
                    << "compiled by the one-after-the-other run, kept";
            }
        }
    }
}

// A stop ends the checks in hand on every worker at their next step, also with the workers
// squeezed onto one busy core, and no item after them starts: the stopped ones say so, the rest
// give no results. With a stop, even one worker runs the checks (the Java thread has no stop).
TEST_F(SchematronSaxon, AStopEndsTheChecksInHandOnEveryWorker) {
    // The assert's test sums over two nested ranges of a billion each, so a check is still running
    // when the stop comes.
    qv::test::WriteFileBytes(
        m_dir / "endless.sch",
        R"(<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>)"
        R"(<rule context="/*"><assert test="sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 )"
        R"(return string-length(name(current()))) gt 0">ends</assert></rule></pattern></schema>)");
    qv::test::OneBusyCore core;
    // The test requires the pinning to one busy core to have worked.
    ASSERT_TRUE(core.pinned());
    for (const unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        auto engine = Engine("endless.sch");
        // Two items more than workers: the first items, one per worker, are in hand when the stop
        // comes, and the last two must never start.
        std::vector<LValidateItem> items(workers + 2);
        for (LValidateItem& item : items)
            item.m_path = Path("order-valid.xml");
        LJavaStop stop;
        bool allInHand = false;
        std::thread stopper([&] {
            // Polls every 5 ms until every worker is inside a stoppable check, giving up after two
            // minutes; the stop is requested either way, so the test cannot hang.
            const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            // allInHand keeps the last poll's result for the check after the join.
            while (!(allInHand = GetJavaRuntime().CountWorkersUnderAStop() == workers) &&
                   std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stop.Request();
        });
        std::vector<std::string> got;
        engine->ValidateEach(
            items, workers,
            [&](std::size_t index, std::unique_ptr<LValidateResults> results) {
                EXPECT_EQ(index, got.size());
                got.push_back(results ? U8(results->m_generalMessage) : "(none)");
            },
            &stop);
        stopper.join();
        EXPECT_TRUE(allInHand) << "every worker was in the rule when the stop came";
        ASSERT_EQ(got.size(), items.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            // The first items, one per worker, report the stop in their message; every later item
            // gives no results at all.
            if (i < workers) {
                EXPECT_NE(got[i].find("The transformation was stopped."), std::string::npos) << got[i];
            } else {
                EXPECT_EQ(got[i], "(none)");
            }
        }
    }
}

namespace {

// Validation stylesheets kept between runs: each run has an XSLT engine of its own, as a new
// process has, so what it compiles shows whether the kept stylesheet served.
class SchematronKept : public SchematronSaxon {
protected:
    struct Run {
        std::string outcome; // general message and records
        int compiles;
    };
    Run RunOnce(const char* schema, const char* document, bool keep = true) {
        // The Saxon instance is made inside RunOnce, so its compile count covers that run only.
        LTransformXSL_Saxon saxon(&GetJavaRuntime());
        LSchematron_XSLEngine engine(&saxon, &m_settings);
        // With keep, stylesheets are stored under m_cache; the cache with an empty path keeps
        // nothing and no cache folder is made.
        engine.SetStylesheetCache(
            keep ? LSchematronStylesheetCache(m_cache.string(), 64, 1 << 20, std::chrono::nanoseconds(0))
                 : LSchematronStylesheetCache(""));
        engine.m_writeTemporaryStylesheet = m_settings.m_transformFromDisk;
        engine.SetSchema(Path(schema), true);
        LXMLInfo info;
        ScanXMLInfo(nullptr, Path(schema), info, m_settings.m_piName.c_str(), false);
        engine.SelectSkeletonXSL(info);
        auto results = Check(engine, document);
        EXPECT_TRUE(results);
        // The outcome joins the general message and the records, so equal outcomes mean equal
        // results.
        return {results ? U8(results->m_generalMessage) + "\n" + Describe(*results) : "(none)",
                saxon.GetCompileCount()};
    }
    // m_dir belongs to the base class and is constructed first, so this initializer can use it.
    fs::path m_cache = m_dir / "cache";
};

} // namespace

// Kept, the stylesheet spares the next run the pre-process and the skeleton (three compilations
// and their runs): it compiles only the validation stylesheet, and reports the same.
TEST_F(SchematronKept, NextRunUsesTheKeptStylesheet) {
    const Run unkept = RunOnce("order.sch", "order-invalid.xml", false);
    EXPECT_EQ(unkept.compiles, 4);
    EXPECT_FALSE(fs::exists(m_cache));
    const Run first = RunOnce("order.sch", "order-invalid.xml");
    const Run second = RunOnce("order.sch", "order-invalid.xml");
    EXPECT_EQ(first.compiles, 4);
    EXPECT_EQ(second.compiles, 1);
    EXPECT_EQ(first.outcome, unkept.outcome);
    EXPECT_EQ(second.outcome, unkept.outcome);
    EXPECT_NE(second.outcome.find(kInvalidOrderRecords), std::string::npos) << second.outcome;
    EXPECT_EQ(qv::test::FolderEntries(m_cache).size(), 1u);
    // Besides the cache folder and its contents (the 1 subtracted is the folder itself), the copy
    // holds only the fixtures.
    EXPECT_EQ(CountFiles(m_dir.path()) - CountFiles(m_cache) - 1, m_fixtureFiles) << "nothing left beside";
}

// Every file the making read is part of the entry: an included part, the skeleton; a part that
// changes is read again, and one that is only touched still serves.
TEST_F(SchematronKept, ChangedIncludedPartOrSkeletonIsReadAgain) {
    qv::test::WriteFileBytes(m_dir / "doc.xml", "<order><line qty='1'/><line sku='s' qty='1'/></order>");
    const std::string ruled = "\n2|/order/line[1]|A line names its article.\n";
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").compiles, 4);
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").compiles, 1);
    const fs::path part = m_dir / "parts" / "line-rule.sch";
    const std::string content = qv::test::ReadFileBytes(part);
    // The same bytes written again: the part is touched but unchanged, and the entry still serves.
    qv::test::WriteFileBytes(part, content);
    Run touched = RunOnce("include-main.sch", "doc.xml");
    EXPECT_EQ(touched.compiles, 1);
    EXPECT_NE(touched.outcome.find(ruled), std::string::npos) << touched.outcome;

    std::string changed = content;
    const std::size_t at = changed.find("A line names its article.");
    ASSERT_NE(at, std::string::npos) << content;
    // 25 is the length of "A line names its article.", so the whole message is replaced.
    changed.replace(at, 25, "Every line names an article.");
    qv::test::WriteFileBytes(part, changed);
    const Run reread = RunOnce("include-main.sch", "doc.xml");
    EXPECT_EQ(reread.compiles, 4);
    EXPECT_NE(reread.outcome.find("|Every line names an article.\n"), std::string::npos) << reread.outcome;
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").compiles, 1);

    // The skeleton of a copied program folder, changed: read again.
    fs::copy(qv::test::BuildDir() / "share/quorvin/Schematron", m_dir / "skeletons",
             fs::copy_options::recursive);
    // Paths into the copy differ from the program folder's, so the first run with them makes a new
    // entry.
    m_settings.m_isoSkeletonPath = U16Path(m_dir / "skeletons/isoXSL/iso_schematron_skeleton_for_xslt1.xsl");
    m_settings.m_preProcessXSL = U16Path(m_dir / "skeletons/isoXSL/iso_dsdl_include.xsl");
    m_settings.m_abstractXSL = U16Path(m_dir / "skeletons/isoXSL/iso_abstract_expand.xsl");
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").compiles, 4) << "other stylesheets: another entry";
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").compiles, 1);
    const fs::path skeleton = m_dir / "skeletons/isoXSL/iso_svrl_for_xslt1.xsl";
    // An appended comment changes the skeleton's bytes, so the entry no longer serves.
    qv::test::WriteFileBytes(skeleton, qv::test::ReadFileBytes(skeleton) + "<!-- changed -->\n");
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").compiles, 4);
}

// Settings that change the making select an entry of their own, never another's.
TEST_F(SchematronKept, SettingsThatChangeTheStylesheetAreTheirOwnEntry) {
    qv::test::WriteFileBytes(m_dir / "doc.xml", "<order><line qty='1'/><line sku='s' qty='1'/></order>");
    const Run included = RunOnce("include-main.sch", "doc.xml");
    EXPECT_EQ(RunOnce("include-main.sch", "doc.xml").outcome, included.outcome);
    // Without the includes pre-process the included rule is not seen: no records, and three
    // compilations, one fewer than with it.
    m_settings.m_doPreProcess = false;
    const Run unresolved = RunOnce("include-main.sch", "doc.xml");
    EXPECT_EQ(unresolved.outcome, "Checked against " + U8(Path("include-main.sch")) + "\n");
    EXPECT_EQ(unresolved.compiles, 3);
    m_settings.m_useSVRL = false;
    const Run text = RunOnce("include-main.sch", "doc.xml");
    // Text mode uses another skeleton and so makes another entry.
    EXPECT_EQ(text.compiles, 3) << "text skeleton";
    m_settings.m_useSVRL = true;
    m_settings.m_doPreProcess = true;
    const Run again = RunOnce("include-main.sch", "doc.xml");
    // Back on the first settings, their entry still serves: one compilation, same outcome.
    EXPECT_EQ(again.outcome, included.outcome);
    EXPECT_EQ(again.compiles, 1);
}

// A damaged entry is ignored, the stylesheet made again and the entry replaced.
TEST_F(SchematronKept, DamagedEntryIsMadeAgain) {
    const Run first = RunOnce("order.sch", "order-invalid.xml");
    const fs::path entry = m_cache / qv::test::FolderEntries(m_cache).at(0);
    std::string bytes = qv::test::ReadFileBytes(entry);
    // XOR with 0x20 flips one bit of the byte 20 from the end, damaging the entry without changing
    // its length.
    bytes[bytes.size() - 20] ^= 0x20;
    qv::test::WriteFileBytes(entry, bytes);
    const Run damaged = RunOnce("order.sch", "order-invalid.xml");
    // The damaged entry is not used: all four compilations run and the outcome is unchanged.
    EXPECT_EQ(damaged.compiles, 4);
    EXPECT_EQ(damaged.outcome, first.outcome);
    const Run repaired = RunOnce("order.sch", "order-invalid.xml");
    EXPECT_EQ(repaired.compiles, 1);
    EXPECT_EQ(repaired.outcome, first.outcome);
}
