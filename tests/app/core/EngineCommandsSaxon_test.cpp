// The engine commands without a window, over Saxon in the process's VM: the editor transform
// (relative stylesheets, the open stylesheet's unsaved text, failures in the stylesheet), the explorer
// transform's output names, validation against a chosen schema (verdicts as xmllint's),
// Schematron from the editor and the explorer (findings as lxml's isoschematron) and the compiled
// and pre-processed schema files (the compiled one run by Saxon's own command line).
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/EngineCommands.h"
#include "app/core/LEngineRuns.h"
#include "app/core/SessionEnvironment.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/OneBusyCore.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;
using qv::test::ReadFileBytes;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// Upper-cases the text of the root a into out with no XML declaration, so "<a>x</a>" gives exactly
// "<out>X</out>".
constexpr const char* kStylesheet =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='xml' omit-xml-declaration='yes'/>"
    "<xsl:template match='/'><out><xsl:value-of select='upper-case(/a)'/></out></xsl:template>"
    "</xsl:stylesheet>";
// Copies /a unchanged into changed; the "<changed>z</changed>" output shows that the open editor's
// text was used in place of style.xsl on disk, which holds kStylesheet.
constexpr const char* kChangedStylesheet =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='xml' omit-xml-declaration='yes'/>"
    "<xsl:template match='/'><changed><xsl:value-of select='/a'/></changed></xsl:template>"
    "</xsl:stylesheet>";
// An XPath error at line 3.
constexpr const char* kBrokenStylesheet = "<xsl:stylesheet version='2.0'\n"
                                          "  xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
                                          "<xsl:template match='/'><xsl:value-of select='1 +* ('/>"
                                          "</xsl:template></xsl:stylesheet>";

// One object serves all four host interfaces that the run functions take, so the tests pass the
// same host for several parameters; it logs begin, end, report and message calls in events, opened
// outputs in opened, and results by item path in stored.
class Host : public LExplorerRunPump,
             public LExplorerRunStatus,
             public LExplorerRunReport,
             public LTransformRunHost {
public:
    void Begin(const std::u16string& text) override { events.push_back(u"begin " + text); }
    // Each pump increments pumps before the comparison, so the count starts at 1 and the default
    // of -1 never matches; cancelAtPump 1 cancels at the first pump, and cancelWhen can cancel at
    // any pump.
    bool PumpAndCheckCancel() override { return ++pumps == cancelAtPump || (cancelWhen && cancelWhen()); }
    void End() override { events.push_back(u"end"); }
    void SetStatusText(const std::u16string&) override {}
    // stored takes ownership of the results, and a later result for the same path replaces the
    // earlier one.
    void StoreResults(const LExplorerRunItem& item, std::unique_ptr<LValidateResults> results) override {
        stored[item.path] = std::move(results);
    }
    void ShowReport(const std::u16string& caption, const std::vector<const LValidateResults*>&,
                    bool) override {
        events.push_back(u"report " + caption);
    }
    void AddToReportsPage(const LValidateResults&) override {}
    void ShowMessage(const std::u16string& text) override { events.push_back(u"message " + text); }
    void OpenInStandardApplication(const std::u16string& path) override {
        opened.push_back(u"standard " + path);
    }
    void OpenInEditor(const std::u16string& path) override { opened.push_back(u"editor " + path); }

    int pumps = 0;
    int cancelAtPump = -1;
    std::function<bool()> cancelWhen;
    std::vector<std::u16string> events, opened;
    std::map<std::u16string, std::unique_ptr<LValidateResults>> stored;
};

// Items made here differ from those made by Folder only in the two trailing flags: File sets the
// first and clears the second, and Folder does the reverse.
LExplorerRunItem File(const fs::path& path) {
    return {0, U16Path(path), true, false};
}

LExplorerRunItem Folder(const fs::path& path) {
    return {0, U16Path(path), false, true};
}

// Stream extraction splits on any whitespace and the words are rejoined with single spaces, so "a
// \n  b " becomes "a b" and text that is only whitespace becomes "".
std::string Collapse(const std::u16string& text) {
    std::istringstream words(U8(text));
    std::string out, word;
    while (words >> word)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// The findings as lxml_schematron.py prints them.
std::string Findings(const LValidateResults& results) {
    // Each record becomes type, tab, XPath, tab, collapsed description and a newline, so the text
    // can be compared line by line with LxmlFindings.
    std::string out;
    for (const auto& record : results.GetRecords())
        out += std::to_string(record->m_type) + "\t" + U8(record->m_xpath) + "\t" +
               Collapse(record->m_description) + "\n";
    return out;
}

// /usr/bin/python3 is used when it exists, otherwise python3 is found on the PATH; the script sits
// in the engine/schematron folder beside the data directory.
std::string LxmlFindings(const fs::path& schema, const fs::path& document) {
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
         (qv::test::DataDir().parent_path() / "engine/schematron/lxml_schematron.py").string(),
         schema.string(), document.string()});
    // A nonzero exit fails the test and prints stderr, but the output is still parsed and
    // returned.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first line of the output is skipped as a header; output without any newline gives an
    // empty string.
    const std::size_t header = run.out.find('\n');
    return header == std::string::npos ? std::string() : run.out.substr(header + 1);
}

