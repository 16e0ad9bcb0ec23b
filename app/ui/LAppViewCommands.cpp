/*
 * Glue for the view commands on the editor area. Attach binds every command and sets OnUpdate as
 * the enabler for the ViewCommands group. OnUpdate passes GetState's snapshot (page, split, active
 * view kind, format and display toggles) to the core's OnUpdateViewCommand. Each handler looks up
 * the editor or the active document at the moment it runs and does nothing when there is none.
 * Most handlers also require the Editor page to be selected.
 */
#include "app/ui/LAppViewCommands.h"

#include <wx/event.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinGotoLineDlg.h"
#include "platform/UiHooks.h"

LAppViewCommands::LAppViewCommands(LEditorDocuments& documents) : m_documents(documents) {}

// The three view switches share one handler and the five display toggles share another; both tell
// their commands apart by the event's id.
void LAppViewCommands::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    frame->BindCommand(cmd::kToggleSplit, &LAppViewCommands::OnToggleSplit, this);
    frame->BindCommand(cmd::kMoveToRightPane, &LAppViewCommands::OnMoveToRightPane, this);
    frame->BindCommand(cmd::kMoveToLeftPane, &LAppViewCommands::OnMoveToLeftPane, this);
    for (int id : {cmd::kSwitchToTextView, cmd::kSwitchToGridView, cmd::kSwitchToJSONSchemaView})
        frame->BindCommand(id, &LAppViewCommands::OnSwitchView, this);
    for (int id : {cmd::kToggleWordWrap, cmd::kToggleLineNumbers, cmd::kToggleIndentationGuides,
                   cmd::kToggleWhitespace, cmd::kToggleLineEndings})
        frame->BindCommand(id, &LAppViewCommands::OnToggleDisplay, this);
    frame->BindCommand(cmd::kCollapseLine, &LAppViewCommands::OnCollapseLine, this);
    frame->BindCommand(cmd::kExpandLine, &LAppViewCommands::OnExpandLine, this);
    frame->BindCommand(cmd::kCollapseLineAndChildren, &LAppViewCommands::OnCollapseLineAndChildren, this);
    frame->BindCommand(cmd::kExpandLineAndChildren, &LAppViewCommands::OnExpandLineAndChildren, this);
    frame->BindCommand(cmd::kExpandAll, &LAppViewCommands::OnExpandAll, this);
    frame->BindCommand(cmd::kGoToLine, &LAppViewCommands::OnGoToLine, this);
    frame->SetEnabler(LEnablingGlue::ViewCommands, &LAppViewCommands::OnUpdate, this);
}

bool LAppViewCommands::OnEditorPage() const {
    return m_frame && m_frame->GetSelectedPage() == LMainTabPage::Editor;
}

// The state is filled step by step, and the method returns as soon as the editor, the active
// document or its view is missing, so every later field keeps its default. With no editor, for
// example, only the page is set.
LViewCommandState LAppViewCommands::GetState() const {
    LViewCommandState state;
    if (m_frame)
        state.page = m_frame->GetSelectedPage();
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor)
        return state;
    state.split = editor->IsSplit();
    LQuorvinDocument* document = editor->GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return state;
    state.hasActiveDocument = true;
    state.viewKind = document->GetViewKind();
    state.contentFormat = document->GetContentFormat();
    // Views with text editing report each toggle themselves. Other views leave the toggles at
    // their defaults, except line numbers.
    if (auto* text = view->Capability<LViewTextEditing>()) {
        state.wordWrap = text->IsWordWrapOn();
        state.lineNumbers = text->IsLineNumbersOn();
        state.indentationGuides = text->IsIndentationGuidesOn();
        state.whitespace = text->IsWhitespaceShown();
        state.lineEndings = text->IsLineEndingsShown();
    } else {
        // The large-file window always numbers its lines.
        state.lineNumbers = state.viewKind == LViewKind::LargeFile;
    }
    return state;
}

void LAppViewCommands::OnUpdate(wxUpdateUIEvent& event) {
    // When the core reports no change, the event is left as it was.
    const LDocumentCommandUpdate update = OnUpdateViewCommand(GetState(), FromWxId(event.GetId()));
    if (!update.change)
        return;
    event.Enable(update.enabled);
    // The mark is optional, so commands without one get only enabling.
    if (update.checked)
        event.Check(*update.checked);
}

// Unlike the pane moves, this command is not limited to the Editor page.
void LAppViewCommands::OnToggleSplit(wxCommandEvent&) {
    if (LQuorvinEditorParentWnd* editor = m_documents.GetEditor())
        editor->ToggleSplit();
}

