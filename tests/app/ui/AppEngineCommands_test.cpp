// The engine commands on a real main window with Saxon in the process's VM: "Transform XSL..." of
// the active document opens the output as a new document, in the File Explorer the "Transform
// with XSL" dialog (its modes and refusals) transforms the selected files, a chosen schema checks
// the active document, and F9 checks the selected files against the selected Schematron schema.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "app/core/EngineCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/LTransformWithXSLDlg.h"
#include "editor/ui/QuorvinSchemaDialogs.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/app/ui/ExplorerSelection.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using qv::test::U16Path;

// An XSLT 2.0 stylesheet that writes one line per item element, in document order, holding its
// 1-based position and its text in capitals. upper-case() needs an XSLT 2.0 engine, which Saxon
// is. For a.xml the output has the lines n="1" ONE and n="2" TWO, and the first test looks for
// exactly those.
constexpr const char* kStylesheet =
    "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
    "<xsl:output method='xml' indent='yes'/>\n"
    "<xsl:template match='/'><report><xsl:for-each select='//item'>"
    "<line n='{position()}'><xsl:value-of select='upper-case(.)'/></line></xsl:for-each></report>"
    "</xsl:template>\n</xsl:stylesheet>\n";

// Converts UTF-16 to a wxString through UTF-8, so that paths can be compared with the values shown
// in the dialog's text controls.
wxString Wx(const std::u16string& text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

// The main window is built with background jobs and an XSL engine factory. The lambda captures
// this, not the pointer, so it hands out whatever m_saxon holds when it is called. Resetting
// m_saxon after SetUp is how the last test runs the window without an engine.
class EngineWindow : public AppWindowTest {
protected:
    EngineWindow()
        : AppWindowTest({.backgroundJobs = true,
                         .xslEngine = [this]() -> std::shared_ptr<LXSLEngine> { return m_saxon; }}) {}
    // Saxon runs in the process's Java VM, so every test is skipped, with the reason, when Java
    // cannot be started. The folder "shown" gets the stylesheet and two inputs: a.xml with the
    // items one and two, and b.xml with three.
    void SetUp() override {
        std::string why;
        if (qv::test::EnsureJava(why) != qv::test::JavaState::Running)
            GTEST_SKIP() << why;
        m_saxon = std::make_shared<LTransformXSL_Saxon>(&GetJavaRuntime());
        std::filesystem::create_directory(m_dir / "shown");
        qv::test::WriteFileBytes(m_dir / "shown" / "style.xsl", kStylesheet);
        qv::test::WriteFileBytes(m_dir / "shown" / "a.xml",
                                 "<list><item>one</item><item>two</item></list>\n");
        qv::test::WriteFileBytes(m_dir / "shown" / "b.xml", "<list><item>three</item></list>\n");
        // The File Explorer opens on the folder that holds the test files.
        m_settings.m_ExplorerLastFolder = U16Path(m_dir / "shown");
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        // Tool paths come from the build tree's share/quorvin. The last test expects the
        // Schematron help page below it.
        m_settings.SetDefaultToolPaths(U16Path(qv::test::BuildDir() / "share/quorvin"), u"");
        // The window is shown only after the settings above are in place.
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30}, .size = {1200, 760}, .reportWindows = true}));
    }
    // Each call fetches the list again from the explorer, rather than keeping a pointer to it.
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    // Leaves exactly the named rows selected.
    void Select(std::initializer_list<const char*> names) { SelectExactly(*List(), names); }

    // Shared with the engine factory given to the constructor. Left empty, the window has no XSL
    // engine.
    std::shared_ptr<LTransformXSL_Saxon> m_saxon;
};

} // namespace

// With a stylesheet associated to the active document, "Transform XSL..." opens the output as a
// new, unsaved document named after the input.
TEST_F(EngineWindow, TransformOfTheActiveDocumentOpensANewDocument) {
    m_frame->SelectPage(LMainTabPage::Editor);
    LQuorvinDocument* input = m_glue.GetOpener().OpenDocument(U16Path(m_dir / "shown" / "a.xml"));
    ASSERT_NE(input, nullptr);
    LFileAssociation association = input->GetAssociations();
    association.m_stylesheetPath = u"style.xsl"; // relative to the document's folder
    input->SetAssociations(association);
    // Lets the window update, so the command's enabled state reflects the new association.
    Pump(50ms);
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kTransformXSL)));
    SendMenuCommand(*m_frame, ToWxId(cmd::kTransformXSL));
    // The output counts as opened once the active document is some document other than the input.
    ASSERT_TRUE(RunUntil([&] {
        LQuorvinDocument* active = m_glue.GetEditor().GetActiveDocument();
        return active && active != input;
    }));
    LQuorvinDocument* output = m_glue.GetEditor().GetActiveDocument();
    EXPECT_EQ(output->GetDisplayName(), u"a.output");
    EXPECT_TRUE(output->GetPath().empty()) << "a new document, not saved";
    std::u16string text;
    output->GetText(text);
    EXPECT_NE(text.find(u"<line n=\"1\">ONE</line>"), std::u16string::npos) << qv::Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"<line n=\"2\">TWO</line>"), std::u16string::npos);
    Pump(100ms);
    SaveScreenshot("transformed-into-a-new-document");
}

