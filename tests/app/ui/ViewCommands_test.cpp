// The View commands and the JSON Schema view on a real main window and editor: a schema switched
// into the schema view (cards, hover tip, export, back to the same text), a refused switch with
// its message and check, Go to line through its dialog, folding, split and move, and the
// enabling the menu shows. Screenshots: the schema view with the tip, the split editor.
#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinFindReplacePane.h"
#include "editor/ui/LQuorvinGotoLineDlg.h"
#include "editor/ui/LQuorvinJSONSchemaView.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "grid/core/CommandIds.h"
#include "grid/core/LJSONSchemaGridBox.h"
#include "grid/ui/LHoverContent.h"
#include "grid/ui/LJSONSchemaGridView.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/app/ui/ViewCapabilities.h"
#include "tests/json/schema/HostileSchemas.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"
#include "json/schemamodel/LJSONSchemaNode.h"

namespace {

using namespace qv::test::gui;

// The description is longer than a card can show, which the hover-tip test needs; id allows a
// string or null with a pattern, and status is an enum.
constexpr char kSchema[] = R"({
  "title": "Order",
  "type": "object",
  "description": "An order with its lines and state",
  "properties": {
    "id": {"type": ["string", "null"], "pattern": "^[A-Z]{2}-[0-9]{6}$"},
    "lines": {"type": "array", "items": {"type": "number"}},
    "status": {"enum": ["new", "paid", "sent"]}
  },
  "required": ["id"]
}
)";

// Well-formed checks on open are off, so the results a test reads come from the command it runs.
class ViewCommands : public AppWindowTest {
protected:
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        ApplyDefaultEditorFont(m_font);
        ASSERT_TRUE(ShowMainWindow({.size = {1200, 800}}));
    }
    // The command goes through the frame as a menu selection, and the pump lets its queued events
    // run before the assertions.
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump();
    }
    bool Enabled(int id) { return CommandEnabled(*m_frame, ToWxId(id)); }
    bool Checked(int id) { return CommandChecked(*m_frame, ToWxId(id)); }
    // The file is written into the fixture's directory and opened through the app's opener; the
    // result is null if opening fails, which each caller asserts against.
    LQuorvinDocument* Open(const std::string& name, const std::string& text) {
        qv::test::WriteFileBytes(m_dir.path() / name, text);
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir.path() / name));
        Pump(100ms);
        return document;
    }
    std::u16string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return text;
    }
    // The text control is looked up by its window id among the children of the text view's parent;
    // dynamic_cast yields null if that id is absent or is not a styled text control.
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) {
        return dynamic_cast<wxStyledTextCtrl*>(
            wxWindow::FindWindowById(258, document->GetTextView().GetViewWindow()->GetParent()));
    }
};