class EngineCommandsSaxon : public qv::test::SaxonTest {
protected:
    void SetUp() override {
        SaxonTest::SetUp();
        // Without an engine from SaxonTest, setup stops here and neither settings nor files are
        // prepared.
        if (!m_saxon)
            return;
        LAppSettingsData defaults;
        // The default tool paths point into the build tree's share/quorvin; the Schematron
        // settings they produce are the ones every Schematron call below uses.
        defaults.SetDefaultToolPaths(U16Path(qv::test::BuildDir() / "share/quorvin"), u"");
        m_schematron = defaults.m_SchematronSettings;
        WriteFileBytes(m_dir / "style.xsl", kStylesheet);
        WriteFileBytes(m_dir / "broken.xsl", kBrokenStylesheet);
    }
    // The absolute UTF-16 path of name inside the temporary directory, which is the form the
    // engine commands take and return.
    std::u16string P(std::string_view name) const { return U16Path(m_dir / name); }

    qv::test::TempDir m_dir;
    qv::test::FakeUiHooks m_ui;
    LSchematronSettings m_schematron;
};

} // namespace

TEST_F(EngineCommandsSaxon, EditorTransform) {
    using Step = LEditorTransformOutcome::Step;
    struct Case {
        const char* name;
        std::u16string path;
        std::u16string association;
        const char* openStylesheet; // the text of the stylesheet open in the editor, or null
        std::u16string text;
        Step step;
        std::string output; // or the message shown
        std::u16string outputName;
        bool inStylesheet;
    };
    // The output name comes from the document's stem: doc.xml gives "doc.output" and an unsaved
    // document, whose path is empty, gives ".output"; a relative association cannot be resolved
    // without a saved path, so that case ends with a message.
    const Case cases[] = {
        {"relative stylesheet of a saved document", P("doc.xml"), u"style.xsl", nullptr, u"<a>x</a>",
         Step::Transformed, "<out>X</out>", u"doc.output", false},
        {"relative stylesheet of an unsaved document", u"", u"style.xsl", nullptr, u"<a>x</a>",
         Step::UnsavedRelative, U8(kUnsavedRelativeStylesheetMessage), u"", false},
        {"an unsaved document", u"", P("style.xsl"), nullptr, u"<a>y</a>", Step::Transformed, "<out>Y</out>",
         u".output", false},
        {"the open stylesheet's unsaved text", P("doc.xml"), u"style.xsl", kChangedStylesheet, u"<a>z</a>",
         Step::Transformed, "<changed>z</changed>", u"doc.output", false},
        {"an error in the stylesheet", P("doc.xml"), u"broken.xsl", nullptr, u"<a>x</a>", Step::Failed, "",
         u"", true},
        {"no stylesheet assigned", P("doc.xml"), u"", nullptr, u"<a/>", Step::NoStylesheet,
         U8(kNoStylesheetAssignedMessage), u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Messages are cleared for each case so that each case's checks see only its own messages.
        m_ui.messages.clear();
        std::vector<std::u16string> looked;
        // The lookup records every path it is asked for and supplies the case's editor text if
        // there is one; returning false means the stylesheet is read from disk.
        const LOpenTextLookup openText = [&](const std::u16string& path, std::u16string& text) {
            looked.push_back(path);
            if (!c.openStylesheet)
                return false;
            text = U16(c.openStylesheet);
            return true;
        };
        const LEditorTransformOutcome outcome =
            RunEditorTransform(m_saxon.get(), {c.path, c.text, c.association}, openText);
        EXPECT_EQ(outcome.step, c.step);
        // After a successful run the lookup has been made exactly once, with the absolute resolved
        // path even when the association was relative.
        if (c.step == Step::Transformed) {
            EXPECT_EQ(U8(outcome.outputText), c.output);
            EXPECT_EQ(outcome.outputName, c.outputName);
            EXPECT_TRUE(m_ui.messages.empty());
            ASSERT_EQ(looked.size(), 1u);
            EXPECT_EQ(looked[0], P("style.xsl"))
                << "the resolved stylesheet is looked up among the open documents";
        } else if (c.step == Step::Failed) {
            ASSERT_TRUE(outcome.results);
            ASSERT_GT(outcome.results->GetCount(), 0u);
            EXPECT_EQ(outcome.resultsInStylesheet, c.inStylesheet);
            const std::u16string file = c.inStylesheet ? P("broken.xsl") : P("doc.xml");
            EXPECT_EQ(outcome.results->m_path, file);
            const LValidateResultRef first = outcome.results->GetResult(0);
            EXPECT_EQ(first->m_type, kResultError);
            EXPECT_EQ(first->m_file, file);
            EXPECT_GT(first->m_line, 0u);
            if (c.inStylesheet) {
                EXPECT_EQ(first->m_line, 3u);
            }
        } else {
            // Every other step shows exactly one message and ends before any stylesheet is looked
            // up.
            ASSERT_EQ(m_ui.messages.size(), 1u);
            EXPECT_EQ(U8(m_ui.messages[0].text), c.output);
            EXPECT_TRUE(looked.empty());
        }
    }
    m_ui.messages.clear();
    // With a null engine the step is NoEngine and its message is shown; the lookup passed in is
    // empty.
    EXPECT_EQ(RunEditorTransform(nullptr, {P("doc.xml"), u"<a/>", u"style.xsl"}, {}).step, Step::NoEngine);
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, kNoXSLEngineMessage);
}

