// The conversion and JSON formatting commands on a real main window: XML to JSON of a document
// and of explorer files (outputs beside the inputs, existing ones untouched and reported),
// JSON to XML and to CSV, the CSV import dialog's previews after a separator change,
// pretty-print after a syntax error, Copy JSON Pointer and the pointer in status field 0. The
// outputs are checked by jq, xmllint and python3's csv module.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>

#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/ConversionDialogs.h"
#include "app/ui/LAppGlue.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/app/ui/ExplorerSelection.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

constexpr const char* kOrder =
    "<?xml version=\"1.0\"?>\n<order id=\"7\"><item qty=\"2\">pen</item><item qty=\"1\">ink</item></order>\n";

class Conversions : public AppWindowTest {
protected:
    Conversions() : AppWindowTest({.backgroundJobs = true, .windowHooks = false}) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        for (const auto& record : DefaultFileExtensions())
            m_extensions.Add(record);
        fs::create_directory(m_dir / "files");
        // The explorer lists the folder once the window stands.
        qv::test::WriteFileBytes(m_dir / "files" / "a.xml", kOrder);
        qv::test::WriteFileBytes(m_dir / "files" / "b.xml", "<b>2</b>");
        qv::test::WriteFileBytes(m_dir / "files" / "b.json", "keep me");
        qv::test::WriteFileBytes(m_dir / "files" / "c.v1.xml", "<c/>");
        fs::create_directory(m_dir / "files" / "sub.xml");
        qv::test::WriteFileBytes(m_dir / "files" / "data.json", "{ \"a\" : [ 1 , 2 ] }");
        qv::test::WriteFileBytes(m_dir / "files" / "data no whitespace.json", "old");
        qv::test::WriteFileBytes(m_dir / "files" / "latin.txt", "{ \"a\" : \"caf\xE9\" }");
        qv::test::WriteFileBytes(m_dir / "files" / "latin.json", "{ \"a\" : \"caf\xE9\" }");
        m_settings.m_ExplorerLastFolder = qv::test::U16Path(m_dir / "files");
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30}, .size = {1100, 760}, .reportWindows = true}));
        m_glue.GetConversions().SetReportHook(
            [this](const std::u16string& caption, const std::vector<const LValidateResults*>& results) {
                m_reportCaption = caption;
                m_reported.clear();
                for (const LValidateResults* entry : results)
                    m_reported.push_back(entry->Clone(-1));
            });
    }
    LQuorvinDocument* Open(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / name));
        Pump(30ms);
        return document;
    }
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump(30ms);
    }
    static std::string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return qv::U8(text);
    }
    // The dialog shown, photographed, then accepted with Convert (or cancelled).
    void AnswerDialogs(const std::string& shot, bool accept = true,
                       std::function<void(wxDialog&)> change = {}) {
        m_glue.GetConversions().SetDialogHook([=](wxDialog& dialog) {
            dialog.Show();
            Pump(150ms);
            if (change)
                change(dialog);
            Pump(100ms);
            if (!shot.empty())
                SaveScreenshot(shot);
            dialog.Hide();
            if (!accept)
                return int(wxID_CANCEL);
            if (auto* x = dynamic_cast<LQuorvinXML2JSONConvertDlg*>(&dialog))
                x->Convert();
            if (auto* j = dynamic_cast<LQuorvinJSON2CSVDlg*>(&dialog))
                j->Convert();
            return int(wxID_OK);
        });
    }
    // Runs the peer on the text written to a file; its exit code.
    int Peer(const std::vector<std::string>& argv, const std::string& name, const std::string& text) {
        qv::test::WriteFileBytes(m_dir / name, text);
        std::vector<std::string> args = argv;
        args.push_back((m_dir / name).string());
        const qv::test::ProgramRun run = qv::test::RunProgram(args);
        EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
        return run.exitCode;
    }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    void SelectFiles(std::initializer_list<const char*> names) {
        ASSERT_TRUE(WaitForExplorer());
        SelectExactly(*List(), names);
    }

    qv::test::FakeUiHooks m_hooks;
    std::u16string m_reportCaption;
    std::vector<std::unique_ptr<LValidateResults>> m_reported;
};