TEST_F(ViewCommands, ASchemaShowsAsCardsWithATipAndComesBackAsTheSameText) {
    LQuorvinDocument* document = Open("order.schema.json", kSchema);
    ASSERT_NE(document, nullptr);
    const std::u16string loaded = Text(document);
    // Before the switch, the command is offered but not checked; afterwards it is checked, and the
    // text-only commands are off.
    EXPECT_TRUE(Enabled(cmd::kSwitchToJSONSchemaView));
    EXPECT_FALSE(Checked(cmd::kSwitchToJSONSchemaView));
    Command(cmd::kSwitchToJSONSchemaView);
    ASSERT_EQ(document->GetViewKind(), LViewKind::JSONSchema);
    EXPECT_TRUE(Checked(cmd::kSwitchToJSONSchemaView));
    EXPECT_FALSE(Enabled(cmd::kToggleWordWrap));
    EXPECT_FALSE(Enabled(cmd::kGoToLine));
    auto* view = dynamic_cast<LQuorvinJSONSchemaView*>(document->GetActiveView());
    ASSERT_NE(view, nullptr);
    LJSONSchemaGridView* grid = view->GetGrid();
    ASSERT_TRUE(grid->IsShownOnScreen());
    EXPECT_EQ(grid->GetName(), "GridView");
    // Every card is expanded and painted before any coordinates are taken, since positions depend
    // on the layout.
    view->SetAllExpanded(true);
    grid->Update();
    Pump(100ms);

    // The top card's description (keyword row 0) is longer than the card shows: the tip.
    LJSONSchemaGridBox* top = grid->GetSchemaRoot();
    ASSERT_NE(top, nullptr);
    // This point lies 200 px into the top card and inside its first keyword row, below the header
    // offset.
    const wxPoint over(top->GetLayoutX() + 200, top->GetLayoutY() + top->GetHeaderOffset() + 52 + 4);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(over);
    motion.SetEventObject(grid);
    // The motion event goes straight to the grid; the tip must show without taking the keyboard
    // focus, which the next checks confirm.
    grid->ProcessWindowEvent(motion);
    Pump(100ms);
    LHoverContent* tip = grid->GetHoverTip();
    ASSERT_TRUE(tip->IsShown());
    EXPECT_EQ(qv::U8(tip->GetText()), "An order with its lines and state");
    EXPECT_FALSE(tip->HasFocus());
    EXPECT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(tip));
    SaveScreenshot("schema-view-with-tip");
    // A press hides it.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(over);
    grid->ProcessWindowEvent(press);
    EXPECT_FALSE(tip->IsShown());

    // Copy and paste leave the view alone; the edit commands are disabled there.
    LCommandUpdate copy{cmd::kEditCopy};
    EXPECT_TRUE(view->OnUpdateEditCommand(copy, LEditReach::FocusedView));
    EXPECT_FALSE(copy.m_enabled);

    // Collapse all closes the top card too.
    EXPECT_TRUE(view->OnViewCommand(cmd::kSchemaCollapseAll));
    EXPECT_TRUE(top->IsCollapsed());

    // The export opens a new document named after the schema.
    const std::size_t before = m_editor->Documents().size();
    EXPECT_TRUE(view->OnViewCommand(cmd::kGenerateJSONSchemaDocumentation));
    Pump();
    ASSERT_EQ(m_editor->Documents().size(), before + 1);
    LQuorvinDocument* page = m_editor->GetActiveDocument();
    EXPECT_EQ(qv::U8(page->GetDisplayName()), "order.schema.html");
    // rfind with position 0 checks only whether the text starts with this prefix.
    EXPECT_EQ(qv::U8(Text(page)).rfind("<!DOCTYPE html><html><body><svg width=\"", 0), 0u);
    EXPECT_NE(qv::U8(Text(page)).find("status"), std::string::npos);

    // Back in the schema's text view the text is exactly the loaded one, unmodified.
    m_editor->ActivateDocument(document, true);
    Pump();
    Command(cmd::kSwitchToTextView);
    EXPECT_EQ(document->GetViewKind(), LViewKind::Text);
    // Equality with the loaded text and the unmodified flag show that the round trip through the
    // cards rewrote nothing.
    EXPECT_EQ(Text(document), loaded);
    EXPECT_FALSE(document->IsModified(false));
}

