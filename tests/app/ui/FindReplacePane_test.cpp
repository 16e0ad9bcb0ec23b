// Find and replace on a real main window: the pane's buttons and the Edit menu's commands on the
// text view, Replace All undone by one Undo, Ctrl+F taking the selected word, the history box
// under the find field and the enabling by page and find text.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LCommandToolBar.h"
#include "editor/core/LFindReplace.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinFindReplacePane.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "grid/ui/LSuggestionsBox.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class FindReplacePane : public AppWindowTest {
protected:
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}}));
        m_pane = m_glue.GetFindReplace().GetPane();
        ASSERT_NE(m_pane, nullptr);
        ASSERT_EQ(m_frame->GetPaneWindow(LPane::FindReplace), m_pane);
    }
    LQuorvinDocument* Open(const char* text) {
        const std::u16string content = qv::Utf8ToUtf16(text);
        LQuorvinDocument* document = m_glue.GetOpener().CreateDocumentFromText(
            u"find.xml", &content, LContentFormat::XML, LViewKind::Text);
        Pump(30ms);
        return document;
    }
    std::string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return qv::Utf16ToUtf8(text);
    }
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) { return document->GetTextView().GetComponent(); }
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump();
    }
    void SetFind(const char* find, const char* replace) {
        LFindSettings settings;
        settings.m_findText = qv::Utf8ToUtf16(find);
        settings.m_replaceText = qv::Utf8ToUtf16(replace);
        m_pane->SetFindSettings(settings);
    }
    void Click(wxWindow* control) { ClickControl(*control); }

    LQuorvinFindReplacePane* m_pane = nullptr;
};

// Replace All covers the whole document wherever the caret is, asks nothing and says how many it
// replaced; Undo, with the focus still on the pane's button, takes it all back in one step.
TEST_F(FindReplacePane, ReplaceAllCoversTheDocumentSaysHowManyAndOneUndoTakesItBack) {
    const char* original = "<r>\n  <a>one</a>\n  <b>one \xc3\xa6 one</b>\n</r>\n";
    const char* replaced = "<r>\n  <a>two-one</a>\n  <b>two-one \xc3\xa6 two-one</b>\n</r>\n";
    LQuorvinDocument* document = Open(original);
    ASSERT_NE(document, nullptr);
    m_frame->ShowPane(LPane::FindReplace, true);
    SetFind("one", "two-one");
    Stc(document)->GotoPos(Stc(document)->GetLength() - 8); // after every occurrence
    Pump(30ms);
    // The pane's button, clicked as the user clicks it.
    ExpectDialog(wxID_OK);
    wxButton* replaceAll = m_pane->GetButton(cmd::kPaneReplaceAll);
    Click(replaceAll);
    EXPECT_EQ(Text(document), replaced);
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].message, u"3 replacements made.");
    EXPECT_TRUE(document->IsModified(false));

    // The focus stays in the pane: Undo, the clipboard commands and Select All follow the
    // document on the Edit menu and the toolbar alike.
    replaceAll->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == replaceAll; }));
    m_frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    Pump(30ms);
    m_frame->ApplyToolbarLayout(LToolbar::Main, ToolbarChoices(LToolbar::Main));
    auto* bar = dynamic_cast<LCommandToolBar*>(m_frame->GetMainToolbar());
    ASSERT_NE(bar, nullptr);
    const auto onBoth = [&](int id) {
        bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        EXPECT_NE(bar->FindTool(ToWxId(id)), nullptr) << id;
        EXPECT_EQ(bar->GetToolEnabled(ToWxId(id)), CommandEnabled(*m_frame, ToWxId(id))) << id;
        return CommandEnabled(*m_frame, ToWxId(id));
    };
    EXPECT_TRUE(onBoth(cmd::kEditUndo));
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kEditSelectAll)));
    EXPECT_FALSE(onBoth(cmd::kEditCopy)) << "nothing selected";
    SaveScreenshot("replaced");
    Command(cmd::kEditUndo);
    EXPECT_EQ(Text(document), original);
    EXPECT_EQ(wxWindow::FindFocus(), replaceAll);
    Command(cmd::kEditSelectAll);
    EXPECT_EQ(Stc(document)->GetSelectedText().utf8_string(), original);
    EXPECT_TRUE(onBoth(cmd::kEditCopy));
    EXPECT_TRUE(onBoth(cmd::kEditCut));
    EXPECT_EQ(wxWindow::FindFocus(), replaceAll);

    // From the find field, which has nothing of its own to undo, Undo goes to the document too.
    ExpectDialog(wxID_OK);
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(Text(document), replaced);
    m_pane->GetFindEdit()->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_pane->GetFindEdit(); }));
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kEditUndo)));
    Command(cmd::kEditUndo);
    EXPECT_EQ(Text(document), original);
    EXPECT_EQ(m_pane->GetFindEdit()->GetValue(), "one");

    // Ticked "in selection": only the occurrences inside the selection.
    m_pane->GetCheckBox(cmd::kPaneInSelection)->SetValue(true);
    const int from = Stc(document)->GetText().utf8_string().find("<b>");
    Stc(document)->SetSelection(from, Stc(document)->GetLength());
    ExpectDialog(wxID_OK);
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(Text(document), "<r>\n  <a>one</a>\n  <b>two-one \xc3\xa6 two-one</b>\n</r>\n");
    EXPECT_EQ(SeenDialogs().back().message, u"2 replacements made.");
    Stc(document)->Undo();
    m_pane->GetCheckBox(cmd::kPaneInSelection)->SetValue(false);

    // A pattern that matches the empty string ends, replacing nothing.
    SetFind("x*", "Y");
    m_pane->GetCheckBox(cmd::kPaneRegularExpression)->SetValue(true);
    ExpectDialog(wxID_OK);
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(Text(document), original);
    EXPECT_EQ(SeenDialogs().back().message, u"0 replacements made.");
    for (const auto& seen : SeenDialogs())
        EXPECT_EQ(seen.message.find(u"Continue"), std::u16string::npos);
}

