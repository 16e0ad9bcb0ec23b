// The Editor page's checks on a real main window: F8, F7, F10 and F11 on the active document,
// the Results pane with the outcome (compared with xmllint where it judges the same files), a
// click on a row moving the caret to the message's place, the check on opening, the Reports tab
// and the pane's stop line.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LModalDialogTracker.h"
#include "editor/core/LReportRows.h"
#include "editor/core/LXMLCaretContext.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LQuorvinView.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/FileUrl.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/Programs.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

constexpr char kSchema[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="book">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="title" type="xs:string"/>
        <xs:element name="year" type="xs:gYear" maxOccurs="unbounded"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

std::string Book(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<book xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"book.xsd\">\n" +
           body + "</book>\n";
}

// xmllint's verdict and the lines its messages name.
struct PeerVerdict {
    bool passed = false;
    std::set<long> lines;
};

PeerVerdict Xmllint(const fs::path& file, bool validate) {
    std::vector<std::string> argv{"xmllint", "--noout"};
    if (validate) {
        argv.push_back("--schema");
        argv.push_back("book.xsd");
    }
    argv.push_back(file.filename().string());
    qv::test::ProgramOptions options;
    options.cwd = file.parent_path();
    const qv::test::ProgramRun run = qv::test::RunProgram(argv, options);
    PeerVerdict verdict;
    verdict.passed = run.exitCode == 0;
    const std::regex line("^" + file.filename().string() + ":([0-9]+):");
    std::istringstream in(run.err);
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
        if (std::regex_search(text, m, line))
            verdict.lines.insert(std::stol(m[1].str()));
    return verdict;
}

class EditorChecks : public AppWindowTest {
protected:
    EditorChecks() : AppWindowTest({.catalog = true, .entryHelperValidator = &m_entryHelpers}) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        // The application's validator of the built-in schemas, as the start-up sets it up.
        ASSERT_TRUE(m_entryHelpers.Init(&m_catalog, nullptr, true));
        m_entryHelpers.SetSAXMode(true);
        m_entryHelpers.SetUseCachedGrammars(true);
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}, .reportWindows = true}));
        Write("book.xsd", kSchema);
    }

    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump();
    }
    bool Enabled(int id) { return CommandEnabled(*m_frame, ToWxId(id)); }
    // The key as the user presses it in the document's text.
    void PressKey(int key) {
        wxStyledTextCtrl* text = Stc(Active());
        text->SetFocus();
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == text; }));
        const std::size_t reportsBefore = m_reports.GetReportsTab()->GetReportCount();
        wxUIActionSimulator input;
        input.Char(key);
        // Every check gives the Reports tab a copy: that is when it has run.
        ASSERT_TRUE(RunUntil([&] { return m_reports.GetReportsTab()->GetReportCount() > reportsBefore; }));
        Pump(50ms);
    }
    LQuorvinDocument* Active() { return m_editor->GetActiveDocument(); }
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) {
        return dynamic_cast<wxStyledTextCtrl*>(
            wxWindow::FindWindowById(258, document->GetActiveView()->GetViewWindow()->GetParent()));
    }
    LReportCtrl* Messages() { return m_reports.GetResultsPane()->GetReportWindow()->GetMessagesList(); }
    // The page of the bottom pane group in front.
    wxWindow* BottomGroupFront() {
        auto* group = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
        return group ? group->GetCurrentPage() : nullptr;
    }
    wxString CaretField() { return m_frame->GetStatusBar()->GetStatusText(2); }
    wxString StatusOf(LQuorvinDocument* document) {
        std::u16string text;
        if (auto* positions = document->GetActiveCapability<LViewTextPositions>())
            positions->GetStatusText(text);
        return wxString::FromUTF8(qv::U8(text));
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }
    // The lines of the message rows (rows that lead to a result).
    std::set<long> PaneLines() {
        std::set<long> lines;
        for (long i = 0; i < Messages()->GetItemCount(); ++i)
            if (Messages()->GetItemData(i) >= 0)
                lines.insert(std::stol(Messages()->GetItemText(i, 2).utf8_string()));
        return lines;
    }
    long RowOfResult(std::intptr_t index) {
        for (long i = 0; i < Messages()->GetItemCount(); ++i)
            if (Messages()->GetItemData(i) == index)
                return i;
        return -1;
    }
    void ClickRow(long row) { ClickListRow(Messages(), row); }
    void ClickListRow(LReportCtrl* list, long row) {
        list->EnsureVisible(row);
        Pump(30ms);
        const wxRect rect = list->GetItemRect(row);
        ASSERT_FALSE(rect.IsEmpty()) << "row " << row << " is not in view";
        wxUIActionSimulator input;
        input.MouseMove(list->GetRowsWindow()->ClientToScreen(wxPoint(120, rect.y + 8)));
        input.MouseClick();
        Pump(50ms);
    }
    // The selection's start as line and UTF-16 column (1-based), read from the control itself.
    std::pair<int, int> CaretPlace(LQuorvinDocument* document) {
        wxStyledTextCtrl* text = Stc(document);
        const int start = text->GetSelectionStart();
        const int line = text->LineFromPosition(start);
        const wxString before = text->GetTextRange(text->PositionFromLine(line), start);
        return {line + 1, static_cast<int>(qv::Utf8ToUtf16(before.utf8_string()).size()) + 1};
    }
    void MoveCaretHome(LQuorvinDocument* document) {
        document->GetActiveCapability<LViewTextPositions>()->GoToPosition(1, 1, 0);
        ASSERT_EQ(CaretPlace(document), std::make_pair(1, 1));
    }

    LXercesValidator m_entryHelpers;
    LAppReports& m_reports = m_glue.GetReports();
};