// A 2020-12 schema: its newer keywords stand as cards of their own in the schema view, and F11
// checks a document against it by that draft.
TEST_F(ViewCommands, ADraft2020SchemaShowsItsCardsAndChecksWithF11) {
    LQuorvinDocument* schema = Open("order2020.schema.json", R"({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "$defs": {"code": {"type": "string", "pattern": "^[A-Z]+$"}},
  "properties": {"kind": {"const": "a"}, "code": {"$ref": "#/$defs/code"}},
  "prefixItems": [{"type": "integer"}],
  "if": {"properties": {"kind": {"const": "a"}}},
  "then": {"required": ["code"]},
  "else": {"maxProperties": 1},
  "unevaluatedProperties": false
}
)");
    ASSERT_NE(schema, nullptr);
    Command(cmd::kSwitchToJSONSchemaView);
    ASSERT_EQ(schema->GetViewKind(), LViewKind::JSONSchema);
    auto* view = dynamic_cast<LQuorvinJSONSchemaView*>(schema->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->SetAllExpanded(true);
    view->GetGrid()->Update();
    Pump(100ms);
    LJSONSchemaGridBox* root = view->GetGrid()->GetSchemaRoot();
    ASSERT_NE(root, nullptr);
    // A depth-first walk with an explicit stack collects the section kind of every schema node in
    // the card tree.
    std::set<std::int32_t> sections;
    std::vector<const LGridBox*> boxes{root};
    while (!boxes.empty()) {
        const LGridBox* box = boxes.back();
        boxes.pop_back();
        // Only boxes that report class 2 are cast to schema boxes, and a box without a schema node
        // adds nothing.
        if (box->GetBoxClass() == 2)
            if (const LJSONSchemaNode* node = static_cast<const LJSONSchemaGridBox*>(box)->GetSchemaNode())
                sections.insert(node->GetSectionKind());
        boxes.insert(boxes.end(), box->Children().begin(), box->Children().end());
    }
    for (std::int32_t section : {kSchemaSectionDefs, kSchemaSectionPrefixItems, kSchemaSectionIf,
                                 kSchemaSectionThen, kSchemaSectionElse})
        EXPECT_TRUE(sections.count(section)) << qv::U8(SchemaSectionKeyword(section));
    SaveScreenshot("schema-view-2020-12");

    // kind "a" satisfies the if branch, so then requires the missing code, and extra is a property
    // no keyword evaluates; each yields one of the two expected messages.
    LQuorvinDocument* document = Open("order.json", "{\n  \"kind\": \"a\",\n  \"extra\": 1\n}\n");
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
    LFileAssociation association = document->GetAssociations();
    // A bare file name is given here, since Open wrote the schema into the same directory as the
    // document.
    association.m_jsonSchemaPath = u"order2020.schema.json";
    document->SetAssociations(association);
    ASSERT_TRUE(Enabled(cmd::kValidateJSONSchema));
    Command(cmd::kValidateJSONSchema); // F11
    // The results arrive asynchronously, so the test polls until the document holds them.
    ASSERT_TRUE(RunUntil([&] { return document->GetResults() != nullptr; }));
    const LValidateResults* results = document->GetResults();
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->Passed());
    std::set<std::string> texts;
    for (std::size_t i = 0; i < results->GetCount(); ++i)
        texts.insert(qv::U8(results->GetResult(i)->GetDescription()));
    EXPECT_TRUE(texts.count("(/then) - object has missing required properties ([\"code\"])"))
        << results->GetCount();
    EXPECT_TRUE(texts.count(
        "object instance has unevaluated properties which the schema does not allow: [\"extra\"]"));
    SaveScreenshot("json-schema-2020-12-f11");
}

// F11 with each hostile schema as the document's schema: the check ends at its bound (the
// window stays, the document keeps its text) and the results say why, or cap their records.
TEST_F(ViewCommands, F11WithAHostileSchemaEndsAtItsBound) {
    // n numbers the opened cases: the schema name uses n and Open uses n++, so the first case
    // writes hostile0.schema.json and hostile0.json and leaves n at 1, which is when the
    // screenshot is taken.
    int n = 0;
    for (const auto& c : qv::test::HostileSchemaCases()) {
        // A document of megabytes opens in the Large File Viewer, which the batch and the
        // driver cover.
        if (c.instance.size() > 1000000)
            continue;
        SCOPED_TRACE(c.name);
        const std::string schemaName = "hostile" + std::to_string(n) + ".schema.json";
        qv::test::WriteFileBytes(m_dir.path() / schemaName, c.schema);
        LQuorvinDocument* document = Open("hostile" + std::to_string(n++) + ".json", c.instance);
        ASSERT_NE(document, nullptr);
        ASSERT_TRUE(m_editor->SetActiveDocumentView(LViewKind::Text, true));
        LFileAssociation association = document->GetAssociations();
        association.m_jsonSchemaPath = qv::test::U16Path(m_dir.path() / schemaName);
        document->SetAssociations(association);
        ASSERT_TRUE(Enabled(cmd::kValidateJSONSchema));
        Command(cmd::kValidateJSONSchema); // F11
        ASSERT_TRUE(RunUntil([&] { return document->GetResults() != nullptr; }));
        const LValidateResults* results = document->GetResults();
        EXPECT_FALSE(results->Passed());
        // Only the start of the general message is compared, so the outcome strings are prefixes.
        EXPECT_EQ(qv::U8(results->m_generalMessage).substr(0, c.outcome.size()), c.outcome);
        if (n == 1)
            SaveScreenshot("json-schema-f11-reference-chain");
    }
}

