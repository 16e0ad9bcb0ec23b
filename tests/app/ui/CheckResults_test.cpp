// Every command that checks, on a real main window with Saxon in the process's VM: the Results
// pane shows its results, the Reports page keeps the same results (time stamp and all), and a
// check the user asked for brings the pane in front of the pane it shares its place with, while
// the results of a command that only reports leave the panes as the user arranged them.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>

#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EngineCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/ConversionDialogs.h"
#include "app/ui/LAppGlue.h"
#include "editor/core/XMLCommands.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LReportCtrl.h"
#include "editor/ui/QuorvinSchemaDialogs.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/app/ui/ExplorerSelection.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using qv::test::U16Path;

// A W3C schema whose list element may hold only entry elements, one or more. So items.xml and
// bound.xml, whose list holds item elements, fail against it and the validation has errors to
// show.
constexpr const char* kListSchema = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                    "<xs:element name='list'><xs:complexType><xs:sequence>"
                                    "<xs:element name='entry' maxOccurs='unbounded'/>"
                                    "</xs:sequence></xs:complexType></xs:element></xs:schema>";
// The RELAX NG form of the same rule: list holds zero or more entry elements. The item children of
// items.xml fail it here as well.
constexpr const char* kListRelaxNG = "<element name='list' xmlns='http://relaxng.org/ns/structure/1.0'>"
                                     "<zeroOrMore><element name='entry'><text/></element></zeroOrMore>"
                                     "</element>";
// Each item must have more than three letters. "one" and "two" have exactly three, so both items
// of items.xml fail the assert and Schematron has two reports to give.
constexpr const char* kRules =
    "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'><sch:pattern>"
    "<sch:rule context='item'><sch:assert test='string-length(.) &gt; 3'>An item "
    "needs more than three letters.</sch:assert></sch:rule></sch:pattern></sch:schema>";
// Compiles nowhere: the transformation's results are the stylesheet's own.
constexpr const char* kBrokenStylesheet =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:template match='/'><xsl:value-of select='(('/></xsl:template>\n</xsl:stylesheet>\n";

// Runs on a main window with the catalog and background jobs on. The XSL engine is handed to the
// window through a lambda, so the Saxon engine built in SetUp is the one the window's commands
// use.
class CheckResults : public AppWindowTest {
protected:
    // The lambda captures this and reads m_saxon when it is called, not now. It therefore returns
    // the engine SetUp creates, although m_saxon is still empty while the base class is being
    // built.
    CheckResults()
        : AppWindowTest({.catalog = true,
                         .backgroundJobs = true,
                         .xslEngine = [this]() -> std::shared_ptr<LXSLEngine> { return m_saxon; }}) {}
    void SetUp() override {
        std::string why;
        // Saxon runs in the process's Java VM, so without a running VM no case of this fixture can
        // run and the whole test is skipped.
        if (qv::test::EnsureJava(why) != qv::test::JavaState::Running)
            GTEST_SKIP() << why;
        m_saxon = std::make_shared<LTransformXSL_Saxon>(&GetJavaRuntime());
        // The files go into a folder of their own that becomes the explorer's last folder, so the
        // explorer lists only these files and the rows looked up by name are theirs.
        const std::filesystem::path folder = m_dir / "shown";
        std::filesystem::create_directory(folder);
        // Each file gives some command something to say. broken.xml leaves item unclosed.
        // bound.xml points at list.xsd through noNamespaceSchemaLocation. broken.json has a
        // dangling comma. number.json gives a string where number.schema.json wants a number.
        const std::pair<const char*, std::string> files[] = {
            {"broken.xml", "<list><item>one</list>\n"},
            {"items.xml", "<list><item>one</item><item>two</item></list>\n"},
            {"bound.xml", "<list xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                          "xsi:noNamespaceSchemaLocation='list.xsd'><item>one</item></list>\n"},
            {"list.xsd", kListSchema},
            {"list.rng", kListRelaxNG},
            {"rules.sch", kRules},
            {"broken.xsl", kBrokenStylesheet},
            {"broken.json", "{\"a\": [1, }\n"},
            {"number.json", "{\"a\": \"one\"}\n"},
            {"number.schema.json",
             "{\"type\": \"object\", \"properties\": {\"a\": {\"type\": \"number\"}}}\n"},
        };
        for (const auto& [name, text] : files)
            qv::test::WriteFileBytes(folder / name, text);
        m_settings.m_ExplorerLastFolder = U16Path(folder);
        // Checks on open are off, so opening a document starts no check of its own and the results
        // compared below come only from the command under test.
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        m_settings.SetDefaultToolPaths(U16Path(qv::test::BuildDir() / "share/quorvin"), u"");
        // reportWindows is needed: without it there is no Results pane or Reports page whose
        // contents the test reads.
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30}, .size = {1200, 760}, .reportWindows = true}));
    }
    std::u16string Path(const char* name) const { return U16Path(m_dir / "shown" / name); }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    bool Listed(const char* name) {
        auto& explorer = m_glue.GetFileExplorer();
        // Returns false until the explorer has storage and has finished listing and reading.
        // RunUntil therefore waits for a settled list before it looks for the row.
        if (explorer.IsListing() || !explorer.GetStorage() || explorer.IsReading())
            return false;
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_string() == name)
                return true;
        return false;
    }
    // Explorer checks keep their results on the file's row record, not on a document. Returns null
    // when no row has that name or the row has no record yet.
    const LValidateResults* RecordResults(const char* name) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_string() == name && List()->GetRowRecord(row))
                return List()->GetRowRecord(row)->GetValidateResults();
        return nullptr;
    }
    // The results the Reports page added last.
    const LValidateResults* LastReport() {
        // The Reports page keeps its file rows in the order they were added, so the last row holds
        // the results of the newest report. An empty page gives null.
        const auto& rows = m_glue.GetReports().GetReportsTab()->GetReportWindow()->GetModel().GetFileRows();
        return rows.empty() ? nullptr : rows.back().m_results;
    }
    // Installs a hook that answers the schema chooser of "validate with a specific schema": the
    // schema file from the test folder is entered, and OK is pressed through a button event as a
    // click would do.
    void AnswerSchemaDialog(const char* schema) {
        m_glue.GetEngineCommands().SetSchemaDialogHook(
            [this, schema](QuorvinValidateSelectSchemaDlg& dialog) {
                // CallAfter runs the answer only once the dialog's own event loop is going, after
                // the hook has returned. Pressing OK any earlier would not end the dialog.
                dialog.CallAfter([this, schema, &dialog] {
                    dialog.SetSchemaPath(Path(schema));
                    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
                    dialog.GetEventHandler()->ProcessEvent(ok);
                });
            });
        ExpectDialog(wxID_NONE);
    }

    std::shared_ptr<LTransformXSL_Saxon> m_saxon;
};

} // namespace

