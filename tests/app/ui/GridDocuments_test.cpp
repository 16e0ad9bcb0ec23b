// The grid view of documents in a real main window: text, grid and text again keep the selected
// member; a malformed document refuses the grid with the message and the check's rows; the grid
// commands insert (from the menu and by their keys), the edit commands undo and copy; the status
// bar shows the box's path; a name being typed is offered what the document's schema allows
// there, with the element and attribute icons in the medium font; "Remove Whitespace from JSON"
// trims the selected boxes of a JSON grid only; the root element of an XML grid stays, and a
// save of what the program's check rejects asks first; a new XML document opens in the grid
// when its record asks; the context menus copy the path of the mode; a command's toolbar button
// and menu item show one state (in the grid, the evaluator's expression, the File Explorer,
// without a document); the keys typed right after an insertion go into the new box, whatever
// reads the document meanwhile.
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "app/core/AppCommands.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LAppXPath.h"
#include "app/ui/SharedFonts.h"
#include "editor/core/XMLCommands.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinGridView.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LQuorvinXPathPane.h"
#include "editor/ui/LReportCtrl.h"
#include "editor/ui/LReportCtrlValidatorWnd.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "grid/ui/LGridEdit.h"
#include "grid/ui/LGridView.h"
#include "grid/ui/LSuggestionsBox.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

class GridDocuments : public AppWindowTest {
protected:
    GridDocuments() : GridDocuments({.catalog = true}) {}
    explicit GridDocuments(const AppGlueSetup& setup) : AppWindowTest(setup) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        for (const auto& record : DefaultFileExtensions())
            m_extensions.Add(record);
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}, .reportWindows = true}));
    }
    LQuorvinDocument* Open(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / name));
        Pump(30ms);
        return document;
    }
    LQuorvinGridView* Grid(LQuorvinDocument* document) {
        return dynamic_cast<LQuorvinGridView*>(document->GetActiveView());
    }
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump(30ms);
    }
    std::string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return qv::U8(text);
    }
    // The text view's colouring done (its JSON Pointer reads the member-name colour).
    void Colourise(LQuorvinDocument* document) {
        auto* text = dynamic_cast<wxStyledTextCtrl*>(
            wxWindow::FindWindowById(258, document->GetActiveView()->GetViewWindow()->GetParent()));
        ASSERT_NE(text, nullptr);
        text->Colourise(0, -1);
        Pump(30ms);
    }
    // "Grid view" as the View menu sends it; true when the document shows in the grid.
    bool SwitchToGrid(LQuorvinDocument* document) {
        SendMenuCommand(*m_frame, ToWxId(cmd::kSwitchToGridView));
        return document->GetViewKind() == LViewKind::Grid;
    }

    // The label of the document's tab ("*" while modified).
    std::string TabLabel(LQuorvinDocument* document) {
        LEditorWndTabCtrl* group = nullptr;
        const int index = m_editor->FindDocumentTab(document, &group);
        return index < 0 ? "<no tab>" : group->GetPageText(static_cast<size_t>(index)).utf8_string();
    }
    // Focus to the grid window, as a click gives it.
    void FocusGrid(LGridView* window) {
        window->SetFocus();
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window; }));
    }
    // Names the edited box (the edit opened by an insertion) and ends the edit.
    void NameEditedBox(LGridView* window, const char* name) {
        ASSERT_TRUE(RunUntil([&] { return window->IsEditing(); }));
        window->GetEdit()->ChangeValue(name);
        window->GetEdit()->MarkDirty();
        window->EndEdit(true);
        Pump(30ms);
    }
    // Pops the menu up as the program does, takes a screenshot while it shows and closes it with
    // Escape; false when it never showed.
    bool LookAtPopup(const char* label, const std::function<void()>& popUp) {
        bool looked = false;
        m_frame->CallAfter([&] {
            Pump(300ms); // inside the menu's own loop
            SaveScreenshot(label);
            looked = true;
            wxUIActionSimulator keys;
            keys.Char(WXK_ESCAPE);
        });
        popUp();
        Pump(30ms);
        return looked;
    }

    std::string StatusPath() { return m_frame->GetStatusBar()->GetStatusText(0).utf8_string(); }
    std::string CaretField() { return m_frame->GetStatusBar()->GetStatusText(2).utf8_string(); }
};