TEST_F(ViewCommands, TheSchemaViewsCommandsInTheJSONMenuWorkInThatViewOnly) {
    const int ids[] = {cmd::kGenerateJSONSchemaDocumentation, cmd::kSchemaExpandAll, cmd::kSchemaCollapseAll};
    wxMenuBar* bar = m_frame->GetMenuBar();
    wxMenu* json = bar->GetMenu(bar->FindMenu("JSON"));
    ASSERT_NE(json, nullptr);
    for (int id : ids)
        EXPECT_NE(json->FindItem(ToWxId(id)), nullptr) << id;

    LQuorvinDocument* document = Open("order.schema.json", kSchema);
    ASSERT_NE(document, nullptr);
    // A schema document in its text view leaves all three commands off.
    for (int id : ids)
        EXPECT_FALSE(Enabled(id)) << "text view " << id;
    Command(cmd::kSwitchToJSONSchemaView);
    ASSERT_EQ(document->GetViewKind(), LViewKind::JSONSchema);
    for (int id : ids)
        EXPECT_TRUE(Enabled(id)) << "schema view " << id;
    auto* view = dynamic_cast<LQuorvinJSONSchemaView*>(document->GetActiveView());
    ASSERT_NE(view, nullptr);
    LJSONSchemaGridBox* top = view->GetGrid()->GetSchemaRoot();
    ASSERT_NE(top, nullptr);
    Command(cmd::kSchemaCollapseAll);
    EXPECT_TRUE(top->IsCollapsed());
    Command(cmd::kSchemaExpandAll);
    EXPECT_FALSE(top->IsCollapsed());
    Command(cmd::kGenerateJSONSchemaDocumentation);
    // The generated page becomes the active document, so the commands are checked against its text
    // view.
    LQuorvinDocument* page = m_editor->GetActiveDocument();
    ASSERT_NE(page, document);
    EXPECT_EQ(qv::U8(page->GetDisplayName()), "order.schema.html");
    for (int id : ids)
        EXPECT_FALSE(Enabled(id)) << "the page's text view " << id;

    // The grid view and the other pages leave them off.
    m_editor->ActivateDocument(document, true);
    Pump();
    Command(cmd::kSwitchToGridView);
    ASSERT_EQ(document->GetViewKind(), LViewKind::Grid);
    for (int id : ids)
        EXPECT_FALSE(Enabled(id)) << "grid view " << id;
    // Switching back to the schema view and then leaving the Editor page shows that the page, not
    // the view, turns the commands off.
    Command(cmd::kSwitchToJSONSchemaView);
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump();
    for (int id : ids)
        EXPECT_FALSE(Enabled(id)) << "File Explorer page " << id;
}

TEST_F(ViewCommands, ARefusedSwitchSaysWhyChecksTheDocumentAndKeepsTheText) {
    // The doubled comma makes the JSON ill-formed, so the schema view cannot be built from it.
    LQuorvinDocument* document = Open("broken.json", "{\"a\": [1, 2,, }\n");
    ASSERT_NE(document, nullptr);
    const std::u16string before = Text(document);
    // The message box is answered with OK and recorded, so its text can be read from SeenDialogs.
    ExpectDialog(wxID_OK);
    Command(cmd::kSwitchToJSONSchemaView);
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(qv::U8(SeenDialogs().back().message),
              "Unable to switch to JSON Schema view. Please check for well-formed errors!");
    EXPECT_EQ(document->GetViewKind(), LViewKind::Text);
    EXPECT_EQ(Text(document), before);
    // The refused switch also runs the well-formed check, leaving at least one error in the
    // document's results.
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_GT(document->GetResults()->GetErrorCount(), 0);
}

