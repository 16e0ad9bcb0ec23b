/*
 * The panel builds its controls at fixed positions and lays them out again on every resize. The
 * expression is kept as UTF-8 in the styled text control and is converted to UTF-16 at the
 * accessors. Clicking Evaluate sends one command to the command target. Typing with "Evaluate on
 * typing" checked, Stop and result clicks call the events sink directly. Result rows are stored
 * apart from the list, so ShowResults can hide them and bring them back without the sink sending
 * them again.
 */
#include "editor/ui/LQuorvinXPathPane.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>

#include "editor/core/EditCommandIds.h"
#include "grid/ui/ClipboardQuestion.h"
#include "platform/Utf.h"

using namespace editcmd;

namespace {

// This is also the results list's top edge, less the 2-pixel gap (see OnSize).
constexpr int kEditorHeight = 45;
constexpr int kEvaluateWidth = 100;
constexpr int kStopWidth = 62;
// The buttons' column right of the expression: Evaluate and Stop side by side.
constexpr int kButtonsWidth = 4 + kEvaluateWidth + 2 + kStopWidth + 2;

} // namespace

LQuorvinXPathPane::LQuorvinXPathPane(wxWindow* parent, wxWindow* commandTarget)
    : wxPanel(parent, wxID_ANY), m_commandTarget(commandTarget) {
    SetBackgroundColour(*wxWHITE);
    m_editor =
        new wxStyledTextCtrl(this, kEditorId, wxPoint(0, 0), wxSize(200, kEditorHeight), wxBORDER_SUNKEN);
    m_editor->SetCodePage(wxSTC_CP_UTF8);
    m_editor->SetWrapMode(wxSTC_WRAP_NONE);
    m_editor->SetMarginWidth(0, 20);
    m_editor->SetMarginWidth(1, 0);
    m_editor->SetUseHorizontalScrollBar(false);
    // Only insertions and deletions raise wxEVT_STC_MODIFIED, which matches the filter in
    // OnEditorModified.
    m_editor->SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
    m_evaluate = new wxButton(this, cmd::kEvaluateXPath, wxString::FromUTF8("Evaluate \xe2\x96\xbe"),
                              wxPoint(204, 1), wxSize(kEvaluateWidth, 26));
    m_stop =
        new wxButton(this, kStopId, "Stop", wxPoint(204 + kEvaluateWidth + 2, 1), wxSize(kStopWidth, 26));
    m_evaluateOnTyping =
        new wxCheckBox(this, kEvaluateOnTypingId, "Evaluate on typing", wxPoint(204, 29), wxSize(160, 22));
    // The pane is the list's events object, so row clicks come back through OnResultRowClicked.
    m_results = new LQuorvinXQillaResultsWnd(this, kResultsId, this);
    m_results->SetSize(0, kEditorHeight + 2, 300, 100);

    m_evaluate->Bind(wxEVT_BUTTON, &LQuorvinXPathPane::OnEvaluateButton, this);
    m_evaluate->Bind(wxEVT_UPDATE_UI, &LQuorvinXPathPane::OnUpdateEvaluate, this);
    m_stop->Bind(wxEVT_BUTTON, &LQuorvinXPathPane::OnStopButton, this);
    // Stop is disabled when no running callback was set.
    m_stop->Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& event) { event.Enable(m_running && m_running()); });
    m_editor->Bind(wxEVT_STC_MODIFIED, &LQuorvinXPathPane::OnEditorModified, this);
    m_editor->Bind(wxEVT_KEY_DOWN, &LQuorvinXPathPane::OnEditorKey, this);
    Bind(wxEVT_SIZE, &LQuorvinXPathPane::OnSize, this);
}

LQuorvinXPathPane::~LQuorvinXPathPane() {
    // The sink is cleared so that a guarded handler reached during teardown skips it.
    m_events = nullptr;
}

std::u16string LQuorvinXPathPane::GetExpression() const {
    return qv::Utf8ToUtf16(m_editor->GetText().utf8_string());
}

void LQuorvinXPathPane::SetExpression(const std::u16string& expression) {
    m_editor->SetText(wxString::FromUTF8(qv::Utf16ToUtf8(expression)));
}

bool LQuorvinXPathPane::IsEvaluateOnTyping() const {
    return m_evaluateOnTyping->IsChecked();
}

void LQuorvinXPathPane::SetEvaluateOnTyping(bool on) {
    m_evaluateOnTyping->SetValue(on);
}

// The rows are kept even when shown is false. m_listed records whether they have reached the list
// yet, and ShowResults reads it later.
void LQuorvinXPathPane::SetResults(LXPathResults rows, bool shown) {
    m_rows = std::move(rows);
    m_shown = shown;
    m_listed = shown;
    m_results->SetResults(shown ? m_rows.m_rows : std::vector<LXPathResult>());
}

void LQuorvinXPathPane::ShowResults(bool shown) {
    // Repeating the current state returns early, so the list is not filled again.
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Rows listed before were told about (too many to list) then.
    m_results->SetResults(shown ? m_rows.m_rows : std::vector<LXPathResult>(), shown && !m_listed);
    // Hiding never clears m_listed. Example: SetResults(r, false) and then ShowResults(true)
    // passes true as the second argument, but a later hide and show passes false.
    m_listed = m_listed || shown;
}