TEST_F(Conversions, XMLDocumentToJSONOpensAModifiedDocumentCheckedByJq) {
    LQuorvinDocument* order = Open("order.xml", kOrder);
    ASSERT_NE(order, nullptr);
    AnswerDialogs("xml2json-dialog", true, [](wxDialog& dialog) {
        auto& x = dynamic_cast<LQuorvinXML2JSONConvertDlg&>(dialog);
        // Keep Namespace prefix off: its edit is disabled, its text is kept.
        x.m_keepPrefix->SetValue(false);
        x.UpdateEnabling();
        EXPECT_FALSE(x.m_colon->IsEnabled());
        // No transformation engine here: the choice is disabled, not dead.
        EXPECT_FALSE(x.m_transform->IsEnabled());
        x.m_keepPrefix->SetValue(true);
        x.m_addPrefix->SetValue(true);
        x.UpdateEnabling();
        EXPECT_TRUE(x.m_prefix->IsEnabled());
    });
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kConvertXMLToJSON)));
    Command(cmd::kConvertXMLToJSON);
    LQuorvinDocument* json = m_editor->GetActiveDocument();
    ASSERT_NE(json, order);
    EXPECT_EQ(qv::U8(json->GetDisplayName()), "order.json");
    EXPECT_TRUE(json->GetPath().empty());
    EXPECT_TRUE(json->IsModified(true));
    EXPECT_TRUE(m_glue.GetConversions().GetXML2JSONOptions().m_addAttributePrefix);
    const std::string text = Text(json);
    EXPECT_NE(text.find("\"@qty\""), std::string::npos) << text;
    Peer({"jq", "-e", "."}, "out.json", text);

    // An unsaved document: its display name gives the output's name.
    const std::u16string xml = u"<a><b>1</b></a>";
    LQuorvinDocument* untitled =
        m_glue.GetOpener().CreateDocumentFromText(u"Untitled3", &xml, LContentFormat::XML, LViewKind::None);
    ASSERT_NE(untitled, nullptr);
    AnswerDialogs("");
    Command(cmd::kConvertXMLToJSON);
    LQuorvinDocument* second = m_editor->GetActiveDocument();
    EXPECT_EQ(qv::U8(second->GetDisplayName()), "Untitled3.json");
    EXPECT_TRUE(second->IsModified(true));

    // Cancel converts nothing.
    AnswerDialogs("", false);
    m_editor->ActivateDocument(untitled, true);
    const LDocumentInterface* before = m_editor->GetActiveDocument();
    Command(cmd::kConvertXMLToJSON);
    EXPECT_EQ(m_editor->GetActiveDocument(), before);
}