TEST_F(ViewCommands, GoToLineMovesTheCaretAndFoldsFollowTheSelection) {
    std::string text = "<root>\n";
    for (int i = 0; i < 40; ++i)
        text += "  <item n=\"" + std::to_string(i) + "\">\n    <v/>\n  </item>\n";
    text += "</root>\n";
    LQuorvinDocument* document = Open("items.xml", text);
    ASSERT_NE(document, nullptr);
    wxStyledTextCtrl* stc = Stc(document);
    ASSERT_NE(stc, nullptr);
    EXPECT_TRUE(Enabled(cmd::kGoToLine));

    // The dialog shows; line 5 is typed and "Go to" pressed.
    ExpectDialog(wxID_NONE);
    m_frame->CallAfter([] {
        wxDialog* dialog = ShownDialog();
        ASSERT_NE(dialog, nullptr);
        auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(LQuorvinGotoLineDlg::kLineEditId));
        ASSERT_NE(edit, nullptr);
        edit->ChangeValue("5");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->ProcessWindowEvent(ok);
    });
    Command(cmd::kGoToLine);
    EXPECT_EQ(stc->LineFromPosition(stc->GetCurrentPos()), 4);

    // Line 5 opens <item n="1">: a fold header.
    stc->Colourise(0, -1);
    EXPECT_TRUE(Enabled(cmd::kCollapseLine));
    Command(cmd::kCollapseLine);
    EXPECT_FALSE(stc->GetFoldExpanded(4));
    Command(cmd::kExpandLine);
    EXPECT_TRUE(stc->GetFoldExpanded(4));
    // The root's line: collapse it with its children, expand them again.
    stc->GotoLine(0);
    Command(cmd::kCollapseLineAndChildren);
    EXPECT_FALSE(stc->GetFoldExpanded(0));
    EXPECT_FALSE(stc->GetFoldExpanded(4));
    Command(cmd::kExpandLineAndChildren);
    EXPECT_TRUE(stc->GetFoldExpanded(0));
    EXPECT_TRUE(stc->GetFoldExpanded(4));
    // A line inside an item is no fold header.
    stc->GotoLine(2);
    EXPECT_FALSE(Enabled(cmd::kExpandLine));

    // The largest line number on a short document goes to its last line.
    ExpectDialog(wxID_NONE);
    m_frame->CallAfter([] {
        wxDialog* dialog = ShownDialog();
        ASSERT_NE(dialog, nullptr);
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow(LQuorvinGotoLineDlg::kLineEditId))
            ->ChangeValue("999999999");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->ProcessWindowEvent(ok);
    });
    Command(cmd::kGoToLine);
    // The text ends with a newline, so the last line is the empty one after </root>, index
    // GetLineCount() - 1.
    EXPECT_EQ(stc->LineFromPosition(stc->GetCurrentPos()), stc->GetLineCount() - 1);
}

TEST_F(ViewCommands, SplitMoveAndTheDisplayToggles) {
    LQuorvinDocument* first = Open("a.xml", "<a/>\n");
    LQuorvinDocument* second = Open("b.xml", "<b/>\n");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(m_editor->IsSplit());
    EXPECT_FALSE(Checked(cmd::kToggleSplit));
    // Moving right splits the editor first.
    Command(cmd::kMoveToRightPane);
    EXPECT_TRUE(m_editor->IsSplit());
    EXPECT_TRUE(Checked(cmd::kToggleSplit));
    LEditorWndTabCtrl* group = nullptr;
    ASSERT_GE(m_editor->FindDocumentTab(second, &group), 0);
    EXPECT_EQ(group, m_editor->GetRightGroup());
    SaveScreenshot("split-editor");
    Command(cmd::kMoveToLeftPane);
    m_editor->FindDocumentTab(second, &group);
    EXPECT_EQ(group, m_editor->GetLeftGroup());
    Command(cmd::kToggleSplit);
    EXPECT_FALSE(m_editor->IsSplit());

    // The toggles follow the active text view.
    m_editor->ActivateDocument(second, true);
    // The toggles are compared with the state read beforehand, so the test holds whatever the
    // default settings are.
    const bool wrapped = second->GetTextView().IsWordWrapOn();
    EXPECT_EQ(Checked(cmd::kToggleWordWrap), wrapped);
    Command(cmd::kToggleWordWrap);
    EXPECT_NE(second->GetTextView().IsWordWrapOn(), wrapped);
    EXPECT_EQ(Checked(cmd::kToggleWordWrap), !wrapped);
    const bool numbers = second->GetTextView().IsLineNumbersOn();
    Command(cmd::kToggleLineNumbers);
    EXPECT_NE(second->GetTextView().IsLineNumbersOn(), numbers);

    // Outside the Editor page the document's commands are off, the split stays on.
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump();
    EXPECT_FALSE(Enabled(cmd::kSwitchToTextView));
    EXPECT_FALSE(Enabled(cmd::kGoToLine));
    EXPECT_TRUE(Enabled(cmd::kToggleSplit));
}