// F8 on documents xmllint also judges: the same verdict and lines; each message row leads to
// its line and column, also behind non-ASCII text on the same line.
TEST_F(EditorChecks, ValidateShowsWhatXmllintFindsAndRowsLeadToTheirPlace) {
    struct Case {
        const char* name;
        std::string body;
        const char* headline; // the first row's text
        // Content-model errors: xmllint names the unexpected element, Xerces the end of its
        // parent, so only the verdicts compare.
        bool sameLines;
    };
    const Case cases[] = {
        {"valid.xml", "  <title>Ok</title>\n  <year>2001</year>\n", "The file is valid.", true},
        {"invalid.xml", "  <title>Ok</title>\n  <year>twenty</year>\n  <year>x</year><year>2002</year>\n",
         nullptr, true},
        {"accents.xml",
         "  <title>\xc3\x86r\xc3\xb8 \xe2\x80\x93 \xc2\xabsommer\xc2\xbb</title><year>nineteen</year>"
         "<year>2001</year>\n",
         nullptr, true},
        {"order.xml", "  <year>2001</year>\n  <title>late</title>\n", nullptr, false},
    };
    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_FALSE(Enabled(cmd::kValidate)); // no document yet
    auto* paneGroup = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    ASSERT_NE(paneGroup, nullptr);
    EXPECT_NE(paneGroup->GetCurrentPage(), m_reports.GetResultsPane()) << "the pane starts behind another";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write(c.name, Book(c.body));
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(file));
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(Enabled(cmd::kValidate));
        EXPECT_EQ(document->GetResults(), nullptr); // the check on opening is off
        PressKey(WXK_F8);
        const LValidateResults* results = document->GetResults();
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(paneGroup->GetCurrentPage(), m_reports.GetResultsPane()) << "the check brings it forward";
        const PeerVerdict peer = Xmllint(file, true);
        EXPECT_EQ(results->Passed(), peer.passed);
        EXPECT_TRUE(results->m_hasSchemaReference);
        EXPECT_GT(results->m_time, 0);
        ASSERT_GT(Messages()->GetItemCount(), 0);
        if (c.headline) {
            EXPECT_EQ(Messages()->GetItemText(0, 1).utf8_string(), c.headline);
        }
        if (c.sameLines) {
            EXPECT_EQ(PaneLines(), peer.lines);
        }
        // The check's results went to the Reports tab as well.
        EXPECT_EQ(
            m_reports.GetReportsTab()->GetReportWindow()->GetModel().GetFileRows().back().m_results->m_path,
            qv::test::U16Path(file));

        const std::u16string text = qv::Utf8ToUtf16(Book(c.body));
        for (std::uint32_t i = 0; i < results->GetCount(); ++i) {
            const LValidateResultRef record = results->GetResult(i);
            if (record->m_line == 0)
                continue;
            SCOPED_TRACE(i);
            MoveCaretHome(document);
            const long row = RowOfResult(static_cast<std::intptr_t>(i));
            ASSERT_GE(row, 0);
            EXPECT_EQ(Messages()->GetItemText(row, 3).utf8_string(), std::to_string(record->m_column));
            ClickRow(row);
            std::size_t lineStart = 0;
            for (std::uint32_t l = 1; l < record->m_line; ++l)
                lineStart = text.find(u'\n', lineStart) + 1;
            const std::u16string line = text.substr(lineStart, text.find(u'\n', lineStart) - lineStart);
            // The selection runs from the column to the line's end; a column at the end selects
            // the line from one character after its first non-blank one.
            const std::size_t from =
                record->m_column - 1 < line.size() ? record->m_column - 1 : line.find_first_not_of(u' ') + 1;
            EXPECT_EQ(CaretPlace(document),
                      std::make_pair(static_cast<int>(record->m_line), static_cast<int>(from) + 1));
            // The text behind the caret is the file's text behind that column.
            EXPECT_EQ(qv::Utf8ToUtf16(Stc(document)->GetSelectedText().utf8_string()), line.substr(from));
        }
        if (std::string(c.name) == "accents.xml") {
            ClickRow(RowOfResult(0));
            SaveScreenshot("validate-accents");
        }
    }
    EXPECT_EQ(m_editor->GetDocuments().size(), std::size(cases)); // no row opened another file
}