TEST_F(Conversions, JSONToXMLAndToCSVOfTheActiveDocument) {
    LQuorvinDocument* doc = Open("rows.txt", "[{\"a\": 1, \"b\": \"x,y\"}, {\"a\": 2, \"b\": \"z\"}]");
    ASSERT_NE(doc, nullptr);
    Command(cmd::kConvertJSONToXML);
    LQuorvinDocument* xml = m_editor->GetActiveDocument();
    ASSERT_NE(xml, doc);
    EXPECT_EQ(qv::U8(xml->GetDisplayName()), "rows.xml");
    Peer({"xmllint", "--noout"}, "rows-out.xml", Text(xml));

    m_editor->ActivateDocument(doc, true);
    AnswerDialogs("json2csv-dialog", true, [](wxDialog& dialog) {
        auto& j = dynamic_cast<LQuorvinJSON2CSVDlg&>(dialog);
        // The columns found fill the list; from the editor "Set from selection" needs the
        // pointer radio.
        EXPECT_EQ(j.m_columns->GetItemCount(), 2);
        EXPECT_FALSE(j.m_fromSelection->IsEnabled());
        j.m_atPointer->SetValue(true);
        j.UpdateEnabling();
        EXPECT_TRUE(j.m_fromSelection->IsEnabled());
        j.m_topLevel->SetValue(true);
        j.m_separators[1]->SetValue(true);
        j.m_headerRow->SetValue(true);
        j.Preview(false);
        EXPECT_EQ(j.m_preview->GetItemCount(), 2);
    });
    Command(cmd::kConvertJSONToCSV);
    LQuorvinDocument* csv = m_editor->GetActiveDocument();
    ASSERT_NE(csv, doc);
    EXPECT_EQ(qv::U8(csv->GetDisplayName()), "rows.csv");
    // Rows of text, not coloured as XML.
    auto* stc = dynamic_cast<wxStyledTextCtrl*>(
        wxWindow::FindWindowById(258, csv->GetActiveView()->GetViewWindow()->GetParent()));
    ASSERT_NE(stc, nullptr);
    EXPECT_EQ(stc->GetLexer(), wxSTC_LEX_NULL);
    const std::string text = Text(csv);
    qv::test::WriteFileBytes(m_dir / "rows-out.csv", text);
    const qv::test::ProgramRun run =
        qv::test::RunProgram({"python3", "-c",
                              "import csv,sys; r=list(csv.reader(open(sys.argv[1]))); assert "
                              "r==[['a','b'],['1','x,y'],['2','z']], r",
                              (m_dir / "rows-out.csv").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err << text;
}

// JSON to CSV writes UTF-8 unless the user chooses otherwise, and the next dialog offers the
// last choice; a document the chosen encoding cannot hold is offered UTF-8 at the save instead of
// staying unsavable. Cancel in the file chooser of the explorer's form ends the command.
// An output takes its source's name with its own extension only while no open document and no
// file beside the source has it; else a name of its own. Save As starts in the source's folder.
TEST_F(Conversions, AnOutputGetsANameOfItsOwnAndSavesBesideItsSource) {
    LQuorvinDocument* xml = Open("po.xml", "<po/>");
    ASSERT_NE(xml, nullptr);
    LQuorvinDocument* json = Open("po.json", "{\"po\": 1}");
    ASSERT_NE(json, nullptr);
    Command(cmd::kConvertJSONToXML);
    LQuorvinDocument* first = m_editor->GetActiveDocument();
    ASSERT_NE(first, json);
    EXPECT_EQ(qv::U8(first->GetDisplayName()), "po_converted.xml");
    m_editor->ActivateDocument(json, true);
    Command(cmd::kConvertJSONToXML);
    LQuorvinDocument* second = m_editor->GetActiveDocument();
    ASSERT_NE(second, first);
    EXPECT_EQ(qv::U8(second->GetDisplayName()), "po_converted2.xml");

    // Only a file beside the source takes the name: po.xml closed, its file still there.
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(xml, true));
    m_editor->ActivateDocument(json, true);
    Command(cmd::kConvertJSONToXML);
    EXPECT_EQ(qv::U8(m_editor->GetActiveDocument()->GetDisplayName()), "po_converted3.xml");
    // Nothing in the way: the source's name.
    LQuorvinDocument* rows = Open("rows.json", "[1]");
    ASSERT_NE(rows, nullptr);
    Command(cmd::kConvertJSONToXML);
    EXPECT_EQ(qv::U8(m_editor->GetActiveDocument()->GetDisplayName()), "rows.xml");

    // Save As of the output on no disk starts in its source's folder, under its own name.
    m_settings.m_ExplorerLastFolder = qv::test::U16Path(m_dir / "elsewhere");
    m_hooks.chosenPath.reset();
    EXPECT_FALSE(second->Save(true));
    ASSERT_FALSE(m_hooks.dialogs.empty());
    EXPECT_TRUE(m_hooks.dialogs.back().save);
    EXPECT_EQ(qv::U8(m_hooks.dialogs.back().proposedPath), (m_dir / "po_converted2.xml").string());
}

TEST_F(Conversions, JSONToCSVEncodingDefaultsToUTF8AndAFailedSaveOffersIt) {
    LQuorvinDocument* doc = Open("cities.json", "[{\"city\": \"C\xC3\xA9ret\", \"n\": 1}]");
    ASSERT_NE(doc, nullptr);
    const auto convertAndSave = [&](std::optional<LTextEncoding> choose, const std::string& target,
                                    int* offered, const std::string& shot = "") {
        AnswerDialogs(shot, true, [&](wxDialog& dialog) {
            auto& j = dynamic_cast<LQuorvinJSON2CSVDlg&>(dialog);
            if (offered)
                *offered = j.m_encoding->GetSelection();
            if (choose)
                j.m_encoding->SetSelection(*choose);
        });
        m_editor->ActivateDocument(doc, true);
        Command(cmd::kConvertJSONToCSV);
        LQuorvinDocument* csv = m_editor->GetActiveDocument();
        EXPECT_NE(csv, doc);
        if (csv == doc)
            return false;
        m_hooks.chosenPath = qv::test::U16Path(m_dir / target);
        return csv->Save(false);
    };
    int offered = -1;
    const std::size_t told = m_hooks.messages.size();
    ASSERT_TRUE(convertAndSave(std::nullopt, "utf8.csv", &offered, "json2csv-encoding-utf8"));
    EXPECT_EQ(offered, kEncodingUtf8);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "utf8.csv"), "city;n\nC\xC3\xA9ret;1\n");
    EXPECT_TRUE(m_hooks.questions.empty());

    // ASCII US chosen: the save says why it cannot write the document and offers UTF-8; Yes
    // writes it.
    m_hooks.answers = {true};
    ASSERT_TRUE(convertAndSave(kEncodingAscii, "ascii.csv", &offered));
    EXPECT_EQ(offered, kEncodingUtf8);
    ASSERT_EQ(m_hooks.questions.size(), 1u);
    const std::string question = qv::U8(m_hooks.questions[0].text);
    EXPECT_NE(question.find("U+00E9"), std::string::npos) << question;
    EXPECT_NE(question.find("UTF-8 instead?"), std::string::npos) << question;
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "ascii.csv"), "city;n\nC\xC3\xA9ret;1\n");
    EXPECT_FALSE(m_editor->GetActiveDocument()->IsModified(true));
    EXPECT_EQ(m_hooks.messages.size(), told);

    // The next dialog offers ASCII US, the last choice; No leaves the document unsaved, said once.
    m_hooks.answers = {false};
    EXPECT_FALSE(convertAndSave(std::nullopt, "refused.csv", &offered));
    EXPECT_EQ(offered, kEncodingAscii);
    EXPECT_FALSE(fs::exists(m_dir / "refused.csv"));
    EXPECT_EQ(m_hooks.questions.size(), 2u);
    EXPECT_TRUE(m_editor->GetActiveDocument()->IsModified(true));

    // The explorer's form with nothing selected: the chooser cancelled, no dialog follows.
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    ASSERT_TRUE(WaitForExplorer());
    SelectExactly(*List(), {});
    m_hooks.chosenPath.reset();
    bool shown = false;
    m_glue.GetConversions().SetDialogHook([&](wxDialog&) {
        shown = true;
        return int(wxID_CANCEL);
    });
    const std::size_t choosers = m_hooks.dialogs.size();
    Command(cmd::kConvertJSONToCSV);
    ASSERT_EQ(m_hooks.dialogs.size(), choosers + 1);
    EXPECT_EQ(m_hooks.dialogs.back().request.title, u"Select JSON file for conversion");
    EXPECT_FALSE(shown) << "a dialog without a file to convert";
}