// In the File Explorer, the Transform dialog is driven from inside its own modal loop: first its
// initial state, then its modes, then a refusal, then OK on two selected files.
TEST_F(EngineWindow, TheTransformDialogTransformsTheSelectedFiles) {
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    // Waits until the listing and reading have finished and the three files (style.xsl, a.xml,
    // b.xml) are rows.
    ASSERT_TRUE(RunUntil([&] {
        auto& e = m_glue.GetFileExplorer();
        return !e.IsListing() && e.GetStorage() && !e.IsReading() && List()->GetItemCount() >= 3;
    }));
    // The names are given in reverse list order. The output numbering follows the list, not this
    // argument.
    Select({"b.xml", "a.xml"});
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kTransformXSL)));
    // One history entry, so the stylesheet combo starts with a count of 1. After OK it should come
    // second, behind the stylesheet that was used.
    m_settings.m_XSLTransformHistory = {U16Path(m_dir / "old.xsl")};
    const std::filesystem::path out = m_dir / "out";
    std::filesystem::create_directory(out);
    bool ran = false;
    // The hook gets the dialog before it runs. CallAfter puts the checks inside its modal loop,
    // where IsModal() is true. SendMenuCommand returns only after the dialog has closed, which is
    // why ran can be asserted right after it, and why the reference captures stay valid.
    m_glue.GetEngineCommands().SetTransformDialogHook([&](LTransformWithXSLDlg& dialog) {
        dialog.CallAfter([&] {
            ran = true;
            // It opens in automatic mode, naming by the input with "html".
            EXPECT_TRUE(dialog.GetRadio(LTransformWithXSLDlg::kIdAutomatic)->GetValue());
            EXPECT_TRUE(dialog.GetRadio(LTransformWithXSLDlg::kIdInputNameRadio)->GetValue());
            EXPECT_EQ(dialog.GetExtensionEdit()->GetValue(), "html");
            EXPECT_TRUE(dialog.GetExtensionEdit()->IsEnabled());
            EXPECT_FALSE(dialog.GetSameNameEdit()->IsEnabled());
            EXPECT_EQ(dialog.GetDestinationEdit()->GetValue(), Wx(U16Path(m_dir / "shown")));
            EXPECT_EQ(dialog.GetStylesheetCombo()->GetCount(), 1u);
            Pump(50ms);
            SaveScreenshot("transform-dialog");

            // Asking for each output disables every destination and naming control.
            dialog.GetRadio(LTransformWithXSLDlg::kIdAsk)->SetValue(true);
            dialog.UpdateControls();
            EXPECT_FALSE(dialog.GetDestinationEdit()->IsEnabled());
            EXPECT_FALSE(dialog.GetDestinationButton()->IsEnabled());
            EXPECT_FALSE(dialog.GetRadio(LTransformWithXSLDlg::kIdSameNameRadio)->IsEnabled());
            EXPECT_FALSE(dialog.GetExtensionEdit()->IsEnabled());

            // Automatic, one name for all, into the chosen folder.
            dialog.GetRadio(LTransformWithXSLDlg::kIdAutomatic)->SetValue(true);
            dialog.GetRadio(LTransformWithXSLDlg::kIdSameNameRadio)->SetValue(true);
            dialog.UpdateControls();
            EXPECT_TRUE(dialog.GetSameNameEdit()->IsEnabled());
            dialog.GetSameNameEdit()->SetValue("out.xml");
            // Replaces the folder picker, so BrowseDestination writes out into the destination
            // field without showing a native dialog.
            dialog.m_chooseFolder = [&](const std::u16string&) { return U16Path(out); };
            dialog.BrowseDestination();
            EXPECT_EQ(dialog.GetDestinationEdit()->GetValue(), Wx(U16Path(out)));

            // OK without a stylesheet is refused; the dialog stays.
            dialog.GetStylesheetCombo()->SetValue("");
            // Queues the answer for the message box that the refusal shows.
            ExpectDialog(wxID_OK);
            wxCommandEvent refused(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(refused);
            EXPECT_TRUE(dialog.IsModal());
            ASSERT_FALSE(SeenDialogs().empty());
            EXPECT_EQ(SeenDialogs().back().message, u"Please select a stylesheet.");

            // Adds the stylesheet to the combo, next to the history entry, giving a count of 2.
            // The OK that follows closes the dialog and starts the run.
            dialog.ChooseStylesheet(U16Path(m_dir / "shown" / "style.xsl"));
            EXPECT_EQ(dialog.GetStylesheetCombo()->GetCount(), 2u);
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(ok);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kTransformXSL));
    ASSERT_TRUE(ran);
    // Numbered in the order of the list's selection (a.xml comes first in the list).
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(out / "out0002.xml"); }));
    EXPECT_NE(qv::test::ReadFileBytes(out / "out0001.xml").find("ONE"), std::string::npos);
    EXPECT_NE(qv::test::ReadFileBytes(out / "out0002.xml").find("THREE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out / "out0003.xml"));
    // The history puts the stylesheet used first, ahead of the older entry.
    EXPECT_EQ(
        m_settings.m_XSLTransformHistory,
        (std::vector<std::u16string>{U16Path(m_dir / "shown" / "style.xsl"), U16Path(m_dir / "old.xsl")}));
    EXPECT_EQ(m_glue.GetEngineCommands().GetLastStylesheet(), U16Path(m_dir / "shown" / "style.xsl"));
    Pump(100ms);
    SaveScreenshot("after-the-transformation");
}

// A schema is picked through the schema dialog for the active document. Then a RELAX NG schema is
// picked, and finally F9 runs Schematron over files selected in the explorer.
TEST_F(EngineWindow, AChosenSchemaChecksTheDocumentAndF9TheSelectedFiles) {
    // The list element may hold only entry elements, so a.xml, with its item children, must fail.
    qv::test::WriteFileBytes(m_dir / "n.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                              "<xs:element name='list'><xs:complexType><xs:sequence>"
                                              "<xs:element name='entry' maxOccurs='unbounded'/>"
                                              "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    m_frame->SelectPage(LMainTabPage::Editor);
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(U16Path(m_dir / "shown" / "a.xml"));
    ASSERT_NE(document, nullptr);
    // The hook picks the schema and presses OK from inside the dialog's modal loop.
    m_glue.GetEngineCommands().SetSchemaDialogHook([&](QuorvinValidateSelectSchemaDlg& dialog) {
        dialog.CallAfter([&] {
            dialog.SetSchemaPath(U16Path(m_dir / "n.xsd"));
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(ok);
        });
    });
    ExpectDialog(wxID_NONE);
    // The number of reports beforehand. Each schema check is expected to add exactly one copy of
    // its findings to the Reports page.
    const std::size_t reportsBefore = m_glue.GetReports().GetReportsTab()->GetReportCount();
    SendMenuCommand(*m_frame, ToWxId(cmd::kValidateWithSchema));
    ASSERT_TRUE(RunUntil([&] { return document->GetResults() != nullptr; }));
    EXPECT_FALSE(document->GetResults()->Passed()) << "item is not an entry";
    EXPECT_EQ(m_settings.m_ValidateWithSchemaHistory, std::vector<std::u16string>{U16Path(m_dir / "n.xsd")});
    Pump(100ms);
    // The notebook that holds the Results pane. After the check, Results must be the page in
    // front.
    const auto* bottom = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->GetCurrentPage(), m_frame->GetPaneWindow(LPane::Results)) << "the findings in front";
    SaveScreenshot("validated-against-a-chosen-schema");
    EXPECT_EQ(m_glue.GetReports().GetReportsTab()->GetReportCount(), reportsBefore + 1) << "W3C: a copy";

    // A RELAX NG schema: its answer reaches the Results pane and the Reports page alike.
    qv::test::WriteFileBytes(m_dir / "n.rng",
                             "<element name='list' xmlns='http://relaxng.org/ns/structure/1.0'>"
                             "<zeroOrMore><element name='entry'><text/></element></zeroOrMore>"
                             "</element>");
    m_glue.GetEngineCommands().SetSchemaDialogHook([&](QuorvinValidateSelectSchemaDlg& dialog) {
        dialog.CallAfter([&] {
            dialog.SetSchemaPath(U16Path(m_dir / "n.rng"));
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dialog.GetEventHandler()->ProcessEvent(ok);
        });
    });
    // Without this, the wait below would see the W3C answer still attached and would pass at once.
    document->ClearResults();
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kValidateWithSchema));
    ASSERT_TRUE(RunUntil([&] { return document->GetResults() != nullptr; }));
    EXPECT_FALSE(document->GetResults()->Passed()) << "no RELAX NG engine passes nothing";
    ASSERT_EQ(m_glue.GetReports().GetReportsTab()->GetReportCount(), reportsBefore + 2) << "RELAX NG: a copy";
    Pump(100ms);
    SaveScreenshot("relax-ng-schema-answer");

    // Each item must be longer than three letters. In a.xml, "one" and "two" have three letters
    // each and fail; in b.xml, "three" has five and passes.
    qv::test::WriteFileBytes(
        m_dir / "shown" / "rules.sch",
        "<sch:schema xmlns:sch='http://purl.oclc.org/dsdl/schematron'><sch:pattern>"
        "<sch:rule context='item'><sch:assert test='string-length(.) &gt; 3'>An item "
        "needs more than three letters.</sch:assert></sch:rule></sch:pattern></sch:schema>");
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    // rules.sch was written after the list was loaded. The test waits until a listing shows it, so
    // that it can be selected.
    ASSERT_TRUE(RunUntil([&] {
        auto& e = m_glue.GetFileExplorer();
        if (e.IsListing() || !e.GetStorage() || e.IsReading())
            return false;
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_string() == "rules.sch")
                return true;
        return false;
    }));
    Select({"a.xml", "b.xml", "rules.sch"});
    // Confirms that all three rows were selected before the command runs.
    ASSERT_EQ(m_glue.GetExplorerPage().CopySelection(false).size(), 3u);
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kSchematron)));
    // Answers the summary dialog that ends the Schematron run.
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSchematron));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"Schematron results")
        << qv::Utf16ToUtf8(SeenDialogs().back().message);
    // Finds a row by its name and returns the results stored on its record. It returns null when
    // the row is missing or when nothing was stored on it.
    auto resultsOf = [&](const char* name) -> const LValidateResults* {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_string() == name)
                return List()->GetRowRecord(row) ? List()->GetRowRecord(row)->GetValidateResults() : nullptr;
        return nullptr;
    };
    ASSERT_TRUE(resultsOf("a.xml"));
    ASSERT_TRUE(resultsOf("b.xml"));
    EXPECT_FALSE(resultsOf("a.xml")->Passed()) << "\"one\" and \"two\" are short";
    EXPECT_TRUE(resultsOf("b.xml")->Passed())
        << qv::Utf16ToUtf8(resultsOf("b.xml")->m_generalMessage) << " records "
        << resultsOf("b.xml")->GetCount() << " done " << resultsOf("b.xml")->m_done << " valid "
        << resultsOf("b.xml")->m_valid;
    EXPECT_FALSE(resultsOf("rules.sch")) << "the schema itself is not checked";
    Select({"a.xml"});
    // Puts the results of the only selected row, a.xml, into the Results pane for the screenshot.
    m_glue.GetReports().ShowPageResults(m_glue.GetExplorerPage().GetShownResults());
    Pump(100ms);
    SaveScreenshot("schematron-results-of-a-file");
}