TEST_F(EngineCommandsSaxon, ExplorerTransformNamesOutputsInSelectionOrder) {
    // The sub folder exists so that the Folder item names a real directory, which contains no
    // inputs.
    fs::create_directories(m_dir / "in" / "sub");
    for (const char* name : {"c", "a", "b"})
        WriteFileBytes(m_dir / "in" / (std::string(name) + ".xml"), std::string("<a>") + name + "</a>");
    // Selection order c, a, folder, b is not name order; outputs are numbered in selection order,
    // and the folder takes no number: c gives 0001, a 0002 and b 0003.
    const std::vector<LExplorerRunItem> selection = {File(m_dir / "in/c.xml"), File(m_dir / "in/a.xml"),
                                                     Folder(m_dir / "in/sub"), File(m_dir / "in/b.xml")};
    LTransformOptions options;
    options.stylesheet = P("style.xsl");
    options.outputFolder = P("D");
    options.outputName = u"out.xml";
    options.openInEditor = true;
    // The output folder is created beforehand because createFolders is not set in this run.
    fs::create_directory(m_dir / "D");
    Host host;
    LTransformRunOutcome outcome = RunExplorerTransform(selection, options, m_saxon.get(), host, host, host);
    EXPECT_EQ(outcome.outputs,
              (std::vector<std::u16string>{P("D/out0001.xml"), P("D/out0002.xml"), P("D/out0003.xml")}));
    EXPECT_EQ(ReadFileBytes(m_dir / "D/out0001.xml"), "<out>C</out>");
    EXPECT_EQ(ReadFileBytes(m_dir / "D/out0002.xml"), "<out>A</out>");
    EXPECT_EQ(ReadFileBytes(m_dir / "D/out0003.xml"), "<out>B</out>");
    EXPECT_EQ(host.opened,
              (std::vector<std::u16string>{u"editor " + P("D/out0001.xml"), u"editor " + P("D/out0002.xml"),
                                           u"editor " + P("D/out0003.xml")}));
    // A run without failures shows no messages.
    EXPECT_TRUE(m_ui.messages.empty());

    // A folder per input, the input's name with the extension; a file gone meanwhile is skipped
    // and a failing one is told, and the run goes on.
    fs::remove(m_dir / "in/a.xml");
    // bad.xml is not well-formed, so its transform fails.
    WriteFileBytes(m_dir / "in/bad.xml", "<a>unclosed");
    // The options are reset so that outputName and openInEditor from the first run do not carry
    // over.
    options = {};
    options.stylesheet = P("style.xsl");
    options.outputFolder = P("E");
    options.createFolders = true;
    options.takeInputName = true;
    options.outputExtension = u"html";
    options.openInStandardApplication = true;
    // A fresh host keeps this run's opened list apart from the first run's.
    Host second;
    outcome = RunExplorerTransform({File(m_dir / "in/c.xml"), File(m_dir / "in/a.xml"),
                                    File(m_dir / "in/bad.xml"), File(m_dir / "in/b.xml")},
                                   options, m_saxon.get(), second, second, second);
    // a.xml was removed before the run: it gets no output and is not counted, so the only failure
    // is bad.xml, and each output sits in a folder named after its input.
    EXPECT_EQ(outcome.outputs, (std::vector<std::u16string>{P("E/c/c.html"), P("E/b/b.html")}));
    EXPECT_EQ(outcome.failed, 1u);
    EXPECT_EQ(ReadFileBytes(m_dir / "E/b/b.html"), "<out>B</out>");
    EXPECT_FALSE(fs::exists(m_dir / "E/a"));
    EXPECT_FALSE(fs::exists(m_dir / "E/bad")) << "a folder made for a failed output goes again";
    // Exactly one error message is shown; it starts with the prefix, the failing input's path and
    // a blank line.
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(U8(m_ui.messages[0].text).rfind("Error on transforming: " + U8(P("in/bad.xml")) + "\n\n", 0),
              0u)
        << U8(m_ui.messages[0].text);
    EXPECT_EQ(m_ui.messages[0].kind, qv::MessageKind::Error);
    // Both written outputs are opened in the standard application.
    EXPECT_EQ(second.opened.size(), 2u);

    // Only folders: nothing written, nothing said. Cancel stops after the file in hand.
    m_ui.messages.clear();
    Host third;
    // A selection of folders only gives no outputs.
    EXPECT_TRUE(RunExplorerTransform({Folder(m_dir / "in/sub")}, options, m_saxon.get(), third, third, third)
                    .outputs.empty());
    EXPECT_TRUE(m_ui.messages.empty());
    Host cancelling;
    // The first pump cancels; one output is still expected, so the file in hand is finished before
    // the run stops.
    cancelling.cancelAtPump = 1;
    outcome = RunExplorerTransform({File(m_dir / "in/c.xml"), File(m_dir / "in/b.xml")}, options,
                                   m_saxon.get(), cancelling, cancelling, cancelling);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.outputs.size(), 1u);
    // End is still called after a cancel, as the last event.
    EXPECT_EQ(cancelling.events.back(), u"end");
}