void LAppViewCommands::OnMoveToRightPane(wxCommandEvent&) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor || !OnEditorPage())
        return;
    // Moving a document right needs a second pane, so a single-pane editor is split first.
    if (!editor->IsSplit())
        editor->ToggleSplit();
    if (LQuorvinDocument* document = editor->GetActiveDocument())
        editor->MoveDocumentToRightPane(document);
}

void LAppViewCommands::OnMoveToLeftPane(wxCommandEvent&) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor || !OnEditorPage())
        return;
    if (LQuorvinDocument* document = editor->GetActiveDocument())
        editor->MoveDocumentToLeftPane(document);
}

void LAppViewCommands::OnSwitchView(wxCommandEvent& event) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor)
        return;
    const int id = FromWxId(event.GetId());
    // A successful switch ends here. A refused one shows the command's message, if it has one, and
    // then checks the document.
    if (editor->SetActiveDocumentView(ViewKindOfCommand(id), true))
        return;
    const std::u16string_view message = ViewSwitchFailureMessage(id);
    if (!message.empty())
        qv::GetUiHooks().ShowMessage(std::u16string(message), u"", qv::MessageKind::Warning);
    // The check shows the user why; the document stays in its view.
    if (LQuorvinDocument* document = editor->GetActiveDocument())
        document->RunCheck(document->GetContentFormat() == LContentFormat::XML ? LCheckKind::WellFormed
                                                                               : LCheckKind::JSONSyntax,
                           nullptr, {}, {.goToFirst = true});
}

void LAppViewCommands::OnToggleDisplay(wxCommandEvent& event) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor)
        return;
    // Ids outside the five toggles do nothing.
    switch (FromWxId(event.GetId())) {
    case cmd::kToggleWordWrap:
        editor->ToggleWordWrap();
        break;
    case cmd::kToggleLineNumbers:
        editor->ToggleLineNumbers();
        break;
    case cmd::kToggleIndentationGuides:
        editor->ToggleIndentationGuides();
        break;
    case cmd::kToggleWhitespace:
        editor->ToggleWhitespace();
        break;
    case cmd::kToggleLineEndings:
        editor->ToggleLineEndings();
        break;
    default:
        break;
    }
}

namespace {

// The active view's capability.
template <class C> C* ActiveView(LEditorDocuments& documents) {
    LQuorvinDocument* document = documents.GetActiveDocument();
    return document ? document->GetActiveCapability<C>() : nullptr;
}

} // namespace

void LAppViewCommands::OnCollapseLine(wxCommandEvent&) {
    if (auto* view = OnEditorPage() ? ActiveView<LViewFolding>(m_documents) : nullptr)
        view->CollapseAtCaret(false);
}

void LAppViewCommands::OnExpandLine(wxCommandEvent&) {
    LQuorvinDocument* document = OnEditorPage() ? m_documents.GetActiveDocument() : nullptr;
    // Expand line runs only in the text view and goes through the text view directly, while
    // collapse goes through the folding capability.
    if (document && document->GetViewKind() == LViewKind::Text)
        document->GetTextView().ExpandAtSelection(false);
}

void LAppViewCommands::OnCollapseLineAndChildren(wxCommandEvent&) {
    if (auto* view = OnEditorPage() ? ActiveView<LViewFolding>(m_documents) : nullptr)
        view->CollapseAtCaret(true);
}

void LAppViewCommands::OnExpandLineAndChildren(wxCommandEvent&) {
    // Expanding with children uses the text-editing capability, not folding, so views with only
    // folding ignore it.
    if (auto* view = OnEditorPage() ? ActiveView<LViewTextEditing>(m_documents) : nullptr)
        view->ExpandAtSelection(true);
}

void LAppViewCommands::OnExpandAll(wxCommandEvent&) {
    if (auto* view = OnEditorPage() ? ActiveView<LViewFolding>(m_documents) : nullptr)
        view->ExpandAllFolds();
}

void LAppViewCommands::OnGoToLine(wxCommandEvent& event) {
    // Another page's Go to line is its own glue's.
    if (!OnEditorPage()) {
        // Skip lets other handlers bound for this command receive the event.
        event.Skip();
        return;
    }
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    auto* positions = view ? view->Capability<LViewTextPositions>() : nullptr;
    // Views without text positions ignore the command.
    if (!positions)
        return;
    // The largest line number on a short text goes to its last line.
    const int lastLine =
        document->GetViewKind() == LViewKind::Text ? document->GetTextView().GetLineCount() : 0;
    // Focus goes back to the view only when the dialog reports that it went to a line.
    if (LQuorvinGotoLineDlg::GoToLine(m_frame, *positions, lastLine))
        view->SetFocus();
}