// F7 on an unsaved broken document: the lines xmllint names, rows that stay in this document,
// and the caret already on the first message after the check.
TEST_F(EditorChecks, WellFormedCheckOfAnUnsavedBrokenDocument) {
    const std::string broken = "<?xml version=\"1.0\"?>\n<a>\n  <b>text\n  <c/>\n</a>\n";
    Command(cmd::kFileNewXML);
    LQuorvinDocument* document = Active();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->SetText(qv::Utf8ToUtf16(broken), true, false));
    MoveCaretHome(document);
    PressKey(WXK_F7);
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->IsWellFormedCheck());
    EXPECT_FALSE(results->m_wellFormed);
    const PeerVerdict peer = Xmllint(Write("broken.xml", broken), false);
    EXPECT_FALSE(peer.passed);
    // Both name the mismatched end tag first; Xerces goes on to the end of the text.
    ASSERT_FALSE(PaneLines().empty());
    EXPECT_EQ(*PaneLines().begin(), *peer.lines.begin());
    const LValidateResultRef first = results->GetResult(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(CaretPlace(document).first, static_cast<int>(first->m_line))
        << "the caret goes to the first message's line";
    MoveCaretHome(document);
    ClickRow(RowOfResult(0));
    EXPECT_EQ(CaretPlace(document).first, static_cast<int>(first->m_line));
    EXPECT_EQ(m_editor->GetDocuments().size(), 1u) << "the row named this document, not a file";
    SaveScreenshot("wellformed-unsaved");

    // Mended, the check passes and the pane says so.
    ASSERT_TRUE(document->SetText(u"<a>\n  <b>text</b>\n</a>\n", false, false));
    PressKey(WXK_F7);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_TRUE(document->GetResults()->Passed());
    EXPECT_EQ(Messages()->GetItemText(0, 1).utf8_string(), "The file is well-formed.");
}

// A Schematron schema goes to the application's validator of the built-in schemas; without
// them loaded nothing answers for it, and the outcome must not read as valid.
TEST_F(EditorChecks, SchematronSchemaWithoutTheBuiltInSchemas) {
    Command(cmd::kFileNewSchematron);
    LQuorvinDocument* document = Active();
    ASSERT_NE(document, nullptr);
    Command(cmd::kValidate);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_EQ(document->GetResults()->GetOutcome(), LValidateResults::Outcome::FailedWithoutReference);
    EXPECT_GT(Messages()->GetItemCount(), 0);
}

// F10 on JSON, then F11 against an associated schema and of a document marked as a schema.
TEST_F(EditorChecks, JSONSyntaxAndSchemaChecks) {
    Write("schema.json", R"({"type": "object", "properties": {"a": {"type": "string"}}})");
    const fs::path file = Write("doc.json", "{\n  \"b\": true,\n  \"a\": 1\n}\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(file));
    ASSERT_NE(document, nullptr);
    // The json record opens it in the grid; the keys are pressed in its text.
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    EXPECT_FALSE(Enabled(cmd::kValidateJSONSchema)); // no schema yet
    PressKey(WXK_F10);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_TRUE(document->GetResults()->Passed());

    ASSERT_TRUE(document->SetText(u"{\n  \"b\": true,\n  \"a\" 1\n}\n", false, false));
    PressKey(WXK_F10);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_FALSE(document->GetResults()->Passed()); // the edited text is checked, not the file
    EXPECT_EQ(PaneLines(), std::set<long>{3});
    SaveScreenshot("json-syntax");

    ASSERT_TRUE(document->SetText(u"{\n  \"b\": true,\n  \"a\": 1\n}\n", false, false));
    LFileAssociation association = document->GetAssociations();
    association.m_jsonSchemaPath = u"schema.json"; // relative to the document
    document->SetAssociations(association);
    EXPECT_TRUE(Enabled(cmd::kValidateJSONSchema));
    MoveCaretHome(document);
    PressKey(WXK_F11);
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->Passed());
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_instancePointer, u"/a");
    // The caret went to the member the pointer names.
    EXPECT_EQ(CaretPlace(document).first, 3);
    SaveScreenshot("json-schema");

    // Marked as a schema, the document itself is checked as one.
    association.m_jsonSchemaPath.clear();
    association.m_isJSONSchema = true;
    document->SetAssociations(association);
    ASSERT_TRUE(document->SetText(u"{\"type\": 5}", false, false));
    PressKey(WXK_F11);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_FALSE(document->GetResults()->Passed());
}

// Opening a broken file checks it and shows the outcome; the stop line of a cut list leads
// nowhere; clearing the pane clears the document's results; the pane copies them as XML.
TEST_F(EditorChecks, CheckOnOpenStopLineClearAndCopy) {
    m_settings.m_CheckXMLWellFormedOnOpen = true;
    const fs::path broken = Write("open.xml", "<a>\n<b>\n</a>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(broken));
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_FALSE(document->GetResults()->Passed());
    EXPECT_EQ(PaneLines(), Xmllint(broken, false).lines);
    EXPECT_EQ(m_reports.GetReportsTab()->GetReportCount(), 1u);
    // A JSON file gets the JSON syntax check.
    m_settings.m_CheckJSONWellFormedOnOpen = true;
    LQuorvinDocument* json =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("open.json", "{\"a\": 1,}\n")));
    ASSERT_NE(json, nullptr);
    ASSERT_NE(json->GetResults(), nullptr);
    EXPECT_FALSE(json->GetResults()->Passed());
    EXPECT_EQ(PaneLines(), std::set<long>{1});

    // Four messages, two shown.
    m_settings.m_MaxCountDisplayResults = 2;
    const fs::path many = Write("many.xml", Book("  <title>t</title>\n  <year>a</year>\n  <year>b</year>\n"
                                                 "  <year>c</year>\n  <year>d</year>\n"));
    document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(many));
    ASSERT_NE(document, nullptr);
    Command(cmd::kValidate);
    ASSERT_NE(document->GetResults(), nullptr);
    ASSERT_EQ(document->GetResults()->GetCount(), 4u);
    const long stop = RowOfResult(kReportItemNoTarget);
    ASSERT_GE(stop, 0);
    const LValidateResults* shown = m_reports.GetResultsPane()->GetResults();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetResult(shown->GetCount() - 1)->GetDescription(),
              u"Stopped displaying errors after 2 entries...");
    MoveCaretHome(document);
    ClickRow(stop);
    EXPECT_EQ(CaretPlace(document), std::make_pair(1, 1));
    EXPECT_EQ(m_editor->GetDocuments().size(), 3u);

    // Copy results as XML, from the command.
    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
    }
    Command(cmd::kCopyResultsAsXML);
    wxString copied;
    ASSERT_TRUE(RunUntil([&] {
        copied = ReadClipboardText();
        return !copied.empty();
    }));
    EXPECT_NE(copied.Find("many.xml"), wxNOT_FOUND) << copied;

    m_reports.GetResultsPane()->ClearResults();
    EXPECT_EQ(document->GetResults(), nullptr);
    EXPECT_EQ(Messages()->GetItemCount(), 0);

    // The Reports page shows nothing in the pane; back on the Editor the document's results.
    Command(cmd::kValidate);
    EXPECT_GT(Messages()->GetItemCount(), 0);
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump(30ms);
    EXPECT_EQ(Messages()->GetItemCount(), 0);
    EXPECT_FALSE(Enabled(cmd::kValidate));
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(30ms);
    EXPECT_GT(Messages()->GetItemCount(), 0);
}