// An output never replaces a file a later input of the same selection reads: the DTD it names is
// known before the first output is written, and a file its transformation loads is seen when the
// outputs take their places.
TEST_F(EngineCommandsSaxon, ExplorerTransformKeepsWhatALaterInputReads) {
    // In each case a.xml and b.xml are transformed into their own folder with the dtd extension,
    // so a.xml's output would be a.dtd, a file that b's run reads; a.dtd must stay as written,
    // b.dtd must hold b's output, and a's output must count as the one failure.
    const struct {
        const char* name;
        const char* stylesheet;
        const char* extension;
        const char* bText;
        const char* bOutput;
    } cases[] = {
        {"the DTD the later input names",
         "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
         "<xsl:output method='xml' omit-xml-declaration='yes'/>"
         "<xsl:template match='/'><xsl:copy-of select='.'/></xsl:template></xsl:stylesheet>",
         "dtd", "<!DOCTYPE b SYSTEM 'a.dtd'><b>&e;</b>", "<b>kept</b>"},
        {"a text the later input's transformation loads",
         "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
         "<xsl:output method='xml' omit-xml-declaration='yes'/>"
         "<xsl:template match='/'><out><xsl:if test='/b'>"
         "<xsl:value-of select=\"unparsed-text(concat('a', '.dtd'))\"/></xsl:if></out></xsl:template>"
         "</xsl:stylesheet>",
         "dtd", "<b/>", "<out>&lt;!ENTITY e \"kept\"&gt;</out>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works in a subdirectory named after it, so the files of the two cases do not
        // mix.
        const fs::path dir = m_dir / c.name;
        fs::create_directories(dir);
        const std::string original = "<!ENTITY e \"kept\">";
        WriteFileBytes(dir / "a.dtd", original);
        WriteFileBytes(dir / "a.xml", "<a/>");
        WriteFileBytes(dir / "b.xml", c.bText);
        WriteFileBytes(dir / "t.xsl", c.stylesheet);
        LTransformOptions options;
        options.stylesheet = U16Path(dir / "t.xsl");
        options.outputFolder = U16Path(dir);
        options.takeInputName = true;
        options.outputExtension = U16(c.extension);
        m_ui.messages.clear();
        Host host;
        const LTransformRunOutcome outcome = RunExplorerTransform({File(dir / "a.xml"), File(dir / "b.xml")},
                                                                  options, m_saxon.get(), host, host, host);
        // If a's output had replaced a.dtd first, b's entity or its loaded text would no longer
        // read "kept".
        EXPECT_EQ(ReadFileBytes(dir / "a.dtd"), original);
        EXPECT_EQ(ReadFileBytes(dir / "b.dtd"), c.bOutput);
        EXPECT_EQ(outcome.failed, 1u);
        ASSERT_EQ(m_ui.messages.size(), 1u);
        // The failure for a's output is shown as a message that it could not be written.
        EXPECT_NE(U8(m_ui.messages[0].text).find("Unable to write output file to"), std::string::npos)
            << U8(m_ui.messages[0].text);
    }
}

TEST_F(EngineCommandsSaxon, XSLToolsTransformAndOpenTheirOutputs) {
    WriteFileBytes(m_dir / "one.xml", "<a>tool</a>");
    // The tool passes the selected path as its argument and names its output from the current
    // folder and the selected file's title, so one.xml is expected to give one.out.xml beside it.
    CTool tool;
    tool.m_Title = u"Upper";
    tool.m_Type = CTool::XSL;
    tool.m_XSL = P("style.xsl");
    tool.m_Arguments = u"$(SelectedPath)";
    tool.m_XSLOutput = u"$(CurrentFolder)/$(SelectedFileTitle).out.xml";
    Host host;
    const LTransformRunOutcome outcome = RunXSLTool(tool, {P("one.xml")}, m_saxon.get(), host, host);
    // When the run writes nothing, the first UI message is printed to explain why.
    ASSERT_EQ(outcome.outputs.size(), 1u) << (m_ui.messages.empty() ? "" : U8(m_ui.messages[0].text));
    EXPECT_EQ(ReadFileBytes(m_dir / "one.out.xml"), "<out>TOOL</out>");
    // The test expects the tool's output to be opened in the standard application.
    EXPECT_EQ(host.opened, (std::vector<std::u16string>{u"standard " + P("one.out.xml")}));
}

TEST_F(EngineCommandsSaxon, SpecificSchemaVerdictsAsXmllint) {
    // The schema allows a single element n of type xs:int; the files cover a valid value, an
    // invalid value, a wrong root and text that is not well-formed.
    WriteFileBytes(m_dir / "s.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                    "<xs:element name='n' type='xs:int'/></xs:schema>");
    const std::map<std::string, std::string> files = {{"valid.xml", "<n>12</n>"},
                                                      {"invalid.xml", "<n>twelve</n>"},
                                                      {"other.xml", "<m/>"},
                                                      {"broken.xml", "<n>1"}};
    std::vector<LExplorerRunItem> items;
    for (const auto& [name, text] : files) {
        WriteFileBytes(m_dir / name, text);
        items.push_back(File(m_dir / name));
    }
    // History holds 25 entries, with the chosen schema at index 3 and copies of one other path
    // everywhere else.
    std::vector<std::u16string> history(25, u"/older.xsd");
    history[3] = P("s.xsd");
    const LSpecificSchema schema = PrepareSpecificSchema(P("s.xsd"), history);
    EXPECT_EQ(schema.url, u"file://" + P("s.xsd"));
    EXPECT_FALSE(schema.relaxNG);
    ASSERT_EQ(history.size(), kHistoryLimit);
    EXPECT_EQ(history[0], P("s.xsd"));
    EXPECT_EQ(std::count(history.begin(), history.end(), P("s.xsd")), 1);

    Host host;
    LExplorerRunSettings settings;
    // false marks the schema as not RelaxNG, matching schema.relaxNG.
    RunExplorerSpecificSchema(items, schema.url, false, settings, host, host, host);
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        // xmllint's exit status is the reference: each stored result must pass exactly when
        // xmllint exits 0.
        const auto xmllint = qv::test::ProgramStatus(
            {"xmllint", "--noout", "--schema", (m_dir / "s.xsd").string(), (m_dir / name).string()});
        // xmllint must have run, otherwise there is no status to compare.
        ASSERT_TRUE(xmllint);
        // operator[] inserts a null entry for a path that was never stored, which this assertion
        // catches.
        ASSERT_TRUE(host.stored[P(name)]);
        EXPECT_EQ(host.stored[P(name)]->Passed(), *xmllint == 0);
        EXPECT_EQ(host.stored[P(name)]->m_externalSchemaPath, schema.url);
    }
    // A run over several files ends with the validation report.
    EXPECT_EQ(host.events.back(), u"report Validation results");

    // One file: its results without the report. A RelaxNG schema: its validator's word.
    Host one;
    RunExplorerSpecificSchema({File(m_dir / "valid.xml")}, schema.url, false, settings, one, one, one);
    // For a single file only begin and end are recorded, with no report.
    EXPECT_EQ(one.events, (std::vector<std::u16string>{u"begin XML validation in progress...", u"end"}));
    WriteFileBytes(m_dir / "s.rng",
                   "<element name='n' xmlns='http://relaxng.org/ns/structure/1.0'><text/></element>");
    // The .rng schema is expected to be recognised as RelaxNG; the same history is passed again.
    const LSpecificSchema relax = PrepareSpecificSchema(P("s.rng"), history);
    EXPECT_TRUE(relax.relaxNG);
    Host relaxHost;
    RunExplorerSpecificSchema({File(m_dir / "valid.xml")}, relax.url, true, settings, relaxHost, relaxHost,
                              relaxHost);
    ASSERT_TRUE(relaxHost.stored[P("valid.xml")]);
    // The RelaxNG run is expected to not pass, even for a document that fits the schema, with a
    // general message containing "not available".
    EXPECT_FALSE(relaxHost.stored[P("valid.xml")]->Passed());
    EXPECT_NE(U8(relaxHost.stored[P("valid.xml")]->m_generalMessage).find("not available"),
              std::string::npos);
}

TEST_F(EngineCommandsSaxon, ExplorerSchematronFindingsAsLxml) {
    // The test data is copied into the temporary directory because the runs work beside the data
    // files.
    fs::copy(qv::test::DataPath("schematron"), m_dir.path() / "s", fs::copy_options::recursive);
    const fs::path s = m_dir / "s";
    Host host;
    LExplorerRunSettings settings;
    // The schema itself sits between the two instances in the selection but gets no results.
    RunExplorerSchematron({File(s / "order-invalid.xml"), File(s / "order.sch"), File(s / "order-valid.xml")},
                          *m_saxon, m_schematron, settings, host, host, host);
    EXPECT_EQ(host.stored.size(), 2u) << "the schema itself is not checked";
    for (const char* name : {"order-invalid.xml", "order-valid.xml"}) {
        SCOPED_TRACE(name);
        const auto& results = host.stored[U16Path(s / name)];
        ASSERT_TRUE(results);
        // m_done is false when the check did not run; the general message then explains why.
        ASSERT_TRUE(results->m_done) << U8(results->m_generalMessage);
        EXPECT_EQ(Findings(*results), LxmlFindings(s / "order.sch", s / name));
    }
    EXPECT_FALSE(host.stored[U16Path(s / "order-invalid.xml")]->Passed());
    EXPECT_EQ(host.events.back(), u"report Schematron results");

    // No schema selected: each file's own instruction, or the message that it has none; files
    // that name the same schema are checked together, never against the schema of another.
    std::string invoice = ReadFileBytes(s / "invoice.xml");
    // The instruction naming invoice.sch is inserted right after the first "?>", the end of the
    // file's XML declaration.
    invoice.insert(invoice.find("?>") + 2, "\n<?quorvin_schematron \"invoice.sch\"?>");
    WriteFileBytes(s / "invoice-pi.xml", invoice);
    // The copies make two files name each schema, so files that share a schema are checked
    // together.
    fs::copy_file(s / "invoice-pi.xml", s / "invoice-pi2.xml");
    fs::copy_file(s / "pi-instance.xml", s / "pi-instance2.xml");
    // The same selection is run with one worker and then with two, so the grouping must hold with
    // either count.
    for (const unsigned workers : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        Host own;
        settings.workers = workers;
        RunExplorerSchematron({File(s / "order-valid.xml"), File(s / "pi-instance.xml"),
                               File(s / "invoice-pi.xml"), File(s / "invoice-pi2.xml"),
                               File(s / "pi-instance2.xml")},
                              *m_saxon, m_schematron, settings, own, own, own);
        const auto& none = own.stored[U16Path(s / "order-valid.xml")];
        ASSERT_TRUE(none);
        // order-valid.xml has no instruction and no schema was chosen, so it is not checked and
        // the message says so.
        EXPECT_FALSE(none->m_done);
        EXPECT_EQ(U8(none->m_generalMessage),
                  "Unable to resolve path to Schematron schema file.\nNo Processing "
                  "Instruction available in the XML instance file.");
        for (const auto& [name, schema] : {std::pair{"pi-instance.xml", "order.sch"},
                                           {"invoice-pi.xml", "invoice.sch"},
                                           {"invoice-pi2.xml", "invoice.sch"},
                                           {"pi-instance2.xml", "order.sch"}}) {
            SCOPED_TRACE(name);
            const auto& byPI = own.stored[U16Path(s / name)];
            ASSERT_TRUE(byPI);
            EXPECT_EQ(Findings(*byPI), LxmlFindings(s / schema, s / name));
            // The findings must not be empty, so the comparison cannot pass merely because both
            // sides found nothing.
            EXPECT_FALSE(Findings(*byPI).empty());
        }
    }
}

// The window's Stop, and the session's end (a signal), end the files in hand on every worker at
// their next step, with the workers squeezed onto one busy core: the run returns cancelled, and
// of the files only the one checked before is stored and reported.
TEST_F(EngineCommandsSaxon, ExplorerSchematronStopEndsEveryWorker) {
    const fs::path s = m_dir / "s";
    fs::create_directories(s);
    // For /slow the assert sums over 1000000000 times 1000000000 iterations, so it does not finish
    // within the test; quick.xml does not match the rule context and passes.
    WriteFileBytes(
        s / "endless.sch",
        R"(<schema xmlns="http://purl.oclc.org/dsdl/schematron" queryBinding="xslt2"><pattern>)"
        R"(<rule context="/slow"><assert test="sum(for $i in 1 to 1000000000, $j in 1 to 1000000000 )"
        R"(return string-length(name(current()))) gt 0">ends</assert></rule></pattern></schema>)");
    WriteFileBytes(s / "quick.xml", "<quick/>");
    for (const char* name : {"slow1.xml", "slow2.xml", "slow3.xml"})
        WriteFileBytes(s / name, "<slow/>");
    qv::test::OneBusyCore core;
    // The test needs the pinning to have worked before it goes on.
    ASSERT_TRUE(core.pinned());
    // The first pass stops through the pump's cancel and the second through SetSessionEnding, with
    // the same files and checks.
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "the session's end" : "Stop");
        Host host;
        LExplorerRunSettings settings;
        settings.workers = 2;
        // Stop once the quick file is stored and both workers are in the rule.
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool bothInRule = false;
        // Latched: the window is still pumped after the stop, while the workers leave the rule.
        host.cancelWhen = [&] {
            // The condition holds when exactly the quick file is stored and the runtime counts two
            // workers under a stop.
            bothInRule =
                bothInRule || (host.stored.size() == 1 && GetJavaRuntime().CountWorkersUnderAStop() == 2);
            if (!bothInRule && std::chrono::steady_clock::now() < bound)
                return false;
            // With the session ending, the pump never cancels and SetSessionEnding(true) is
            // repeated at each pump, so only the session's end can stop the workers.
            if (!signal)
                return true;
            SetSessionEnding(true);
            return false;
        };
        // The run has its own thread so that a run that never ends can be noticed by the
        // four-minute wait below.
        std::promise<LExplorerRunOutcome> ran;
        std::thread run([&] {
            ran.set_value(
                RunExplorerSchematron({File(s / "endless.sch"), File(s / "quick.xml"), File(s / "slow1.xml"),
                                       File(s / "slow2.xml"), File(s / "slow3.xml")},
                                      *m_saxon, m_schematron, settings, host, host, host));
        });
        std::future<LExplorerRunOutcome> ended = ran.get_future();
        if (ended.wait_for(std::chrono::minutes(4)) != std::future_status::ready) {
            // The run's thread cannot be joined or abandoned safely while it still uses this
            // test's objects.
            ADD_FAILURE() << "the run did not end";
            std::_Exit(1); // its thread still holds this test's objects
        }
        run.join();
        // The session-ending flag is cleared before the next pass and before other tests.
        SetSessionEnding(false);
        const LExplorerRunOutcome outcome = ended.get();
        EXPECT_TRUE(bothInRule);
        EXPECT_TRUE(outcome.cancelled);
        // Only quick.xml is checked: the schema in the selection gets no results, and the slow
        // files are ended by the stop.
        EXPECT_EQ(outcome.checked, 1u);
        ASSERT_EQ(host.stored.size(), 1u);
        ASSERT_TRUE(host.stored[U16Path(s / "quick.xml")]);
        EXPECT_TRUE(host.stored[U16Path(s / "quick.xml")]->Passed());
        EXPECT_EQ(host.events.back(), u"report Schematron results");
    }
}