// The explorer's forms with nothing selected ask for a file first; Cancel there ends the command:
// no options dialog, no run, no report.
TEST_F(Conversions, CancelInTheExplorersFileChooserEndsTheCommand) {
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    ASSERT_TRUE(WaitForExplorer());
    SelectExactly(*List(), {});
    m_hooks.chosenPath.reset();
    bool shown = false;
    m_glue.GetConversions().SetDialogHook([&](wxDialog&) {
        shown = true;
        return int(wxID_CANCEL);
    });
    const struct {
        int command;
        const char16_t* chooser;
    } cases[] = {
        {cmd::kConvertXMLToJSON, u"Select XML file for conversion"},
        {cmd::kConvertJSONToXML, u"Select JSON file for conversion"},
        {cmd::kConvertCSV, u"Select CSV file for conversion"},
        {cmd::kConvertJSONToCSV, u"Select JSON file for conversion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::U8(c.chooser) + " (" + std::to_string(c.command) + ")");
        shown = false;
        m_reportCaption.clear();
        const std::size_t choosers = m_hooks.dialogs.size();
        Command(c.command);
        ASSERT_EQ(m_hooks.dialogs.size(), choosers + 1);
        EXPECT_EQ(m_hooks.dialogs.back().request.title, c.chooser);
        EXPECT_FALSE(shown) << "an options dialog without a file to convert";
        EXPECT_EQ(qv::U8(m_reportCaption), "");
        EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::FileExplorer);
    }
}