TEST_F(GridDocuments, TextGridTextKeepsTheSelectedMember) {
    // In the grid's own layout: switching writes the same text back.
    const std::string bytes = "{\n\t\"a\": \n\t{\n\t\t\"x/y\": 1,\n\t\t\"z\": "
                              "\n\t\t[\n\t\t\ttrue,\n\t\t\t\"~\"\n\t\t]\n\t},\n\t\"b\": 2\n}\n";
    LQuorvinDocument* document = Open("m.json", bytes);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetViewKind(), LViewKind::Grid) << "the json record's view";
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    ASSERT_EQ(document->GetContentFormat(), LContentFormat::JSON);
    LViewLocation place;
    place.m_text = u"/a/x~1y";
    document->GetActiveCapability<LViewStructure>()->GoToLocation(place);
    Colourise(document);
    {
        std::u16string before;
        std::unique_ptr<LValidateResults> none;
        ASSERT_TRUE(document->GetActiveCapability<LViewStructure>()->GetJSONPointer(before, none));
        EXPECT_EQ(qv::U8(before), "/a/x~1y") << "the text view's place";
    }
    ASSERT_TRUE(SwitchToGrid(document));
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    std::u16string pointer;
    std::unique_ptr<LValidateResults> errors;
    ASSERT_TRUE(grid->GetJSONPointer(pointer, errors));
    EXPECT_EQ(qv::U8(pointer), "/a/x~1y");
    EXPECT_EQ(StatusPath(), "/a/x~1y");
    // The field is set a moment later (never from inside a paint handler).
    EXPECT_TRUE(RunUntil([&] { return CaretField().empty(); })) << "the grid has no line and column";
    EXPECT_FALSE(m_editor->GetModifiedFlag(document)) << "a switch is no change";
    SaveScreenshot("json-grid");
    // Another member chosen in the grid; back in the text view the caret is on it.
    ASSERT_TRUE(grid->SelectJSONPointer(u"/a/z/1"));
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    ASSERT_EQ(document->GetViewKind(), LViewKind::Text);
    Colourise(document);
    ASSERT_TRUE(document->GetActiveCapability<LViewStructure>()->GetJSONPointer(pointer, errors));
    EXPECT_EQ(qv::U8(pointer), "/a/z");
    EXPECT_TRUE(RunUntil([&] { return CaretField().rfind("Ln ", 0) == 0; })) << CaretField();
    EXPECT_EQ(Text(document), bytes);
    EXPECT_FALSE(m_editor->GetModifiedFlag(document));
}

// Text -> grid -> text gives the text back with its own line breaks, a final one only where the
// text had one.
TEST_F(GridDocuments, TextGridTextKeepsTheLineBreaksAndTheirEnd) {
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"crlf.xml", "<r>\r\n\t<a>x</a>\r\n</r>"},
        {"crlf-end.xml", "<r>\r\n\t<a>x</a>\r\n</r>\r\n"},
        {"lf.xml", "<r>\n\t<a/>\n</r>"},
        {"crlf.json", "{\r\n\t\"a\": 1\r\n}"},
        {"crlf-end.json", "{\r\n\t\"a\": 1\r\n}\r\n"},
        {"declared-crlf.xml", "<?xml version=\"1.0\"?>\r\n<r>\r\n\t<a/>\r\n</r>"},
        {"comment-after-crlf.xml", "<r>\r\n\t<a/>\r\n</r>\r\n<!-- c -->"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LQuorvinDocument* document = Open(c.name, c.bytes);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
        ASSERT_EQ(Text(document), c.bytes);
        ASSERT_TRUE(SwitchToGrid(document));
        ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
        ASSERT_EQ(document->GetViewKind(), LViewKind::Text);
        EXPECT_EQ(Text(document), c.bytes);
        EXPECT_FALSE(m_editor->GetModifiedFlag(document)) << "a switch is no change";
    }
}

TEST_F(GridDocuments, MalformedXMLRefusesTheGridAndShowsWhy) {
    const std::string bytes = "<?xml version=\"1.0\"?>\n<a>\n  <b>\n</a>\n";
    LQuorvinDocument* document = Open("bad.xml", bytes);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetViewKind(), LViewKind::Text);
    ExpectDialog(wxID_OK);
    EXPECT_FALSE(SwitchToGrid(document));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().message,
              u"Unable to switch to GridView. Please check for well-formed errors!");
    EXPECT_EQ(document->GetViewKind(), LViewKind::Text);
    EXPECT_EQ(Text(document), bytes) << "nothing lost";
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_GT(document->GetResults()->GetCount(), 0u);
    LReportCtrl* rows = m_glue.GetReports().GetResultsPane()->GetReportWindow()->GetMessagesList();
    EXPECT_GT(rows->GetItemCount(), 0);
    SaveScreenshot("refused");
}