TEST_F(EngineCommandsSaxon, EditorSchematron) {
    fs::copy(qv::test::DataPath("schematron"), m_dir.path() / "s", fs::copy_options::recursive);
    const fs::path s = m_dir / "s";
    const std::u16string instance = U16(ReadFileBytes(s / "pi-instance.xml"));

    // By the document's instruction, read from its unsaved text.
    LEditorSchematronOutcome outcome =
        RunEditorSchematron(*m_saxon, m_schematron, {U16Path(s / "pi-instance.xml"), instance, u""}, {}, 7);
    ASSERT_TRUE(outcome.results);
    EXPECT_EQ(Findings(*outcome.results), LxmlFindings(s / "order.sch", s / "pi-instance.xml"));
    // The schema path is recorded as the absolute path of order.sch.
    EXPECT_EQ(outcome.results->m_externalSchemaPath, U16Path(s / "order.sch"));
    EXPECT_EQ(outcome.results->m_time, 7);

    // The associated schema open in the editor with unsaved edits: those are used.
    const std::string edited =
        "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'><sch:pattern>"
        "<sch:rule context='order'><sch:assert test='false()'>Edited rule.</sch:assert>"
        "</sch:rule></sch:pattern></sch:schema>";
    std::vector<std::u16string> looked;
    outcome = RunEditorSchematron(
        *m_saxon, m_schematron, {U16Path(s / "order-valid.xml"), instance, u"order.sch"},
        [&](const std::u16string& path, std::u16string& text) {
            // The lookup records each path it is asked for and always supplies the edited schema
            // text.
            looked.push_back(path);
            text = U16(edited);
            return true;
        },
        0);
    ASSERT_TRUE(outcome.results);
    // The relative association is resolved against the document's folder and looked up exactly
    // once.
    EXPECT_EQ(looked, std::vector<std::u16string>{U16Path(s / "order.sch")});
    // The edited rule asserts false() for every order element, so the one finding is at /order
    // with type 2.
    EXPECT_EQ(Findings(*outcome.results), "2\t/order\tEdited rule.\n");

    // An unsaved document: a relative schema ends the command; without any schema the results
    // say so.
    outcome = RunEditorSchematron(*m_saxon, m_schematron, {u"", u"<order/>", u"order.sch"}, {}, 0);
    // A relative schema for an unsaved document ends the command without results.
    EXPECT_TRUE(outcome.ended);
    EXPECT_FALSE(outcome.results);
    // Messages are not cleared in this test, so size 1 also shows that the earlier calls showed
    // none.
    ASSERT_EQ(m_ui.messages.size(), 1u);
    EXPECT_EQ(m_ui.messages[0].text, kUnsavedRelativeSchematronMessage);
    // With no association and no instruction, results are still returned, not done, saying that no
    // schema is assigned.
    outcome = RunEditorSchematron(*m_saxon, m_schematron, {u"", u"<order/>", u""}, {}, 0);
    ASSERT_TRUE(outcome.results);
    EXPECT_FALSE(outcome.results->m_done);
    EXPECT_NE(U8(outcome.results->m_generalMessage).find("No schema assigned"), std::string::npos);
}