TEST_F(Conversions, CSVImportPreviewsFollowTheSeparator) {
    qv::test::WriteFileBytes(m_dir / "people.csv", "first name;age\nAnn;31\nBob;42\n");
    m_hooks.chosenPath = qv::test::U16Path(m_dir / "people.csv");
    m_frame->SelectPage(LMainTabPage::Editor);
    AnswerDialogs("csv-import-comma", true, [](wxDialog& dialog) {
        auto& c = dynamic_cast<LQuorvinCSV2JSONDlg&>(dialog);
        EXPECT_EQ(c.m_inputPreview->GetColumnCount(), 2);
        EXPECT_EQ(c.m_inputPreview->GetItemCount(), 3);
        c.ChooseSeparator(kCSVComma);
        EXPECT_EQ(c.m_inputPreview->GetColumnCount(), 1);
        EXPECT_EQ(c.m_columns->GetItemCount(), 1);
        c.ChooseSeparator(kCSVSemicolon);
        c.ChooseHeader(true);
        c.ChooseFormat(kCSVOutputXML);
        EXPECT_NE(c.m_output->GetText().Find("<age>31</age>"), wxNOT_FOUND);
        EXPECT_TRUE(c.m_output->GetReadOnly());
    });
    Command(cmd::kConvertCSV);
    LQuorvinDocument* xml = m_editor->GetActiveDocument();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(qv::U8(xml->GetDisplayName()), "people.xml");
    EXPECT_TRUE(xml->IsModified(true));
    Peer({"xmllint", "--noout"}, "people-out.xml", Text(xml));
}

// A header with an empty and a repeated name: the dialog's list and the output name every column
// on its own, and the converted document's results tell which columns were named otherwise.
TEST_F(Conversions, CSVImportNamesEveryColumnAndTellsWhichInTheResults) {
    qv::test::WriteFileBytes(m_dir / "names.csv", ";a;a\n1;2;3\n");
    m_hooks.chosenPath = qv::test::U16Path(m_dir / "names.csv");
    m_frame->SelectPage(LMainTabPage::Editor);
    AnswerDialogs("csv-import-names", true, [](wxDialog& dialog) {
        auto& c = dynamic_cast<LQuorvinCSV2JSONDlg&>(dialog);
        c.ChooseHeader(true);
        c.ChooseFormat(kCSVOutputXML);
        ASSERT_EQ(c.m_columns->GetItemCount(), 3);
        EXPECT_EQ(c.m_columns->GetTextValue(0, 1), "Column1");
        EXPECT_EQ(c.m_columns->GetTextValue(2, 1), "a.1");
    });
    Command(cmd::kConvertCSV);
    LQuorvinDocument* xml = m_editor->GetActiveDocument();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(qv::U8(xml->GetDisplayName()), "names.xml");
    EXPECT_NE(Text(xml).find("<Column1>1</Column1>\n\t\t<a>2</a>\n\t\t<a.1>3</a.1>"), std::string::npos)
        << Text(xml);
    Peer({"xmllint", "--noout"}, "names-out.xml", Text(xml));
    const LValidateResults* results = xml->GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->GetCount(), 2u);
    EXPECT_EQ(qv::U8(results->GetResult(0)->GetDescription()),
              "Column 1 is written as \"Column1\": its header is empty.");
    // In front of the panes that share its place, showing the new document's results.
    EXPECT_TRUE(m_frame->IsPaneShown(LPane::Results));
    const auto* group = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetCurrentPage(), m_frame->GetPaneWindow(LPane::Results));
    Pump(100ms);
    SaveScreenshot("csv-import-names-results");
}

// JSON to XML of a document whose member names are no XML names: no two members meet under one
// element name, and the converted document's results tell what was renamed.
TEST_F(Conversions, JSONToXMLTellsRenamedMemberNamesInTheResults) {
    LQuorvinDocument* json = Open("names.json", "{\"a b\": 1, \"ab\": 2}");
    ASSERT_NE(json, nullptr);
    Command(cmd::kConvertJSONToXML);
    LQuorvinDocument* xml = m_editor->GetActiveDocument();
    ASSERT_NE(xml, json);
    EXPECT_NE(Text(xml).find("<ab_2>1</ab_2>\n\t<ab>2</ab>"), std::string::npos) << Text(xml);
    const LValidateResults* results = xml->GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_type, kResultWarning);
    EXPECT_EQ(
        qv::U8(results->GetResult(0)->GetDescription()),
        "The member name \"a b\" is not an XML name: its elements are named \"ab_2\" (\"ab\" is the name "
        "of another member).");
    EXPECT_TRUE(m_frame->IsPaneShown(LPane::Results));
    Pump(100ms);
    SaveScreenshot("json-to-xml-renamed-names");
}