// The pane always shows the active document's results: after "Open report" (a document made
// from text while the Reports page is in front), after a tab switch and once the last document
// has gone. The status bar's caret field follows the tabs at once.
TEST_F(EditorChecks, ThePaneAndTheCaretFieldFollowTheActiveDocument) {
    const fs::path booksPath =
        Write("books.xml", Book("  <title>t</title>\n  <year>never</year>\n  <year>soon</year>\n"));
    LQuorvinDocument* books = m_glue.GetOpener().OpenDocument(qv::test::U16Path(booksPath));
    ASSERT_NE(books, nullptr);
    Command(cmd::kValidate);
    ASSERT_NE(books->GetResults(), nullptr);
    ASSERT_FALSE(books->GetResults()->Passed());
    const std::set<long> bookLines = PaneLines();
    ASSERT_FALSE(bookLines.empty());

    // Reports: the check's row selected, then "Open report".
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump(30ms);
    LQuorvinReportsParentWnd* tab = m_reports.GetReportsTab();
    ClickListRow(tab->GetReportWindow()->GetFilesList(), 1);
    ASSERT_TRUE(RunUntil([&] { return tab->GetOpenReportButton()->IsEnabled(); }));
    wxCommandEvent click(wxEVT_BUTTON, tab->GetOpenReportButton()->GetId());
    click.SetEventObject(tab->GetOpenReportButton());
    tab->GetOpenReportButton()->ProcessWindowEvent(click);
    Pump(50ms);
    LQuorvinDocument* report = Active();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetDisplayName(), u"reports.xml");
    EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    EXPECT_EQ(m_reports.GetResultsPane()->GetResults(), nullptr);
    EXPECT_EQ(Messages()->GetItemCount(), 0);
    WaitForSettledScreen(30s); // the caret blinks: a screen that never settles is drawn all the same
    SaveScreenshot("pane-after-open-report");

    // Back on books.xml: its messages, and a row leads to its place.
    books->GetActiveCapability<LViewTextPositions>()->GoToPosition(3, 5, 0);
    m_editor->ActivateDocument(books, true);
    Pump(30ms);
    EXPECT_EQ(PaneLines(), bookLines);
    EXPECT_TRUE(RunUntil([&] { return CaretField() == StatusOf(books); })) << CaretField();
    EXPECT_TRUE(CaretField().StartsWith("Ln 3   Col 5")) << CaretField();
    MoveCaretHome(books);
    const long firstRow = RowOfResult(0);
    ASSERT_GE(firstRow, 0);
    ClickRow(firstRow);
    const long firstLine = static_cast<long>(books->GetResults()->GetResult(0)->m_line);
    EXPECT_TRUE(RunUntil([&] { return CaretPlace(books).first == firstLine; }));

    // A switch by the tab: the caret field says where the other document's caret is.
    report->GetActiveCapability<LViewTextPositions>()->GoToPosition(2, 3, 0);
    m_editor->ActivateDocument(report, true);
    Pump(30ms);
    EXPECT_TRUE(RunUntil([&] { return CaretField() == StatusOf(report); })) << CaretField();
    EXPECT_TRUE(CaretField().StartsWith("Ln 2   Col 3")) << CaretField();
    EXPECT_EQ(Messages()->GetItemCount(), 0);

    // The last document gone: nothing is shown for it any more.
    m_editor->ActivateDocument(books, true);
    Pump(30ms);
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(report, true));
    Pump(30ms);
    EXPECT_EQ(Active(), books);
    EXPECT_EQ(PaneLines(), bookLines);
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(books, true));
    Pump(30ms);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_EQ(m_reports.GetResultsPane()->GetResults(), nullptr);
    EXPECT_TRUE(RunUntil([&] { return CaretField().empty(); })) << CaretField();
}