TEST_F(EngineCommandsSaxon, SchematronOutputsBesideTheSchema) {
    fs::copy(qv::test::DataPath("schematron"), m_dir.path() / "s", fs::copy_options::recursive);
    const fs::path s = m_dir / "s";
    // A file already at the compiled stylesheet's place is expected to be overwritten without any
    // question.
    WriteFileBytes(s / "order_final.xsl", "an older file");
    using Step = LSchematronOutputOutcome::Step;
    LSchematronOutputOutcome outcome =
        GetSchematronOutput(m_saxon.get(), m_schematron, U16Path(s / "order.sch"), false);
    ASSERT_EQ(outcome.step, Step::Written);
    EXPECT_EQ(outcome.writtenPath, U16Path(s / "order_final.xsl"));
    // A successful write shows no message and asks no question.
    EXPECT_TRUE(m_ui.messages.empty() && m_ui.questions.empty());

    // The compiled stylesheet run by Saxon's own command line finds what lxml finds.
    const qv::test::ProgramRun saxon = qv::test::RunProgram(
        {"java", "-cp", "/usr/share/java/Saxon-HE.jar", "net.sf.saxon.Transform",
         "-s:" + (s / "order-invalid.xml").string(), "-xsl:" + (s / "order_final.xsl").string()});
    // Saxon's command line must succeed before its output is counted.
    ASSERT_EQ(saxon.exitCode, 0) << saxon.err;
    // Each tag's occurrences are counted, and each search restarts one character past the last
    // match.
    std::size_t findings = 0;
    for (const char* tag : {"<svrl:failed-assert", "<svrl:successful-report"})
        for (std::size_t at = saxon.out.find(tag); at != std::string::npos; at = saxon.out.find(tag, at + 1))
            ++findings;
    const std::string lxml = LxmlFindings(s / "order.sch", s / "order-invalid.xml");
    // Each lxml finding is one line, so the count of newlines must equal the SVRL findings; more
    // than two keeps the check from passing on a trivial count.
    EXPECT_EQ(findings, static_cast<std::size_t>(std::count(lxml.begin(), lxml.end(), '\n')));
    EXPECT_GT(findings, 2u);

    // Both pre-process steps off: an empty pre-processed schema.
    LSchematronSettings off = m_schematron;
    off.m_doPreProcess = false;
    off.m_doAbstract = false;
    outcome = GetSchematronOutput(m_saxon.get(), off, U16Path(s / "order.sch"), true);
    ASSERT_EQ(outcome.step, Step::Written);
    EXPECT_TRUE(fs::exists(s / "order_after_preprocess.sch"));
    // With both steps off, the pre-processed schema file is written but empty.
    EXPECT_EQ(ReadFileBytes(s / "order_after_preprocess.sch"), "");

    // Not a Schematron schema, or no engine: nothing.
    EXPECT_EQ(GetSchematronOutput(m_saxon.get(), m_schematron, U16Path(s / "order-valid.xml"), false).step,
              Step::NotApplicable);
    // A null engine gives NotApplicable for a real Schematron schema too.
    EXPECT_EQ(GetSchematronOutput(nullptr, m_schematron, U16Path(s / "order.sch"), false).step,
              Step::NotApplicable);

    // A skeleton that fails: "Yes" keeps the pre-processed schema beside it.
    WriteFileBytes(s / "bad-skeleton.xsl",
                   "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                   "<xsl:template match='/'><xsl:message terminate='yes'>skeleton gave up"
                   "</xsl:message></xsl:template></xsl:stylesheet>");
    // The skeleton ends the transform through xsl:message with terminate='yes', so compiling
    // include-main.sch fails; SVRL output is turned off for these runs.
    LSchematronSettings failing = m_schematron;
    failing.m_useSVRL = false;
    failing.m_isoSkeletonPath = U16Path(s / "bad-skeleton.xsl");
    // An earlier file is removed so that its existence afterwards reflects only this call.
    fs::remove(s / "include-main_after_preprocess.sch");
    // The one question is answered yes.
    m_ui.answers = {true};
    outcome = GetSchematronOutput(m_saxon.get(), failing, U16Path(s / "include-main.sch"), false);
    ASSERT_EQ(m_ui.questions.size(), 1u);
    EXPECT_EQ(U8(m_ui.questions[0].text)
                  .rfind("Error on creating the final Schematron validation stylesheet!\n\n", 0),
              0u);
    EXPECT_EQ(outcome.step, Step::Written);
    EXPECT_EQ(outcome.writtenPath, U16Path(s / "include-main_after_preprocess.sch"));
    const std::string preprocessed = ReadFileBytes(s / "include-main_after_preprocess.sch");
    EXPECT_NE(preprocessed.find("pattern"), std::string::npos);
    // The pre-processed schema must contain a pattern and no longer name line-rule.sch.
    EXPECT_EQ(preprocessed.find("line-rule.sch"), std::string::npos) << "the includes are resolved";
    // "No" ends the command without a file.
    fs::remove(s / "include-main_after_preprocess.sch");
    // This time the one question is answered no.
    m_ui.answers = {false};
    EXPECT_EQ(GetSchematronOutput(m_saxon.get(), failing, U16Path(s / "include-main.sch"), false).step,
              Step::CompileFailed);
    // After "No", no pre-processed file is left behind.
    EXPECT_FALSE(fs::exists(s / "include-main_after_preprocess.sch"));
}