// CSV import of a UTF-8 file with the default encoding (ASCII US): the dialog names the byte it
// cannot read and its place, and Convert says so and opens nothing; with the file's own encoding
// the whole file converts.
TEST_F(Conversions, CSVImportNamesTheBytesTheEncodingCannotRead) {
    qv::test::WriteFileBytes(m_dir / "cities.csv", "name;city\nAnn;Z\xC3\xBCrich\nBob;Bern\n");
    m_hooks.chosenPath = qv::test::U16Path(m_dir / "cities.csv");
    m_frame->SelectPage(LMainTabPage::Editor);
    std::string shown;
    AnswerDialogs("csv-import-ascii-error", true, [&](wxDialog& dialog) {
        auto& c = dynamic_cast<LQuorvinCSV2JSONDlg&>(dialog);
        EXPECT_EQ(c.m_encoding->GetSelection(), kEncodingAscii);
        EXPECT_EQ(c.m_inputPreview->GetItemCount(), 1);
        EXPECT_TRUE(c.m_readError->IsShown());
        shown = c.m_readError->GetLabel().utf8_string();
    });
    const LDocumentInterface* before = m_editor->GetActiveDocument();
    const std::size_t told = m_hooks.messages.size();
    Command(cmd::kConvertCSV);
    EXPECT_NE(shown.find("byte sequence 0xC3 at line 2, column 6"), std::string::npos) << shown;
    EXPECT_EQ(m_editor->GetActiveDocument(), before);
    ASSERT_EQ(m_hooks.messages.size(), told + 1);
    const std::u16string& message = m_hooks.messages.back().text;
    EXPECT_EQ(message.rfind(kCSVConvertFailedMessage, 0), 0u) << qv::U8(message);
    EXPECT_NE(message.find(u"byte sequence 0xC3 at line 2, column 6"), std::u16string::npos)
        << qv::U8(message);

    AnswerDialogs("", true, [](wxDialog& dialog) {
        auto& c = dynamic_cast<LQuorvinCSV2JSONDlg&>(dialog);
        c.ChooseEncoding(kEncodingUtf8);
        EXPECT_FALSE(c.m_readError->IsShown());
        EXPECT_EQ(c.m_inputPreview->GetItemCount(), 3);
    });
    Command(cmd::kConvertCSV);
    LQuorvinDocument* json = m_editor->GetActiveDocument();
    ASSERT_NE(json, before);
    EXPECT_EQ(qv::U8(json->GetDisplayName()), "cities.json");
    EXPECT_NE(Text(json).find("Z\xC3\xBCrich"), std::string::npos) << Text(json);
    EXPECT_EQ(m_hooks.messages.size(), told + 1);
}

// "Convert CSV file..." over a selected folder says that it converts files, and neither asks for
// a file nor shows its dialog.
TEST_F(Conversions, ConvertCSVOverAFolderSaysWhyNothingIsConverted) {
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    SelectFiles({"sub.xml"});
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kConvertCSV)));
    bool shown = false;
    m_glue.GetConversions().SetDialogHook([&](wxDialog&) {
        shown = true;
        return int(wxID_CANCEL);
    });
    const std::size_t told = m_hooks.messages.size();
    const std::size_t choosers = m_hooks.dialogs.size();
    Command(cmd::kConvertCSV);
    EXPECT_FALSE(shown);
    EXPECT_EQ(m_hooks.dialogs.size(), choosers) << "no file chooser over a selection";
    ASSERT_EQ(m_hooks.messages.size(), told + 1) << "the command ended without a word";
    EXPECT_EQ(m_hooks.messages.back().text, kCSVNoFileSelectedMessage);
}