TEST_F(GridDocuments, XMLInsertEditUndoAndCopy) {
    LQuorvinDocument* document = Open("x.xml", "<r><e k=\"v\">t</e><f/></r>");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(SwitchToGrid(document));
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    LGridView* window = grid->GetGrid();
    ASSERT_TRUE(grid->SelectXPath(false, u"r/e"));
    window->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window; }));
    EXPECT_EQ(StatusPath(), "r/e");
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(gridcmd::kAppendChildElement)));
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(gridcmd::kInsertObject))) << "a JSON command";
    Command(gridcmd::kAppendChildElement);
    ASSERT_TRUE(window->IsEditing());
    window->GetEdit()->ChangeValue("n");
    window->GetEdit()->MarkDirty();
    window->EndEdit(true);
    Pump(30ms);
    EXPECT_EQ(Text(document), "<r><e k=\"v\">t<n/></e><f/></r>") << "the new element in place, nothing else";
    EXPECT_TRUE(m_editor->GetModifiedFlag(document));
    SaveScreenshot("xml-grid-edited");
    window->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window; }));
    while (CommandEnabled(*m_frame, ToWxId(cmd::kEditUndo)))
        Command(cmd::kEditUndo);
    EXPECT_EQ(Text(document), "<r><e k=\"v\">t</e><f/></r>") << "every change undone: the text as it was";
    EXPECT_FALSE(m_editor->GetModifiedFlag(document)) << "back at the save point";
    ASSERT_TRUE(grid->SelectXPath(false, u"r/f"));
    window->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window; }));
    Command(cmd::kEditCopy);
    EXPECT_EQ(ReadClipboardText().utf8_string(), "<clipboard>\n\t<f/>\n</clipboard>");
    // Text view again: the grid changed nothing, so the text is the document's as it was.
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    EXPECT_EQ(Text(document), "<r><e k=\"v\">t</e><f/></r>");
    EXPECT_FALSE(m_editor->GetModifiedFlag(document));
}

// Text view, grid, text view: a document the grid changed nothing of comes back unchanged and
// unmarked, in the grid's layout (mixed content, xml:space="preserve", comments, CDATA) or not
// (its declaration and root on one line); one edited in the grid is laid out anew with its own
// indentation, and marked.
TEST_F(GridDocuments, ASwitchThatChangesTheTextMarksTheDocument) {
    const std::string kept = "<?xml version=\"1.0\"?>\n<doc>\n\t<p>Hello <b>world</b>!</p>\n"
                             "\t<pre xml:space=\"preserve\">\n  line\n</pre>\n\t<!--  a comment  -->\n"
                             "\t<c><![CDATA[\n  x < y\n]]></c>\n</doc>\n";
    LQuorvinDocument* same = Open("kept.xml", kept);
    ASSERT_NE(same, nullptr);
    ASSERT_EQ(same->GetViewKind(), LViewKind::Text);
    ASSERT_TRUE(SwitchToGrid(same));
    SaveScreenshot("switch-kept-grid");
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    Pump(30ms);
    EXPECT_EQ(Text(same), kept);
    EXPECT_FALSE(m_editor->GetModifiedFlag(same));
    EXPECT_EQ(TabLabel(same), "kept.xml");
    SaveScreenshot("switch-kept-text");

    for (const std::string& text :
         {std::string("<?xml version=\"1.0\"?><a/>"), std::string("{\"k\": [1, 2.0]}\n")}) {
        LQuorvinDocument* own = Open(text[0] == '<' ? "one-line.xml" : "one-line.json", text);
        ASSERT_NE(own, nullptr);
        ASSERT_TRUE(SwitchToGrid(own));
        ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
        Pump(30ms);
        EXPECT_EQ(Text(own), text);
        EXPECT_FALSE(m_editor->GetModifiedFlag(own));
    }

    const std::string layout = "<doc>\n  <p>Hello <b>world</b>!</p>\n</doc>\n";
    LQuorvinDocument* changed = Open("layout.xml", layout);
    ASSERT_NE(changed, nullptr);
    ASSERT_TRUE(SwitchToGrid(changed));
    EXPECT_FALSE(m_editor->GetModifiedFlag(changed)) << "showing the grid changes no text";
    LQuorvinGridView* grid = Grid(changed);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->SelectXPath(false, u"doc/p/b"));
    FocusGrid(grid->GetGrid());
    Command(gridcmd::kInsertElementAfter);
    ASSERT_TRUE(grid->GetGrid()->IsEditing());
    grid->GetGrid()->GetEdit()->ChangeValue("i");
    grid->GetGrid()->GetEdit()->MarkDirty();
    grid->GetGrid()->EndEdit(true);
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    Pump(30ms);
    EXPECT_EQ(Text(changed), "<doc>\n  <p>Hello <b>world</b><i/>!</p>\n</doc>\n");
    EXPECT_TRUE(m_editor->GetModifiedFlag(changed));
    EXPECT_EQ(TabLabel(changed), "layout.xml*");
    SaveScreenshot("switch-changed-text");
    // Once saved, the same switch changes nothing.
    ASSERT_TRUE(changed->Save(false));
    EXPECT_FALSE(m_editor->GetModifiedFlag(changed));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "layout.xml"),
              "<doc>\n  <p>Hello <b>world</b><i/>!</p>\n</doc>\n");
    ASSERT_TRUE(SwitchToGrid(changed));
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    EXPECT_FALSE(m_editor->GetModifiedFlag(changed));
}