TEST_F(CheckResults, EveryCheckShowsItsResultsInThePaneAndTheReports) {
    // One command to run. resultsOf names the file whose document gets the results when it is not
    // the checked file, as with the transformation: there the results belong to the stylesheet.
    struct Row {
        const char* name;
        LMainTabPage page;
        const char* file; // opened in the editor, or the one row selected in the explorer
        int command;
        std::function<void(LQuorvinDocument*)> before; // associations, dialog answers
        const char* resultsOf;                         // the file whose document holds them (null: file)
        bool inFront;                                  // the pane comes forward
    };
    // Builds a before step that copies the document's associations, sets the one field named by
    // the member pointer to the path, and writes the copy back. Example: m_schematronPath becomes
    // rules.sch for items.xml.
    auto associate = [](std::u16string LFileAssociation::*field, std::u16string path) {
        return [field, path](LQuorvinDocument* document) {
            LFileAssociation association = document->GetAssociations();
            association.*field = path;
            document->SetAssociations(association);
        };
    };
    // inFront is true for the commands that check, and false for pretty-print, the XML to JSON
    // conversion and the transformation. Those only report, so they leave the XPath pane in front.
    const Row rows[] = {
        {"well-formed (F7)", LMainTabPage::Editor, "broken.xml", cmd::kCheckXMLWellFormed, {}, nullptr, true},
        {"validate (F8)", LMainTabPage::Editor, "bound.xml", cmd::kValidate, {}, nullptr, true},
        {"JSON well-formed (F10)",
         LMainTabPage::Editor,
         "broken.json",
         cmd::kCheckJSONWellFormed,
         {},
         nullptr,
         true},
        {"JSON schema (F11)", LMainTabPage::Editor, "number.json", cmd::kValidateJSONSchema,
         associate(&LFileAssociation::m_jsonSchemaPath, Path("number.schema.json")), nullptr, true},
        {"Schematron (F9)", LMainTabPage::Editor, "items.xml", cmd::kSchematron,
         associate(&LFileAssociation::m_schematronPath, Path("rules.sch")), nullptr, true},
        {"a specific W3C schema", LMainTabPage::Editor, "items.xml", cmd::kValidateWithSchema,
         [this](LQuorvinDocument*) { AnswerSchemaDialog("list.xsd"); }, nullptr, true},
        {"a specific RELAX NG schema", LMainTabPage::Editor, "items.xml", cmd::kValidateWithSchema,
         [this](LQuorvinDocument*) { AnswerSchemaDialog("list.rng"); }, nullptr, true},
        {"pretty-print errors", LMainTabPage::Editor, "broken.xml", cmd::kPrettyPrintXML, {}, nullptr, false},
        {"XML to JSON of an ill-formed document", LMainTabPage::Editor, "broken.xml", cmd::kConvertXMLToJSON,
         [this](LQuorvinDocument*) {
             // The options dialog is accepted with Convert. broken.xml is ill-formed, so the
             // conversion fails and its parser errors become the results that are compared.
             m_glue.GetConversions().SetDialogHook([](wxDialog& dialog) {
                 if (auto* options = dynamic_cast<LQuorvinXML2JSONConvertDlg*>(&dialog))
                     options->Convert();
                 return int(wxID_OK);
             });
             ExpectDialog(wxID_OK); // "parser errors"
         },
         nullptr, false},
        {"a transformation whose stylesheet fails", LMainTabPage::Editor, "items.xml", cmd::kTransformXSL,
         associate(&LFileAssociation::m_stylesheetPath, Path("broken.xsl")), "broken.xsl", false},
        {"the explorer's well-formed check",
         LMainTabPage::FileExplorer,
         "broken.xml",
         cmd::kCheckXMLWellFormed,
         {},
         nullptr,
         true},
        {"the explorer's validation",
         LMainTabPage::FileExplorer,
         "bound.xml",
         cmd::kValidate,
         {},
         nullptr,
         true},
        {"the explorer's specific schema", LMainTabPage::FileExplorer, "items.xml", cmd::kValidateWithSchema,
         [this](LQuorvinDocument*) { AnswerSchemaDialog("list.xsd"); }, nullptr, true},
    };
    // The Results pane shares a notebook with other panes. Which of the notebook's pages is
    // current tells whether a command brought the pane forward.
    auto* bottom = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    ASSERT_NE(bottom, nullptr);
    const LQuorvinResultsPane* pane = m_glue.GetReports().GetResultsPane();
    ASSERT_NE(pane, nullptr);
    // The cases run one after another on the same window. Each case measures the growth of the
    // Reports page against the count taken just before its own command.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_frame->SelectPage(row.page);
        LQuorvinDocument* document = nullptr;
        // Editor rows need the opened document to be the active one, because the command works on
        // the active document. Explorer rows instead need exactly one selected row, the file under
        // test.
        if (row.page == LMainTabPage::Editor) {
            document = m_glue.GetOpener().OpenDocument(Path(row.file));
            ASSERT_NE(document, nullptr);
            ASSERT_EQ(m_glue.GetEditor().GetActiveDocument(), document);
        } else {
            ASSERT_TRUE(RunUntil([&] { return Listed(row.file); }));
            SelectExactly(*List(), {row.file});
        }
        // Runs after the open, so associations go onto the opened document. Explorer rows have no
        // document and get null.
        if (row.before)
            row.before(document);
        // Another pane of the group in front, as the user may have left it.
        m_frame->ShowPane(LPane::XPath, true);
        Pump(30ms);
        ASSERT_NE(bottom->GetCurrentPage(), pane);
        // A new report on the Reports page is the sign that the command has finished, background
        // job included. The loop waits for the count to pass this value.
        const std::size_t reportsBefore = m_glue.GetReports().GetReportsTab()->GetReportCount();

        ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(row.command)));
        SendMenuCommand(*m_frame, ToWxId(row.command));
        ASSERT_TRUE(RunUntil([&] {
            return m_glue.GetReports().GetReportsTab()->GetReportCount() > reportsBefore;
        })) << "the Reports page keeps a copy";
        // Gives the pane and the notebook time to take in the results after the report has
        // arrived.
        Pump(50ms);

        const LValidateResults* held = nullptr;
        if (row.page == LMainTabPage::Editor) {
            LQuorvinDocument* active = m_glue.GetEditor().GetActiveDocument();
            ASSERT_NE(active, nullptr);
            // For the transformation the active document after the command is broken.xsl, which
            // gets the stylesheet's errors. For every other editor row it is the file that was
            // checked.
            EXPECT_EQ(active->GetPath(), Path(row.resultsOf ? row.resultsOf : row.file));
            held = active->GetResults();
        } else {
            held = RecordResults(row.file);
        }
        ASSERT_NE(held, nullptr);
        // A case that passed with no entries could not tell its copies apart from empty results,
        // so each case must fail or say something.
        EXPECT_FALSE(held->Passed() && held->GetCount() == 0) << "each case has something to say";
        const LValidateResults* shown = pane->GetResults();
        const LValidateResults* reported = LastReport();
        ASSERT_NE(shown, nullptr) << "the Results pane shows them";
        ASSERT_NE(reported, nullptr);
        // The pane and the Reports page must hold the same run as the document or record. Equal
        // path, counts and time stamp rule out a second run or stale results.
        for (const LValidateResults* copy : {shown, reported}) {
            EXPECT_EQ(copy->m_path, held->m_path);
            EXPECT_EQ(copy->GetCount(), held->GetCount());
            EXPECT_EQ(copy->GetErrorCount(), held->GetErrorCount());
            EXPECT_EQ(copy->m_time, held->m_time);
        }
        EXPECT_GT(held->m_time, 0) << "stamped";
        // The Results pane is current exactly when the row expects the command to bring it
        // forward.
        EXPECT_EQ(bottom->GetCurrentPage() == pane, row.inFront);
        // The hooks are cleared so that a dialog of the next row is not answered by this row's
        // hook.
        m_glue.GetConversions().SetDialogHook({});
        m_glue.GetEngineCommands().SetSchemaDialogHook({});
    }
    SaveScreenshot("results-of-the-last-check");
}