// Field 0 holds the parent path of the document in front: back on a document after another one
// spoke there, and back on the Editor page after another page, with the caret left where it was.
TEST_F(EditorChecks, TheParentPathFollowsTheActiveDocumentAndThePage) {
    LQuorvinDocument* outer =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("outer.xml", "<a><x>here</x></a>\n")));
    LQuorvinDocument* other =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("other.xml", "<b>text</b>\n")));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(other, nullptr);
    outer->GetActiveCapability<LViewTextPositions>()->GoToPosition(1, 8, 0);
    other->GetActiveCapability<LViewTextPositions>()->GoToPosition(1, 5, 0);
    const auto pathShown = [&](const char* path) {
        return RunUntil([&] { return m_frame->GetStatusBar()->GetStatusText(0) == path; });
    };
    m_editor->ActivateDocument(outer, true);
    EXPECT_TRUE(pathShown("<a> <x> ")) << m_frame->GetStatusBar()->GetStatusText(0);
    m_editor->ActivateDocument(other, true);
    EXPECT_TRUE(pathShown("<b> ")) << m_frame->GetStatusBar()->GetStatusText(0);
    m_editor->ActivateDocument(outer, true);
    EXPECT_TRUE(pathShown("<a> <x> ")) << m_frame->GetStatusBar()->GetStatusText(0);

    m_frame->SelectPage(LMainTabPage::Reports);
    EXPECT_TRUE(pathShown("Ready")) << m_frame->GetStatusBar()->GetStatusText(0);
    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_TRUE(pathShown("<a> <x> ")) << m_frame->GetStatusBar()->GetStatusText(0);
    m_glue.GetEditor().CloseDocument(other, true);
    m_glue.GetEditor().CloseDocument(outer, true);
}

// "Reload entry-helpers from schema" reads the document's schema again: the names offered at
// the caret follow the schema as it now is on disk.
TEST_F(EditorChecks, ReloadEntryHelpersReadsTheSchemaAgain) {
    LQuorvinDocument* book =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("book.xml", Book("  \n"))));
    ASSERT_NE(book, nullptr);
    book->GetActiveCapability<LViewTextPositions>()->GoToPosition(3, 3, 0);
    book->ReloadEntryHelpers();
    const auto offered = [&] {
        std::vector<std::u16string> names;
        for (const LSchemaElementInfo& child : book->GetTextView().GetCaretXMLContext().m_allowedChildren)
            names.push_back(child.m_name);
        return names;
    };
    ASSERT_TRUE(RunUntil([&] { return offered() == std::vector<std::u16string>{u"title", u"year"}; }));

    std::string wider = kSchema;
    wider.replace(wider.find("<xs:element name=\"title\""), 0,
                  "<xs:element name=\"isbn\" type=\"xs:string\"/>");
    Write("book.xsd", wider);
    Pump(50ms);
    EXPECT_EQ(offered(), (std::vector<std::u16string>{u"title", u"year"})) << "read again unasked";
    ASSERT_TRUE(Enabled(cmd::kReloadEntryHelpers));
    Command(cmd::kReloadEntryHelpers);
    EXPECT_TRUE(RunUntil([&] {
        return offered() == std::vector<std::u16string>{u"isbn", u"title", u"year"};
    }));
    m_glue.GetEditor().CloseDocument(book, true);
}

// The check on open brings the Results pane in front of the XPath Evaluator when it has something
// to say; a clean file leaves the XPath Evaluator in front.
TEST_F(EditorChecks, TheCheckOnOpenBringsItsMessagesToTheFront) {
    m_settings.m_CheckXMLWellFormedOnOpen = true;
    m_settings.m_CheckJSONWellFormedOnOpen = true;
    const struct {
        const char* name;
        const char* text;
        bool resultsInFront;
    } cases[] = {
        {"clean.xml", "<a/>\n", false},
        {"broken.xml", "<a>\n<b>\n</a>\n", true},
        {"clean.json", "{\"a\": 1}\n", false},
        {"broken.json", "{\"a\": 1,}\n", true},
        // No record for ".txt": plain text is no XML to check, markup is.
        {"notes.txt", "foo bar bar\n", false},
        {"markup.txt", "<a>\n<b>\n</a>\n", true},
    };
    for (const auto& c : cases) {
        m_frame->ShowPane(LPane::XPath, true);
        Pump();
        ASSERT_EQ(BottomGroupFront(), m_frame->GetPaneWindow(LPane::XPath)) << c.name;
        ASSERT_NE(m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write(c.name, c.text))), nullptr)
            << c.name;
        Pump();
        EXPECT_EQ(BottomGroupFront() == m_frame->GetPaneWindow(LPane::Results), c.resultsInFront) << c.name;
        EXPECT_EQ(!PaneLines().empty(), c.resultsInFront) << c.name;
    }
    SaveScreenshot("results-in-front");
}

// F7 and F8 bring the Results pane from behind another pane's tab, and the keyboard stays in the
// document: typed keys, Undo and the clipboard commands go on acting there.
TEST_F(EditorChecks, AChecksResultsComeForwardWithoutTakingTheFocus) {
    Write("book.xml", Book("<title>A</title><title>B</title>\n"));
    for (const int key : {WXK_F7, WXK_F8}) {
        SCOPED_TRACE(key);
        m_frame->ShowPane(LPane::XPath, true);
        Pump();
        ASSERT_EQ(BottomGroupFront(), m_frame->GetPaneWindow(LPane::XPath));
        ASSERT_NE(m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "book.xml")), nullptr);
        PressKey(key);
        ASSERT_EQ(BottomGroupFront(), m_frame->GetPaneWindow(LPane::Results));
        EXPECT_EQ(wxWindow::FindFocus(), Stc(Active()));
    }
    SaveScreenshot("results-forward-focus-kept");
}