TEST_F(GridDocuments, ANewElementsNameIsOfferedWhatTheSchemaAllowsThere) {
    qv::test::WriteFileBytes(m_dir / "lib.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="library"><xs:complexType><xs:sequence>
    <xs:element name="book" maxOccurs="unbounded"><xs:complexType>
      <xs:sequence>
        <xs:element name="title" type="xs:string"/>
        <xs:element name="author" type="xs:string" minOccurs="0"/>
        <xs:element name="published" type="xs:string" minOccurs="0"/>
      </xs:sequence>
      <xs:attribute name="isbn" type="xs:string"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)");
    LQuorvinDocument* document =
        Open("lib.xml",
             "<library xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
             "xsi:noNamespaceSchemaLocation=\"lib.xsd\"><book isbn=\"1\"><title>T</title></book></library>");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(SwitchToGrid(document));
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    LGridView* window = grid->GetGrid();
    ASSERT_TRUE(grid->SelectXPath(false, u"library/book"));
    window->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window; }));
    Command(gridcmd::kAppendChildElement);
    ASSERT_TRUE(window->IsEditing());
    ASSERT_EQ(window->GetEditPart(), kGridPartName);
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == window->GetEdit(); }));
    {
        wxUIActionSimulator input;
        input.Text("ti");
    }
    LSuggestionsBox* box = window->GetSuggestionsBox();
    ASSERT_TRUE(RunUntil([&] { return box->IsShown(); }));
    Pump(80ms);
    // The editor's element and attribute images, the rows in the program's medium font.
    EXPECT_EQ(box->Model().GetIconCount(), 2);
    ASSERT_GT(box->Model().GetRowCount(), 0u);
    EXPECT_EQ(box->Model().GetRow(0).iconIndex, 0);
    EXPECT_EQ(window->GetSuggestionsFont(), MakeMediumFont());
    // The children the schema allows in book, the match first; none of the document's other names.
    std::vector<std::u16string> rows;
    for (std::size_t i = 0; i < box->Model().GetRowCount(); ++i)
        rows.push_back(box->Model().GetRow(i).text);
    EXPECT_EQ(rows, (std::vector<std::u16string>{u"title", u"author", u"published"}));
    const wxRect edit = window->GetEdit()->GetScreenRect();
    EXPECT_GE(box->GetScreenPosition().y, edit.GetBottom()) << "under the edit box";
    SaveScreenshot("xml-grid-schema-names");
    window->CancelEdit();
    Pump(30ms);
}

TEST_F(GridDocuments, RemoveWhitespaceTrimsTheSelectedBoxesAsOneUndoStep) {
    LQuorvinDocument* document =
        Open("w.json", "{\"a\": \" x \", \"b\": [\" 1 \", \"2  \"], \"c\": \" y\"}\n");
    ASSERT_NE(document, nullptr);
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    LGridView* window = grid->GetGrid();
    EXPECT_EQ(window->GetSuggestionsBox()->Model().GetIconCount(), 0) << "no icons for JSON names";
    window->ClearSelection();
    FocusGrid(window);
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kRemoveJSONWhitespace))) << "no box selected";
    ASSERT_TRUE(grid->SelectJSONPointer(u"/b"));
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kRemoveJSONWhitespace)));
    const std::string before = Text(document);
    EXPECT_EQ(before, "{\"a\": \" x \", \"b\": [\" 1 \", \"2  \"], \"c\": \" y\"}\n")
        << "unchanged: as loaded";
    Command(cmd::kRemoveJSONWhitespace);
    EXPECT_EQ(Text(document), "{\"a\": \" x \", \"b\": [\"1\", \"2\"], \"c\": \" y\"}\n")
        << "the array's values, nothing else";
    EXPECT_TRUE(m_editor->GetModifiedFlag(document));
    Pump(50ms);
    SaveScreenshot("json-grid-trimmed");
    FocusGrid(window);
    Command(cmd::kEditUndo);
    EXPECT_EQ(Text(document), before) << "one undo takes the whole trim back";
    EXPECT_FALSE(m_editor->GetModifiedFlag(document));
}