// A call tip is a window of its own over every page and dialog: it closes when a menu opens,
// another page or document shows, or the main window loses the focus.
TEST_F(ViewCommands, ACallTipClosesWithMenusPagesDocumentsAndFocus) {
    LQuorvinDocument* first = Open("a.xml", "<a>\n  <b/>\n</a>\n");
    LQuorvinDocument* second = Open("b.xml", "<b>\n  <c/>\n</b>\n");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    m_frame->SelectPage(LMainTabPage::Editor);
    m_editor->ActivateDocument(second, true);
    Pump(20ms);
    wxStyledTextCtrl* stc = Stc(second);
    const auto show = [&] {
        stc->CallTipShow(stc->PositionFromLine(1) + 2, "c\nan element of the document");
        Pump(20ms);
        return stc->CallTipActive();
    };

    ASSERT_TRUE(show());
    SaveScreenshot("call-tip");
    // A menu-open event goes straight to the frame, just as a menu opening would deliver it.
    wxMenuEvent opened(wxEVT_MENU_OPEN, 0, m_frame->GetMenuBar()->GetMenu(0));
    opened.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(opened);
    EXPECT_FALSE(stc->CallTipActive()) << "a menu opened";

    ASSERT_TRUE(show());
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump(20ms);
    EXPECT_FALSE(stc->CallTipActive()) << "another page";
    SaveScreenshot("call-tip-gone");
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(20ms);

    ASSERT_TRUE(show());
    // An activate event carrying false stands for the main window losing activation.
    wxActivateEvent deactivated(wxEVT_ACTIVATE, false, m_frame->GetId());
    deactivated.SetEventObject(m_frame);
    m_frame->ProcessWindowEvent(deactivated);
    EXPECT_FALSE(stc->CallTipActive()) << "the window lost the focus";

    ASSERT_TRUE(show());
    m_editor->ActivateDocument(first, true);
    Pump(20ms);
    EXPECT_FALSE(stc->CallTipActive()) << "another document";

    m_editor->ActivateDocument(second, true);
    stc->SetFocus();
    // Focus changes arrive asynchronously, so the test waits until the text control holds the
    // focus before showing the tip.
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == stc; }));
    ASSERT_TRUE(show());
    m_glue.GetFindReplace().GetPane()->SetFocus();
    // Moving the focus to the find and replace pane must close the tip, since the view loses the
    // focus.
    EXPECT_TRUE(RunUntil([&] { return !stc->CallTipActive(); })) << "the view lost the focus";
}

TEST_F(ViewCommands, TheKeypadAcceleratorsParse) {
    for (int id : {cmd::kCollapseLine, cmd::kExpandLine, cmd::kCollapseLineAndChildren,
                   cmd::kExpandLineAndChildren, cmd::kGoToLine}) {
        const LCommandInfo* info = FindCommand(id);
        ASSERT_NE(info, nullptr);
        wxAcceleratorEntry entry;
        // Each accelerator string is stored as UTF-16, converted to UTF-8 and then to wxString,
        // and must be accepted by wxAcceleratorEntry::FromString.
        EXPECT_TRUE(entry.FromString(wxString::FromUTF8(qv::U8(info->accelerator)))) << id;
    }
}

// Each view offers the capabilities it has and no other; where one is missing the commands and
// the document give what a view without the feature means.
TEST_F(ViewCommands, EachViewOffersItsCapabilitiesAndTheRestGiveTheirDefaults) {
    LQuorvinDocument* document = Open("order.schema.json", kSchema);
    ASSERT_NE(document, nullptr);
    struct Case {
        LViewKind kind;
        const char* capabilities;
    };
    // The expected strings follow the order CapabilitiesOf adds the names in, so each view kind is
    // checked with one comparison.
    const Case cases[] = {
        {LViewKind::Text, "editing positions text folding structure checks validation"},
        {LViewKind::Grid, "editing folding structure checks commands grid"},
        {LViewKind::JSONSchema, "folding commands"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_editor->SetActiveDocumentView(c.kind, true));
        Pump();
        EXPECT_EQ(CapabilitiesOf(document->GetActiveView()), c.capabilities) << static_cast<int>(c.kind);
    }
    // The JSON Schema view: no search, no nodes to select, no typed edits, no line numbers.
    EXPECT_FALSE(document->Find(u"order", false, false, false, false));
    EXPECT_FALSE(document->SelectXPath(u"/*"));
    LLineRangeEdit edit;
    EXPECT_FALSE(document->GetLineRangeEdit(edit));
    EXPECT_FALSE(Checked(cmd::kToggleLineNumbers));
    EXPECT_FALSE(Enabled(cmd::kGoToLine));
    // Expand all is taken by the schema cards rather than a text view, and the view kind stays
    // JSON Schema.
    Command(cmd::kExpandAll); // goes to the cards
    EXPECT_EQ(document->GetViewKind(), LViewKind::JSONSchema);
}

} // namespace