// The save question at Close all: each modified document's tab comes to the front with its
// results in the pane, and the question's title names it.
TEST_F(EditorChecks, TheSaveQuestionShowsAndNamesItsDocument) {
    LModalDialogTracker tracker;
    tracker.Register();
    LQuorvinDocument* broken =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("broken.xml", "<a>\n<b>\n</a>\n")));
    ASSERT_NE(broken, nullptr);
    Command(cmd::kCheckXMLWellFormed);
    const std::set<long> brokenLines = PaneLines();
    ASSERT_FALSE(brokenLines.empty());
    LQuorvinDocument* clean =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("clean.xml", "<a/>\n")));
    ASSERT_NE(clean, nullptr);
    for (LQuorvinDocument* document : {broken, clean})
        Stc(document)->AppendText("<!-- edited -->");
    Pump();
    ASSERT_EQ(Active(), clean);

    // What the window shows while each question is open, then the answer.
    struct Seen {
        LQuorvinDocument* active = nullptr;
        std::set<long> paneLines;
    };
    std::vector<Seen> seen;
    std::function<void()> answer;
    auto answerWith = [&](const char* screenshot) {
        answer = [&, screenshot] {
            if (!tracker.HasOpenDialog()) {
                wxTheApp->CallAfter(answer);
                return;
            }
            WaitForSettledScreen(30s);
            seen.push_back({Active(), PaneLines()});
            if (screenshot)
                SaveScreenshot(screenshot);
            EXPECT_TRUE(tracker.EndInnermost()); // Cancel
        };
        wxTheApp->CallAfter(answer);
    };

    // Cancel at the first: broken.xml is asked about, in front with its messages.
    ExpectDialog(wxID_NONE);
    answerWith("save-question");
    Command(cmd::kFileCloseAll);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].active, broken);
    EXPECT_EQ(seen[0].paneLines, brokenLines);
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"broken.xml - XML Ostrelin");
    EXPECT_EQ(SeenDialogs().back().message, u"The document is modified.\nSave changes?");
    EXPECT_EQ(m_editor->GetDocuments().size(), 2u);

    // With broken.xml gone and another document in front, clean.xml comes to the front with its
    // own (empty) results.
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(broken, true));
    LQuorvinDocument* other =
        m_glue.GetOpener().OpenDocument(qv::test::U16Path(Write("other.xml", "<o/>\n")));
    ASSERT_EQ(Active(), other);
    ExpectDialog(wxID_NONE);
    answerWith(nullptr);
    Command(cmd::kFileCloseAll);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].active, clean);
    EXPECT_TRUE(seen[1].paneLines.empty());
    EXPECT_EQ(SeenDialogs().back().title, u"clean.xml - XML Ostrelin");
    tracker.Unregister();
    m_glue.GetEditor().CloseDocument(clean, true);
}

// About size bytes of XML in lines of varied content, with a mismatched end tag on the line it
// gives back (1-based).
std::string LargeDocument(std::size_t size, long& brokenLine) {
    std::string text = "<?xml version=\"1.0\"?>\n<rows>\n";
    text.reserve(size + 64);
    std::mt19937 random(7);
    long line = 3;
    for (; text.size() < size; ++line)
        text += "  <row id=\"" + std::to_string(line) + "\">" + std::to_string(random()) + " " +
                std::to_string(random()) + "</row>\n";
    brokenLine = line;
    return text + "  <row></wor>\n</rows>\n";
}

// The checks of the text run on a worker of the application, so the window takes keys while
// one runs. The worker is held at its start (QV_HOLD_DOCUMENT_CHECKS) until the test has done
// what it does meanwhile: nothing depends on how fast the machine checks.
class EditorChecksOnAWorker : public AppWindowTest {
protected:
    EditorChecksOnAWorker() : AppWindowTest({.catalog = true, .backgroundJobs = true}) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        m_settings.m_ShowLargeFileInfoDlg = false;
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}, .reportWindows = true}));
    }
    void TearDown() override {
        Release();
        AppWindowTest::TearDown();
    }

    LQuorvinDocument* Open(const fs::path& file) {
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(file));
        if (document)
            m_text = dynamic_cast<wxStyledTextCtrl*>(
                wxWindow::FindWindowById(258, document->GetActiveView()->GetViewWindow()->GetParent()));
        return m_text ? document : nullptr;
    }
    // Keys as the user presses them in the document's text.
    void Press(const std::function<void(wxUIActionSimulator&)>& keys) {
        m_text->SetFocus();
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_text; }));
        wxUIActionSimulator input;
        keys(input);
    }
    // The next check waits at its start until Release.
    void Hold() {
        fs::remove(HeldMark());
        qv::test::WriteFileBytes(m_hold, "");
    }
    bool WaitUntilHeld() {
        return RunUntil([&] { return fs::exists(HeldMark()); });
    }
    void Release() { fs::remove(m_hold); }
    fs::path HeldMark() const { return m_hold.string() + ".held"; }
    std::size_t Reports() { return m_glue.GetReports().GetReportsTab()->GetReportCount(); }
    wxString StatusMessage() { return m_frame->GetStatusBar()->GetStatusText(0); }

    fs::path m_hold = m_dir / "hold";
    qv::test::ScopedEnv m_holdSetting{"QV_HOLD_DOCUMENT_CHECKS", m_hold.string()};
    wxStyledTextCtrl* m_text = nullptr;
};