// An XML grid whose extension has no record (.xsd): "Remove Whitespace from JSON" stays disabled
// with a box selected and, sent all the same, trims nothing; Delete on the root element keeps it
// and says why in the status bar; a save of a text the program's own check rejects (a prefix
// whose declaration was renamed) asks first, and No writes nothing.
TEST_F(GridDocuments, AnXMLGridKeepsItsRootItsCharacterDataAndAsksBeforeSavingWhatItsCheckRejects) {
    const std::string bytes =
        "<r a=\" x \" xmlns:p=\"urn:p\">\n\t<p:t> y </p:t>\n</r>\n"; // the grid's layout
    LQuorvinDocument* document = Open("s.xsd", bytes);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(SwitchToGrid(document));
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    LGridView* window = grid->GetGrid();
    ASSERT_TRUE(grid->SelectXPath(false, u"r"));
    FocusGrid(window);
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kRemoveJSONWhitespace))) << "an XML grid";
    Command(cmd::kRemoveJSONWhitespace);
    EXPECT_EQ(Text(document), bytes) << "nothing trimmed";
    {
        wxUIActionSimulator keys;
        keys.Char(WXK_DELETE);
    }
    Pump(50ms);
    EXPECT_EQ(Text(document), bytes) << "the root stays";
    EXPECT_FALSE(m_editor->GetModifiedFlag(document));
    EXPECT_EQ(StatusPath(), "The root element cannot be deleted: an XML document needs one.");
    SaveScreenshot("xml-grid-root-kept");

    // The declaration renamed: p:t's prefix is not declared now.
    LGridBox* declaration = grid->GetController().LocateBoxByPath(u"r/@xmlns:p");
    ASSERT_NE(declaration, nullptr);
    ASSERT_TRUE(window->BeginEdit(declaration, kGridPartName));
    window->GetEdit()->ChangeValue("xmlns:z");
    window->GetEdit()->MarkDirty();
    window->EndEdit(true);
    Pump(30ms);
    ASSERT_TRUE(m_editor->GetModifiedFlag(document));
    ExpectDialog(wxID_NO);
    EXPECT_FALSE(document->Save(false));
    ASSERT_FALSE(SeenDialogs().empty());
    const std::string question = qv::U8(SeenDialogs().back().message);
    EXPECT_NE(question.find("The document is not well-formed XML as the grid holds it"), std::string::npos)
        << question;
    EXPECT_NE(question.find("Line 2, column"), std::string::npos)
        << "the check's reason, at p:t: " << question;
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "s.xsd"), bytes) << "nothing written";
    EXPECT_TRUE(m_editor->GetModifiedFlag(document));
    ExpectDialog(wxID_YES);
    EXPECT_TRUE(document->Save(false));
    EXPECT_NE(qv::test::ReadFileBytes(m_dir / "s.xsd").find("xmlns:z"), std::string::npos) << "Yes writes it";
}

TEST_F(GridDocuments, TheGridKeysInsertWhereTheGridHasTheFocusAndTheTextViewKeepsItsOwn) {
    // The menu rows show the keys.
    const wxMenuItem* row = m_frame->GetMenuBar()->FindItem(ToWxId(gridcmd::kInsertElementAfter));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetItemLabel().AfterFirst('\t'), "Ctrl+Shift+E");

    LQuorvinDocument* json = Open("k.json", "{\"a\": 1}\n");
    ASSERT_NE(json, nullptr);
    LQuorvinGridView* grid = Grid(json);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->SelectJSONPointer(u"/a"));
    FocusGrid(grid->GetGrid());
    {
        wxUIActionSimulator keys;
        keys.Char('b', wxMOD_CONTROL);
    }
    NameEditedBox(grid->GetGrid(), "o");
    const LGridBox* inserted = grid->GetController().LocateBoxByJSONPointer(u"/o");
    ASSERT_NE(inserted, nullptr) << "Ctrl+B inserted nothing";
    EXPECT_EQ(inserted->GetKind(), kGridBoxObject);
    EXPECT_EQ(inserted->IndexInParent(), 0) << "before the selected member";

    LQuorvinDocument* xml = Open("k.xml", "<r><e/></r>");
    ASSERT_NE(xml, nullptr);
    ASSERT_TRUE(SwitchToGrid(xml));
    grid = Grid(xml);
    ASSERT_TRUE(grid->SelectXPath(false, u"r/e"));
    FocusGrid(grid->GetGrid());
    {
        wxUIActionSimulator keys;
        keys.Char('e', wxMOD_CONTROL | wxMOD_SHIFT);
    }
    NameEditedBox(grid->GetGrid(), "f");
    EXPECT_EQ(Text(xml), "<r><e/><f/></r>") << "on the line of its neighbour, as the text has them";

    // In the text view the editor keeps its Ctrl+U (lower case); the grid commands are off there.
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    auto* text = dynamic_cast<wxStyledTextCtrl*>(
        wxWindow::FindWindowById(258, xml->GetActiveView()->GetViewWindow()->GetParent()));
    ASSERT_NE(text, nullptr);
    text->SetText("<R/>");
    text->SetSelection(1, 2);
    text->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == text; }));
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(gridcmd::kInsertValue)));
    {
        wxUIActionSimulator keys;
        keys.Char('u', wxMOD_CONTROL);
    }
    EXPECT_TRUE(RunUntil([&] { return text->GetText() == "<r/>"; })) << text->GetText();
}