// Replace takes the selection only when it is an occurrence under the options, else it selects
// the first one; a regular expression's replacement takes \0-\9; a pattern that is not valid is
// said, not searched.
TEST_F(FindReplacePane, ReplaceTakesOnlyAnOccurrenceAndRegularExpressionsTakeTheirGroups) {
    LQuorvinDocument* document = Open("foo bar bar");
    ASSERT_NE(document, nullptr);
    m_frame->SelectPage(LMainTabPage::Editor);
    m_frame->ShowPane(LPane::FindReplace, true);
    SetFind("bar", "baz");
    Stc(document)->SetSelection(3, 4); // the blank
    Click(m_pane->GetButton(cmd::kPaneReplace));
    EXPECT_EQ(Text(document), "foo bar bar");
    EXPECT_EQ(Stc(document)->GetSelectedText().utf8_string(), "bar");
    EXPECT_EQ(Stc(document)->GetSelectionStart(), 4);
    Stc(document)->SetSelection(3, 4);
    ExpectDialog(wxID_OK);
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(Text(document), "foo baz baz");
    // Match case: "Baz" is no occurrence of "baz".
    Stc(document)->SetText("Baz baz");
    Stc(document)->SetSelection(0, 3);
    SetFind("baz", "qux");
    m_pane->GetCheckBox(cmd::kPaneMatchCase)->SetValue(true);
    Command(cmd::kReplace);
    EXPECT_EQ(Text(document), "Baz baz");
    EXPECT_EQ(Stc(document)->GetSelectionStart(), 4);
    m_pane->GetCheckBox(cmd::kPaneMatchCase)->SetValue(false);

    // Groups, the whole match, a line break, over text beyond ASCII.
    Stc(document)->SetText(wxString::FromUTF8("k\xc3\xa4y=1\nname=\xe2\x82\xac"
                                              "2\n"));
    Stc(document)->SetEmptySelection(0);
    SetFind("^(\\w+)=(\\S+)$", "\\2 <- \\1 (\\0)\\t;");
    m_pane->GetCheckBox(cmd::kPaneRegularExpression)->SetValue(true);
    ExpectDialog(wxID_OK);
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(Text(document), "1 <- k\xc3\xa4y (k\xc3\xa4y=1)\t;\n\xe2\x82\xac"
                              "2 <- name (name=\xe2\x82\xac"
                              "2)\t;\n");
    SaveScreenshot("regex-replaced");
    Stc(document)->Undo();
    EXPECT_EQ(Text(document), "k\xc3\xa4y=1\nname=\xe2\x82\xac"
                              "2\n");

    // A pattern that is not valid: said once, nothing asked, nothing changed.
    SetFind("(unclosed", "x");
    m_pane->GetCheckBox(cmd::kPaneRegularExpression)->SetValue(true);
    ExpectDialog(wxID_OK);
    Command(cmd::kPaneReplaceAll);
    EXPECT_EQ(Text(document), "k\xc3\xa4y=1\nname=\xe2\x82\xac"
                              "2\n");
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_NE(SeenDialogs().back().message.find(u"not valid"), std::u16string::npos);
    EXPECT_EQ(SeenDialogs().back().message.find(u"Continue"), std::u16string::npos);
}