// Without an XSL engine the transformation only says so, and F9 offers our own page on setting
// up Schematron: Yes opens it, No opens nothing.
TEST_F(EngineWindow, WithoutAnEngineF9OffersTheLocalSchematronHelp) {
    // From now on, the engine factory returns null.
    m_saxon.reset();
    std::vector<std::u16string> opened;
    // Records each path handed to the system's application instead of launching anything.
    m_glue.GetEngineCommands().SetStandardApplication(
        [&](const std::u16string& path) { opened.push_back(path); });
    m_frame->SelectPage(LMainTabPage::Editor);
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(U16Path(m_dir / "shown" / "a.xml"));
    ASSERT_NE(document, nullptr);
    LFileAssociation association = document->GetAssociations();
    association.m_stylesheetPath = u"style.xsl";
    document->SetAssociations(association);
    Pump(50ms);

    // One OK answers the no-engine message. Exactly one dialog is seen, and the active document
    // stays the input.
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kTransformXSL));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs().back().message, kNoXSLEngineMessage);
    EXPECT_EQ(m_glue.GetEditor().GetActiveDocument(), document) << "no output document";

    // Declining the offer opens nothing.
    ExpectDialog(wxID_NO);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSchematron));
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs().back().message, kNoSchematronEngineMessage);
    EXPECT_TRUE(opened.empty());

    // Accepting the offer opens the help page under the share/quorvin folder given in SetUp, and
    // that file must exist in the build tree.
    ExpectDialog(wxID_YES);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSchematron));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], U16Path(qv::test::BuildDir() / "share/quorvin/help/schematron-setup.html"));
    EXPECT_TRUE(std::filesystem::is_regular_file(qv::PathToNative(opened[0])));
    EXPECT_EQ(document->GetResults(), nullptr) << "nothing was checked";
}