TEST_F(GridDocuments, ANewXMLDocumentOpensInTheGridWhenItsRecordAsks) {
    for (LFileExtensionRecord& record : m_extensions.m_Records)
        if (record.m_extension == u"xml")
            record.m_defaultView = 1;
    Command(cmd::kFileNewXML);
    LQuorvinDocument* document = m_editor->GetActiveDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetViewKind(), LViewKind::Grid) << "not the text view";
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetController().GetMode(), LGridMode::XML);
    EXPECT_EQ(Text(document), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_FALSE(m_editor->GetModifiedFlag(document));
    EXPECT_EQ(grid->GetGrid()->GetSuggestionsBox()->Model().GetIconCount(), 2);
    // The root element after the declaration.
    LGridView* window = grid->GetGrid();
    ASSERT_EQ(window->GetRoot()->Children().size(), 1u);
    window->SelectSingle(window->GetRoot()->Children().front());
    FocusGrid(window);
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(gridcmd::kInsertElementAfter)));
    Command(gridcmd::kInsertElementAfter);
    NameEditedBox(window, "root");
    EXPECT_EQ(Text(document), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>");
    EXPECT_TRUE(m_editor->GetModifiedFlag(document));
    SaveScreenshot("new-xml-grid");
}

TEST_F(GridDocuments, TheContextMenusCopyThePathOfTheMode) {
    LQuorvinDocument* json = Open("p.json", "{\"a\": {\"x/y\": [1, 2]}}\n");
    ASSERT_NE(json, nullptr);
    LQuorvinGridView* grid = Grid(json);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->SelectJSONPointer(u"/a/x~1y/1"));
    FocusGrid(grid->GetGrid());
    EXPECT_TRUE(LookAtPopup("json-grid-context-menu", [&] {
        m_glue.GetGridDocuments().ShowGridContextMenu(
            grid->GetGrid(), grid->GetGrid()->ClientToScreen(wxPoint(60, 40)), LGridMode::JSON);
    }));
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCopyJSONPointer)));
    Command(cmd::kCopyJSONPointer);
    EXPECT_EQ(ReadClipboardText().utf8_string(), "/a/x~1y/1");

    LQuorvinDocument* xml = Open("p.xml", "<r><e/><e k=\"v\"/></r>");
    ASSERT_NE(xml, nullptr);
    ASSERT_TRUE(SwitchToGrid(xml));
    grid = Grid(xml);
    ASSERT_TRUE(grid->SelectXPath(false, u"r/e[2]"));
    FocusGrid(grid->GetGrid());
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kCopyJSONPointer))) << "not a JSON document";
    EXPECT_TRUE(LookAtPopup("xml-grid-context-menu", [&] {
        m_glue.GetGridDocuments().ShowGridContextMenu(
            grid->GetGrid(), grid->GetGrid()->ClientToScreen(wxPoint(60, 40)), LGridMode::XML);
    }));
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCopySimplifiedXPath)));
    Command(cmd::kCopySimplifiedXPath);
    EXPECT_EQ(ReadClipboardText().utf8_string(), "r/e[2]");

    // The editor's menu has the JSON Pointer too.
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    m_editor->ActivateDocument(json, true);
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    wxWindow* text = json->GetActiveView()->GetViewWindow();
    EXPECT_TRUE(LookAtPopup("editor-context-menu",
                            [&] { m_glue.GetEditor().ShowEditorContextMenu(text, wxPoint(80, 40)); }));
}