TEST_F(Conversions, ExplorerFilesConvertBesideTheirInputsAndExistingOnesStay) {
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    SelectFiles({"a.xml", "b.xml", "c.v1.xml", "sub.xml"});
    AnswerDialogs("");
    Command(cmd::kConvertXMLToJSON);
    EXPECT_EQ(qv::U8(m_reportCaption), "XML to JSON conversion results");
    ASSERT_EQ(m_reported.size(), 3u) << "the folder is skipped";
    Peer({"jq", "-e", "."}, "a-copy.json", qv::test::ReadFileBytes(m_dir / "files" / "a.json"));
    EXPECT_TRUE(fs::exists(m_dir / "files" / "c.v1.json"));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "files" / "b.json"), "keep me");
    std::string bReport;
    for (const auto& record : m_reported[1]->GetRecords())
        bReport += qv::U8(record->GetText()) + "\n";
    EXPECT_NE(bReport.find("Already existing"), std::string::npos) << bReport;

    // A file gone between the selection and its turn is reported as not found.
    SelectFiles({"a.xml"});
    m_glue.GetConversions().SetDialogHook([&](wxDialog& dialog) {
        fs::remove(m_dir / "files" / "a.xml");
        dynamic_cast<LQuorvinXML2JSONConvertDlg&>(dialog).Convert();
        return int(wxID_OK);
    });
    Command(cmd::kConvertXMLToJSON);
    ASSERT_EQ(m_reported.size(), 1u);
    EXPECT_EQ(m_reported[0]->GetErrorCount(), 1);
}