void LQuorvinXPathPane::ClearResults() {
    // The default shown=true leaves both flags true with no rows.
    SetResults({});
}

bool LQuorvinXPathPane::HasEditorFocus() const {
    return wxWindow::FindFocus() == m_editor;
}

bool LQuorvinXPathPane::OnEditCommand(int commandId) {
    // Without the focus the call returns false, and the caller can route the command elsewhere.
    if (!HasEditorFocus())
        return false;
    switch (commandId) {
    case kCopy:
        m_editor->Copy();
        return true;
    case kCut:
        m_editor->Cut();
        return true;
    case kPaste:
        m_editor->Paste();
        return true;
    case kSelectAll:
        m_editor->SelectAll();
        return true;
    case kUndo:
        m_editor->Undo();
        return true;
    case kRedo:
        m_editor->Redo();
        return true;
    default:
        return false;
    }
}

// Unlike OnEditCommand, this does not check the focus. The caller decides whether the editor is
// the target.
bool LQuorvinXPathPane::IsEditCommandEnabled(int commandId) const {
    switch (commandId) {
    case kCopy:
        return m_editor->GetSelectionEnd() > m_editor->GetSelectionStart();
    case kCut:
        return m_editor->GetSelectionEnd() > m_editor->GetSelectionStart();
    case kPaste:
        return !m_editor->GetReadOnly() && qv::ui::ClipboardOffersText();
    case kSelectAll:
        return true;
    case kUndo:
        return m_editor->CanUndo();
    case kRedo:
        return m_editor->CanRedo();
    default:
        return false;
    }
}

void LQuorvinXPathPane::OnResultRowClicked(int row) {
    if (m_events)
        m_events->OnResultActivated(row);
}

void LQuorvinXPathPane::OnEvaluateButton(wxCommandEvent&) {
    // The button drops down its two choices; either one evaluates.
    wxMenu menu;
    menu.Append(cmd::kEvaluateXPath, "From document start");
    menu.Append(cmd::kEvaluateFromSelection, "From current selection");
    // The menu pops up just below the button. Dismissing it returns an id other than the two
    // items, and nothing is evaluated.
    const int chosen = m_evaluate->GetPopupMenuSelectionFromUser(menu, wxPoint(0, m_evaluate->GetSize().y));
    if (chosen != cmd::kEvaluateXPath && chosen != cmd::kEvaluateFromSelection)
        return;
    // The choice is remembered so that FromSelection, and through it the evaluations run while
    // typing, use the same origin.
    m_lastChoice = chosen;
    SendEvaluate();
}

void LQuorvinXPathPane::SendEvaluate() {
    // Both menu choices send the same id, kEvaluateXPath. Only m_lastChoice tells them apart.
    wxCommandEvent command(wxEVT_MENU, cmd::kEvaluateXPath);
    command.SetEventObject(this);
    (m_commandTarget ? m_commandTarget : this)->GetEventHandler()->ProcessEvent(command);
}

void LQuorvinXPathPane::OnEditorModified(wxStyledTextEvent& event) {
    // The event is skipped so the control's own handling still runs.
    event.Skip();
    if (!(event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    // Evaluation on typing goes to the sink and not through the command target.
    if (m_events && IsEvaluateOnTyping())
        m_events->Evaluate(GetExpression(), FromSelection());
}

void LQuorvinXPathPane::OnEditorKey(wxKeyEvent& event) {
    // Tab goes on to the Evaluate button rather than into the expression.
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers()) {
        // The event is not skipped, so the tab is never inserted into the expression.
        m_evaluate->SetFocus();
        return;
    }
    event.Skip();
}

void LQuorvinXPathPane::OnUpdateEvaluate(wxUpdateUIEvent& event) {
    // A set enabler replaces the default "expression not empty" rule.
    event.Enable(m_enabler ? m_enabler() : !GetExpression().empty());
}

void LQuorvinXPathPane::OnStopButton(wxCommandEvent&) {
    if (m_events)
        m_events->StopEvaluation();
}

void LQuorvinXPathPane::OnSize(wxSizeEvent& event) {
    event.Skip();
    const wxSize size = GetClientSize();
    // kButtonsWidth is 4+100+2+62+2 = 170. A 500-pixel client gives a 330-pixel editor, Evaluate
    // at x=334 and Stop at x=436. Any client narrower than 230 pixels keeps the editor at 60.
    const int editorWidth = std::max(60, size.GetWidth() - kButtonsWidth);
    m_editor->SetSize(0, 0, editorWidth, kEditorHeight);
    // Only x changes. The buttons and checkbox keep the y positions set in the constructor.
    m_evaluate->Move(editorWidth + 4, m_evaluate->GetPosition().y);
    m_stop->Move(editorWidth + 4 + kEvaluateWidth + 2, m_stop->GetPosition().y);
    m_evaluateOnTyping->Move(editorWidth + 4, m_evaluateOnTyping->GetPosition().y);
    // The results list spans the full width under the editor, and its height never drops below 10.
    m_results->SetSize(0, kEditorHeight + 2, size.GetWidth(),
                       std::max(10, size.GetHeight() - kEditorHeight - 2));
}