// A command shown on a toolbar and in the menu bar has one state in both, however the state
// changed since a menu last opened (the menu bar's items also carry the keys): after idle time,
// when the toolbars update, and with every menu opened. On the Editor page without a document, in
// the grid after an edit with a box selected, with the focus in the evaluator's empty expression,
// and on the File Explorer page.
TEST_F(GridDocuments, TheToolbarsAndTheMenuBarShowOneStateForEachCommand) {
    wxMenuBar* menus = m_frame->GetMenuBar();
    // "Copy: toolbar on, menu off" for each command whose two places disagree.
    const auto disagreements = [&] {
        std::vector<std::string> out;
        for (wxAuiToolBar* bar : {m_frame->GetMainToolbar(), m_frame->GetCertificatesToolbar()})
            for (size_t i = 0; i < bar->GetToolCount(); ++i) {
                const int id = bar->FindToolByIndex(static_cast<int>(i))->GetId();
                const wxMenuItem* item = menus->FindItem(id);
                if (item == nullptr)
                    continue;
                const bool onBar = bar->GetToolEnabled(id);
                if (onBar != item->IsEnabled())
                    out.push_back(item->GetItemLabelText().utf8_string() + ": toolbar " +
                                  (onBar ? "on" : "off") + ", menu " + (onBar ? "off" : "on"));
                if (item->IsCheckable() && bar->GetToolToggled(id) != item->IsChecked())
                    out.push_back(item->GetItemLabelText().utf8_string() + ": checked in one only");
            }
        return out;
    };
    const auto openEveryMenu = [&] {
        for (size_t i = 0; i < menus->GetMenuCount(); ++i) {
            wxMenuEvent open(wxEVT_MENU_OPEN, 0, menus->GetMenu(i));
            m_frame->ProcessWindowEvent(open);
        }
    };
    // The command's state, the same in both places.
    const auto enabled = [&](int id) {
        EXPECT_EQ(m_frame->GetMainToolbar()->GetToolEnabled(ToWxId(id)), menus->IsEnabled(ToWxId(id))) << id;
        return menus->IsEnabled(ToWxId(id));
    };
    const auto expectOneState = [&](const char* state) {
        SCOPED_TRACE(state);
        Pump(30ms);
        EXPECT_EQ(disagreements(), std::vector<std::string>{}) << "after idle time";
        openEveryMenu();
        EXPECT_EQ(disagreements(), std::vector<std::string>{}) << "with the menus opened";
    };

    m_frame->SelectPage(LMainTabPage::Editor);
    expectOneState("no document");
    for (int id : {cmd::kEditUndo, cmd::kEditCut, cmd::kEditCopy, cmd::kEditPaste})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(menus->IsEnabled(ToWxId(cmd::kToggleSplit))) << "nothing to split";

    LQuorvinDocument* document = Open("p.json", "{\"a\": 1, \"b\": [1, 2]}\n");
    ASSERT_NE(document, nullptr);
    LQuorvinGridView* grid = Grid(document);
    ASSERT_NE(grid, nullptr);
    LGridView* window = grid->GetGrid();
    FocusGrid(window);
    ASSERT_TRUE(grid->SelectJSONPointer(u"/b"));
    Command(cmd::kEditCut);
    ASSERT_EQ(Text(document), "{\"a\": 1}\n");
    ASSERT_TRUE(grid->SelectJSONPointer(u"/a"));
    FocusGrid(window);
    expectOneState("grid");
    for (int id : {cmd::kEditUndo, cmd::kEditCut, cmd::kEditCopy, cmd::kEditPaste})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(menus->IsEnabled(ToWxId(cmd::kToggleSplit)));

    wxStyledTextCtrl* expression = m_glue.GetXPath().GetPane()->GetEditor();
    expression->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == expression; }));
    expectOneState("empty expression");
    EXPECT_FALSE(enabled(cmd::kEditCopy)) << "nothing selected to copy";
    EXPECT_FALSE(enabled(cmd::kEditCut));

    m_frame->SelectPage(LMainTabPage::FileExplorer);
    wxWindow* list = m_glue.GetFileExplorer().GetList();
    ASSERT_NE(list, nullptr);
    list->SetFocus();
    ASSERT_TRUE(RunUntil([&] {
        return wxWindow::FindFocus() != nullptr && !dynamic_cast<wxTextEntry*>(wxWindow::FindFocus());
    }));
    expectOneState("file explorer");
    for (int id : {cmd::kEditUndo, cmd::kEditCut, cmd::kEditCopy, cmd::kEditPaste})
        EXPECT_FALSE(enabled(id)) << id << ": nothing in the list takes it";
}

} // namespace

// The keys typed right after an insertion go into the new box: its name, Tab, its value, Enter
// (which offers a next box, taken away again by Escape); the saved file holds what was typed, in
// the document's own layout. The insertion comes from the menu bar, the command's keys, the
// grid's context menu, or Enter at the end of a value's edit. The recovery copies are kept
// current as the program keeps them: they read the text at the first idle moment after each
// change, between the keys. In a list the new item's value opens, and a save takes what it holds.
class GridTyping : public GridDocuments {
protected:
    GridTyping() : GridDocuments({.catalog = true, .recovery = true}) {}

    // One key at a time, each taken in before the next, as a user types.
    void Type(const std::string& keys) {
        for (const char c : keys) {
            wxUIActionSimulator simulator;
            if (c == '\t')
                simulator.Char(WXK_TAB);
            else if (c == '\n')
                simulator.Char(WXK_RETURN);
            else if (c == 0x1B)
                simulator.Char(WXK_ESCAPE);
            else
                simulator.Char(c);
            Pump(20ms);
        }
    }
    // Chooses the command in the grid's context menu with the keys, as a user does.
    void ChooseFromContextMenu(LQuorvinGridView* grid, int command) {
        const int menuId = grid->HoldsJSON() ? kGridViewContextMenu : kGridViewXMLContextMenu;
        int downs = 0;
        for (const LMenuItem& item : GetContextMenu(menuId)) {
            if (item.id == 0 || !CommandEnabled(*m_frame, ToWxId(ContextMenuCommand(item))))
                continue;
            ++downs;
            if (item.id == command)
                break;
        }
        m_frame->CallAfter([downs] {
            Pump(300ms); // inside the menu's own loop
            wxUIActionSimulator keys;
            for (int i = 0; i < downs; ++i)
                keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        });
        m_glue.GetGridDocuments().ShowGridContextMenu(grid->GetGrid(),
                                                      grid->GetGrid()->ClientToScreen(wxPoint(60, 10)),
                                                      grid->HoldsJSON() ? LGridMode::JSON : LGridMode::XML);
    }
};