TEST_F(Conversions, PrettyPrintAfterASyntaxErrorKeepsTheRestAndSaysSo) {
    LQuorvinDocument* good = Open("p.json", "{\"a\":[1,2],\"b\":{\"c\":true}}");
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    Command(cmd::kPrettyPrintJSON);
    const std::string pretty = Text(good);
    EXPECT_NE(pretty.find("\n\t\t1,\n\t\t2\n\t]"), std::string::npos) << pretty;
    const qv::test::ProgramRun same =
        qv::test::RunProgram({"jq", "-n", "-e", "(" + pretty + ") == {\"a\":[1,2],\"b\":{\"c\":true}}"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_TRUE(good->IsModified(true));
    EXPECT_TRUE(m_hooks.messages.empty());

    LQuorvinDocument* bad = Open("q.json", "{\"a\":[1,2] \"b\": 3}");
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    Command(cmd::kPrettyPrintJSON);
    const std::string text = Text(bad);
    EXPECT_NE(text.find("\"b\": 3}"), std::string::npos) << text;
    EXPECT_NE(text.find("\t\"a\""), std::string::npos) << text;
    ASSERT_FALSE(m_hooks.messages.empty());
    EXPECT_EQ(qv::U8(m_hooks.messages.back().text), "Parser error on running pretty-print for JSON.");
    EXPECT_GT(bad->GetResults() ? bad->GetResults()->GetCount() : 0u, 0u);

    // Whitespace removal refuses the broken text and leaves it as it was.
    Command(cmd::kRemoveJSONWhitespace);
    EXPECT_EQ(Text(bad), text);
    EXPECT_EQ(qv::U8(m_hooks.messages.back().text), "Parser error on removing whitespace from JSON.");
}

TEST_F(Conversions, JSONPointerIsCopiedAndShownInFieldZero) {
    // One value a line (the grid, which the file opens in, gives the text back as it was).
    LQuorvinDocument* doc =
        Open("s.json", "{\n\t\"a\": \n\t{\n\t\t\"b\": \n\t\t[\n\t\t\t10,\n\t\t\t20\n\t\t]\n\t}\n}");
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    auto* stc = dynamic_cast<wxStyledTextCtrl*>(
        wxWindow::FindWindowById(258, doc->GetActiveView()->GetViewWindow()->GetParent()));
    ASSERT_NE(stc, nullptr);
    stc->Colourise(0, -1);
    EXPECT_FALSE(CommandChecked(*m_frame, ToWxId(cmd::kDisplayJSONPointer)));
    Command(cmd::kDisplayJSONPointer);
    EXPECT_TRUE(CommandChecked(*m_frame, ToWxId(cmd::kDisplayJSONPointer)));
    LViewLocation place;
    place.m_text = u"/a/b/1";
    doc->GetActiveCapability<LViewStructure>()->GoToLocation(place);
    stc->Colourise(0, -1);
    ASSERT_TRUE(RunUntil([&] { return m_frame->GetStatusBar()->GetStatusText(0).StartsWith("/a/b"); }))
        << m_frame->GetStatusBar()->GetStatusText(0);
    // Field 0 shows what Copy JSON Pointer copies.
    EXPECT_TRUE(m_glue.GetConversions().CopyJSONPointer());
    Pump(50ms);
    EXPECT_EQ(ReadClipboardText(), m_frame->GetStatusBar()->GetStatusText(0));
    // The selection moves: the field follows.
    place.m_text = u"/a";
    doc->GetActiveCapability<LViewStructure>()->GoToLocation(place);
    ASSERT_TRUE(RunUntil([&] { return m_frame->GetStatusBar()->GetStatusText(0) == "/a"; }))
        << m_frame->GetStatusBar()->GetStatusText(0);
    SaveScreenshot("pointer-in-status");
    // Before any name: the empty pointer of the top-level value, an empty field, not the idle text.
    stc->GotoPos(0);
    ASSERT_TRUE(RunUntil([&] { return m_frame->GetStatusBar()->GetStatusText(0).empty(); }))
        << m_frame->GetStatusBar()->GetStatusText(0);
    EXPECT_EQ(m_glue.GetConversions().GetPointerStatus(), std::optional<std::u16string>(u""));
    // A message of another part covers it; the next move shows the pointer again.
    m_frame->SetStatusMessage("Saved");
    place.m_text = u"/a/b";
    doc->GetActiveCapability<LViewStructure>()->GoToLocation(place);
    stc->GotoPos(0);
    ASSERT_TRUE(RunUntil([&] { return m_frame->GetStatusBar()->GetStatusText(0).empty(); }))
        << m_frame->GetStatusBar()->GetStatusText(0);
    Pump(50ms);
    SaveScreenshot("empty-pointer-in-status");
    Command(cmd::kDisplayJSONPointer);
    EXPECT_FALSE(CommandChecked(*m_frame, ToWxId(cmd::kDisplayJSONPointer)));
    ASSERT_TRUE(RunUntil([&] { return m_frame->GetStatusBar()->GetStatusText(0) == "Ready"; }))
        << m_frame->GetStatusBar()->GetStatusText(0);
}

TEST_F(Conversions, RemoveWhitespaceOfAnExplorerFileAsksBeforeReplacing) {
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    SelectFiles({"data.json"});
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kRemoveJSONWhitespace)));
    m_hooks.chosenPath = qv::test::U16Path(m_dir / "files" / "data no whitespace.json");
    m_hooks.answers = {false};
    Command(cmd::kRemoveJSONWhitespace);
    ASSERT_FALSE(m_hooks.dialogs.empty());
    EXPECT_EQ(m_hooks.dialogs.back().proposedPath, *m_hooks.chosenPath);
    ASSERT_EQ(m_hooks.questions.size(), 1u);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "files" / "data no whitespace.json"), "old");
    m_hooks.answers = {true};
    Command(cmd::kRemoveJSONWhitespace);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "files" / "data no whitespace.json"), "{\"a\":[1,2]}");

    // A file that names no encoding is read with the code page of NoDetectionDefaultEncoding and
    // written in UTF-8.
    m_settings.m_NoDetectionDefaultEncoding = 28591;
    SelectFiles({"latin.txt"});
    m_hooks.chosenPath = qv::test::U16Path(m_dir / "files" / "latin no whitespace.json");
    Command(cmd::kRemoveJSONWhitespace);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "files" / "latin no whitespace.json"),
              "{\"a\":\"caf\xC3\xA9\"}");
    // ".json" is read as UTF-8: bytes that are not UTF-8 are refused, not replaced in the output.
    SelectFiles({"latin.json"});
    m_hooks.chosenPath = qv::test::U16Path(m_dir / "files" / "refused.json");
    Command(cmd::kRemoveJSONWhitespace);
    EXPECT_FALSE(fs::exists(m_dir / "files" / "refused.json"));
    ASSERT_FALSE(m_hooks.messages.empty());
    EXPECT_EQ(qv::U8(m_hooks.messages.back().text).rfind("Unable to load document\n", 0), 0u)
        << qv::U8(m_hooks.messages.back().text);
}

} // namespace