// F7 on a 40 MB document: the keys typed while the check runs are in the text and on the screen
// before it ends; its results, of the text as it was, say so, and the caret stays where the
// user typed instead of going to the first message.
TEST_F(EditorChecksOnAWorker, KeysTypedWhileF7ChecksALargeDocumentAreTakenInAndShown) {
    long brokenLine = 0;
    const fs::path file = m_dir / "large.xml";
    qv::test::WriteFileBytes(file, LargeDocument(40'000'000, brokenLine));
    LQuorvinDocument* document = Open(file);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetViewKind(), LViewKind::Text);
    m_text->GotoPos(m_text->PositionFromLine(1));
    const std::size_t reportsBefore = Reports();
    Hold();
    Press([](wxUIActionSimulator& input) { input.Char(WXK_F7); });
    ASSERT_TRUE(WaitUntilHeld());
    EXPECT_TRUE(document->IsCheckRunning());
    EXPECT_EQ(StatusMessage(), "Checking well-formedness of large.xml...");

    Press([](wxUIActionSimulator& input) { input.Text("typed"); });
    ASSERT_TRUE(RunUntil([&] { return m_text->GetLine(1) == "typed<rows>\n"; })) << m_text->GetLine(1);
    EXPECT_TRUE(document->IsCheckRunning());
    EXPECT_EQ(Reports(), reportsBefore) << "no results before the check ends";
    EXPECT_EQ(StatusMessage(), "Checking well-formedness of large.xml...") << "the caret's path waits";
    SaveScreenshot("typed-while-checking");

    Release();
    ASSERT_TRUE(RunUntil([&] { return !document->IsCheckRunning(); }));
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->m_wellFormed);
    ASSERT_GE(results->GetCount(), 2u);
    EXPECT_EQ(results->GetResult(0)->m_line, brokenLine);
    EXPECT_EQ(results->GetResult(results->GetCount() - 1)->GetDescription(), kEarlierTextCheckNote);
    EXPECT_EQ(m_text->LineFromPosition(m_text->GetCurrentPos()), 1) << "the caret stays where the keys went";
    EXPECT_EQ(Reports(), reportsBefore + 1);
    EXPECT_FALSE(StatusMessage().StartsWith("Checking"));
    SaveScreenshot("checked-an-earlier-text");
    m_glue.GetEditor().CloseDocument(document, true);
}

// F7 while a check runs starts it again over the text as it is (the first one's results never
// show); closing the document stops its check, whose results go nowhere.
TEST_F(EditorChecksOnAWorker, ANewCheckReplacesTheRunningOneAndClosingTheDocumentStopsIt) {
    const fs::path file = m_dir / "small.xml";
    qv::test::WriteFileBytes(file, "<a>\n  <b/>\n</a>\n");
    LQuorvinDocument* document = Open(file);
    ASSERT_NE(document, nullptr);
    const std::size_t reportsBefore = Reports();
    Hold();
    Press([](wxUIActionSimulator& input) { input.Char(WXK_F7); });
    ASSERT_TRUE(WaitUntilHeld());
    fs::remove(HeldMark());
    Press([](wxUIActionSimulator& input) { input.Char(WXK_F7); });
    ASSERT_TRUE(WaitUntilHeld()) << "the second check did not start";
    Release();
    LAppEditor& editor = m_glue.GetEditor();
    ASSERT_TRUE(
        RunUntil([&] { return !document->IsCheckRunning() && editor.GetBackgroundWorkCount() == 0; }));
    EXPECT_EQ(Reports(), reportsBefore + 1) << "the replaced check's results were shown too";
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_TRUE(document->GetResults()->Passed());
    EXPECT_EQ(document->GetResults()->GetCount(), 0u) << "the text did not change: no note";

    Hold();
    Press([](wxUIActionSimulator& input) { input.Char(WXK_F7); });
    ASSERT_TRUE(WaitUntilHeld());
    ASSERT_TRUE(editor.CloseDocument(document, true));
    // The hold still stands: only the stop ends the worker.
    ASSERT_TRUE(RunUntil([&] { return editor.GetBackgroundWorkCount() == 0; }));
    EXPECT_EQ(Reports(), reportsBefore + 1);
    EXPECT_FALSE(StatusMessage().StartsWith("Checking"));
}