TEST_F(FindReplacePane, FindTakesTheSelectedWordAndStartsFromTheTop) {
    LQuorvinDocument* document = Open("<r>word <w>word</w> word</r>\n");
    m_frame->SelectPage(LMainTabPage::Editor);
    Stc(document)->SetSelection(20, 24); // the last "word"
    Command(cmd::kFind);
    LFindSettings settings;
    m_pane->GetFindSettings(settings);
    EXPECT_EQ(settings.m_findText, u"word");
    EXPECT_EQ(Stc(document)->GetSelectionStart(), 3);
    Command(cmd::kFindNext);
    EXPECT_EQ(Stc(document)->GetSelectionStart(), 11);
    // The find went into the history; one character would not.
    SetFind("w", "");
    Command(cmd::kPaneFind);
    EXPECT_EQ(m_pane->GetHistoryBox()->Model().GetHistory().size(), 1u);

    // An empty selection: the focus goes to the find field, its text selected.
    Stc(document)->SetEmptySelection(0);
    Command(cmd::kFind);
    EXPECT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == m_pane->GetFindEdit(); }));

    // Typing shows the history under the field; Escape hides it.
    m_pane->GetFindEdit()->ChangeValue("");
    wxUIActionSimulator input;
    input.Char('w');
    EXPECT_TRUE(RunUntil([&] { return m_pane->GetHistoryBox()->IsShown(); }));
    SaveScreenshot("history");
    input.Char(WXK_ESCAPE);
    EXPECT_TRUE(RunUntil([&] { return !m_pane->GetHistoryBox()->IsShown(); }));
}

// In the dock's default height every control of the pane shows whole, "Use Regular
// Expression" included, and no two overlap.
TEST_F(FindReplacePane, AllControlsShowInTheDefaultHeight) {
    Open("<r/>");
    m_frame->ShowPane(LPane::FindReplace, true);
    Pump(50ms);
    const wxSize client = m_pane->GetClientSize();
    ASSERT_GT(client.y, 0);
    std::vector<wxRect> placed;
    for (wxWindow* child : m_pane->GetChildren()) {
        if (!child->IsShown() || child == m_pane->GetHistoryBox())
            continue;
        const wxRect r = child->GetRect();
        SCOPED_TRACE(child->GetLabel().utf8_string());
        EXPECT_GE(r.GetLeft(), 0);
        EXPECT_GE(r.GetTop(), 0);
        EXPECT_LE(r.GetRight(), client.x - 1);
        EXPECT_LE(r.GetBottom(), client.y - 1);
        for (const wxRect& other : placed)
            EXPECT_FALSE(r.Intersects(other));
        placed.push_back(r);
    }
    EXPECT_EQ(placed.size(), 12u);
    EXPECT_TRUE(m_pane->GetCheckBox(cmd::kPaneRegularExpression)->IsShownOnScreen());
    EXPECT_TRUE(m_pane->GetCheckBox(cmd::kPaneInSelection)->IsShownOnScreen());
    SaveScreenshot("pane");
}

TEST_F(FindReplacePane, EnablingFollowsThePageAndTheFindText) {
    Open("<r/>");
    m_frame->SelectPage(LMainTabPage::Editor);
    SetFind("", "");
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kReplace)));
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kFind)));
    SetFind("r", "");
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kReplace)));
    m_frame->SelectPage(LMainTabPage::Reports);
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kFind)));
    m_frame->SelectPage(LMainTabPage::LargeFileViewer);
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kReplace)));
    Pump(30ms);
    m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // The viewer without a file has nothing to search.
    EXPECT_FALSE(m_pane->GetButton(cmd::kPaneFind)->IsEnabled());
    EXPECT_FALSE(m_pane->GetButton(cmd::kPaneReplaceAll)->IsEnabled());

    m_pane->BeginRunningSearch();
    m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_EQ(m_pane->GetButton(cmd::kPaneFindNext)->GetLabel(), "Stop find");
    EXPECT_FALSE(m_pane->GetButton(cmd::kPaneFind)->IsEnabled());
    m_pane->EndRunningSearch();
    EXPECT_EQ(m_pane->GetButton(cmd::kPaneFindNext)->GetLabel(), "Find next");
}

} // namespace