TEST_F(GridTyping, KeysTypedRightAfterAnInsertionGoIntoTheNewBox) {
    enum class Way { MenuBar, Keys, ContextMenu, EnterAfterValue };
    struct Case {
        const char* label;
        const char* file;
        const char16_t* selected; // a JSON Pointer or an XPath
        int command;
        Way way;
        const char* saved;
    };
    const std::string json = "{\n  \"name\": \"Ada\",\n  \"zip\": \"90952\"\n}\n";
    const std::string xml = "<person>\n  <name>Ada</name>\n  <zip>90952</zip>\n</person>\n";
    const Case cases[] = {
        {"insert value, menu bar", "p.json", u"/zip", gridcmd::kInsertValue, Way::MenuBar,
         "{\n  \"name\": \"Ada\",\n  \"phone\": \"555\",\n  \"zip\": \"90952\"\n}\n"},
        {"insert value, Ctrl+U", "p.json", u"/zip", gridcmd::kInsertValue, Way::Keys,
         "{\n  \"name\": \"Ada\",\n  \"phone\": \"555\",\n  \"zip\": \"90952\"\n}\n"},
        {"append value, context menu", "p.json", u"", gridcmd::kAppendValue, Way::ContextMenu,
         "{\n  \"name\": \"Ada\",\n  \"zip\": \"90952\",\n  \"phone\": \"555\"\n}\n"},
        {"Enter after a value", "p.json", u"/name", 0, Way::EnterAfterValue,
         "{\n  \"name\": \"Ada\",\n  \"phone\": \"555\",\n  \"zip\": \"90952\"\n}\n"},
        {"element after, menu bar", "p.xml", u"person/zip", gridcmd::kInsertElementAfter, Way::MenuBar,
         "<person>\n  <name>Ada</name>\n  <zip>90952</zip>\n  <phone>555</phone>\n</person>\n"},
        {"element after, Ctrl+Shift+E", "p.xml", u"person/zip", gridcmd::kInsertElementAfter, Way::Keys,
         "<person>\n  <name>Ada</name>\n  <zip>90952</zip>\n  <phone>555</phone>\n</person>\n"},
        {"Enter after an element's value", "p.xml", u"person/name", 0, Way::EnterAfterValue,
         "<person>\n  <name>Ada</name>\n  <phone>555</phone>\n  <zip>90952</zip>\n</person>\n"},
        {"element after, context menu", "p.xml", u"person/zip", gridcmd::kInsertElementAfter,
         Way::ContextMenu,
         "<person>\n  <name>Ada</name>\n  <zip>90952</zip>\n  <phone>555</phone>\n</person>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool isJSON = std::string(c.file).ends_with(".json");
        LQuorvinDocument* document = Open(c.file, isJSON ? json : xml);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(isJSON || SwitchToGrid(document));
        LQuorvinGridView* grid = Grid(document);
        ASSERT_NE(grid, nullptr);
        LGridView* window = grid->GetGrid();
        ASSERT_TRUE(isJSON ? grid->SelectJSONPointer(c.selected) : grid->SelectXPath(false, c.selected));
        FocusGrid(window);
        switch (c.way) {
        case Way::MenuBar:
            SendMenuCommand(*m_frame, ToWxId(c.command));
            break;
        case Way::Keys: {
            wxUIActionSimulator keys;
            if (isJSON)
                keys.Char('u', wxMOD_CONTROL);
            else
                keys.Char('e', wxMOD_CONTROL | wxMOD_SHIFT);
            break;
        }
        case Way::ContextMenu:
            ChooseFromContextMenu(grid, c.command);
            break;
        case Way::EnterAfterValue:
            ASSERT_TRUE(window->BeginEdit(grid->GetController().GetFocusBox(), kGridPartValue));
            Type("\n");
            break;
        }
        Type("phone\t555\n");
        ASSERT_TRUE(window->IsEditing()) << "Enter after the value offers a next box";
        EXPECT_EQ(wxWindow::FindFocus(), window->GetEdit()) << "its edit has the keys";
        SaveScreenshot(std::string(isJSON ? "json-" : "xml-") + std::to_string(&c - cases) + "-typed");
        Type("\x1B");
        EXPECT_FALSE(window->IsEditing());
        ASSERT_TRUE(document->Save(false));
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / c.file), c.saved);
        ASSERT_TRUE(m_editor->Close(document));
        Pump(30ms);
    }
    // In a list Ctrl+U opens the new item's value; a save takes what is typed there.
    LQuorvinDocument* list = Open("l.json", "{\"tags\": [\"a\", \"b\"]}\n");
    ASSERT_NE(list, nullptr);
    LQuorvinGridView* grid = Grid(list);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->SelectJSONPointer(u"/tags/1"));
    FocusGrid(grid->GetGrid());
    {
        wxUIActionSimulator keys;
        keys.Char('u', wxMOD_CONTROL);
    }
    Type("c");
    ASSERT_TRUE(grid->GetGrid()->IsEditing());
    EXPECT_EQ(grid->GetGrid()->GetEditPart(), kGridPartValue);
    ASSERT_TRUE(list->Save(false));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "l.json"), "{\"tags\": [\"a\", \"c\", \"b\"]}\n");
}