// F8 on a worker reads the catalog's files into a catalog of its own (a namespace the user
// catalog maps is named to the user) and a schema open in the editor as it stands there (its
// unsaved edit decides the verdict).
TEST_F(EditorChecksOnAWorker, ValidationReadsTheCatalogAndTheOpenSchemasEdits) {
    const auto schemaText = [](const char* yearType) {
        return std::string("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                           "targetNamespace=\"urn:books\" elementFormDefault=\"qualified\">\n"
                           "  <xs:element name=\"book\"><xs:complexType><xs:sequence>\n"
                           "    <xs:element name=\"year\" type=\"") +
               yearType + "\"/>\n  </xs:sequence></xs:complexType></xs:element>\n</xs:schema>\n";
    };
    const fs::path schema = m_dir / "books.xsd";
    qv::test::WriteFileBytes(schema, schemaText("xs:gYear"));
    qv::test::WriteFileBytes(m_dir / "catalog.xml",
                             "<catalog><uri name='urn:books' uri='" +
                                 qv::U8(qv::FileUrlFromPath(qv::test::U16Path(schema))) + "'/></catalog>");
    m_catalog.SetUserCatalogPath(qv::test::U16Path(m_dir / "catalog.xml"));
    ASSERT_TRUE(m_catalog.Load());
    const auto validate = [&](const fs::path& file) -> const LValidateResults* {
        LQuorvinDocument* document = Open(file);
        if (!document)
            return nullptr;
        const std::size_t reportsBefore = Reports();
        Press([](wxUIActionSimulator& input) { input.Char(WXK_F8); });
        if (!RunUntil([&] { return Reports() > reportsBefore && !document->IsCheckRunning(); }))
            return nullptr;
        return document->GetResults();
    };
    const fs::path unnamed = m_dir / "unnamed.xml";
    qv::test::WriteFileBytes(unnamed, "<book xmlns=\"urn:books\">\n  <year>MMXX</year>\n</book>\n");
    const LValidateResults* results = validate(unnamed);
    ASSERT_NE(results, nullptr);
    ASSERT_GE(results->GetCount(), 1u);
    EXPECT_NE(results->GetResult(0)->GetDescription().find(u"from the XML catalog"), std::u16string::npos)
        << qv::U8(results->GetResult(0)->GetDescription());

    const fs::path file = m_dir / "book.xml";
    qv::test::WriteFileBytes(
        file, "<book xmlns=\"urn:books\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:schemaLocation=\"urn:books books.xsd\">\n  <year>MMXX</year>\n</book>\n");
    results = validate(file);
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->Passed());
    ASSERT_GE(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_line, 2u) << qv::U8(results->GetResult(0)->GetDescription());

    LQuorvinDocument* schemaDocument = Open(schema);
    ASSERT_NE(schemaDocument, nullptr);
    ASSERT_TRUE(schemaDocument->SetText(qv::Utf8ToUtf16(schemaText("xs:string")), false, false));
    ASSERT_TRUE(schemaDocument->IsModified(false));
    results = validate(file);
    ASSERT_NE(results, nullptr);
    EXPECT_TRUE(results->Passed()) << (results->GetCount() ? qv::U8(results->GetResult(0)->GetDescription())
                                                           : "");
    SaveScreenshot("valid-by-the-edited-schema");
    m_glue.GetEditor().CloseDocument(schemaDocument, true);
}

} // namespace

// A single click on a result row leaves the keyboard in the list (its arrow keys walk the rows);
// a double click or Enter on a row puts it in the document at the row's place, where the next
// keys type.
TEST_F(EditorChecks, ADoubleClickOrEnterOnAResultRowGivesTheDocumentTheKeyboard) {
    const std::string broken = "<a>\n  <b>text\n  <c/>\n</a>\n<d/>\n";
    Command(cmd::kFileNewXML);
    LQuorvinDocument* document = Active();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(document->SetText(qv::Utf8ToUtf16(broken), true, false));
    PressKey(WXK_F7);
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    ASSERT_GE(results->GetCount(), 2u);
    const long first = RowOfResult(0);
    const long second = RowOfResult(1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    wxStyledTextCtrl* text = Stc(document);
    const auto typedAtCaret = [&](char key) {
        const int caret = text->GetSelectionStart();
        wxUIActionSimulator input;
        input.Char(key);
        EXPECT_TRUE(RunUntil([&] { return text->GetCharAt(caret) == key; }))
            << "the key did not reach the document at its caret";
        text->Undo();
        Pump(30ms);
    };

    // One click: the caret goes, the list keeps the keyboard.
    MoveCaretHome(document);
    ClickRow(first);
    EXPECT_EQ(CaretPlace(document).first, static_cast<int>(results->GetResult(0)->m_line));
    EXPECT_TRUE(Messages()->GetRowsWindow()->HasFocus() || Messages()->HasFocus());

    // Enter on the row the arrow key walked to: into the document at that row's place.
    {
        wxUIActionSimulator input;
        input.Char(WXK_DOWN);
        Pump(30ms);
        input.Char(WXK_RETURN);
    }
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == text; }));
    EXPECT_EQ(CaretPlace(document).first, static_cast<int>(results->GetResult(1)->m_line));
    typedAtCaret('q');

    // A double click on a row.
    MoveCaretHome(document);
    Messages()->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() != text; }));
    {
        Messages()->EnsureVisible(first);
        Pump(30ms);
        const wxRect rect = Messages()->GetItemRect(first);
        wxUIActionSimulator input;
        input.MouseMove(Messages()->GetRowsWindow()->ClientToScreen(wxPoint(120, rect.y + 8)));
        input.MouseDblClick();
    }
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == text; }));
    EXPECT_EQ(CaretPlace(document).first, static_cast<int>(results->GetResult(0)->m_line));
    typedAtCaret('z');
    SaveScreenshot("result-row-keyboard");
}
