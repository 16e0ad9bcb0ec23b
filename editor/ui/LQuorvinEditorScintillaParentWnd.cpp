#include "editor/ui/LQuorvinEditorScintillaParentWnd.h"

#include <wx/stc/stc.h>

#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"

LQuorvinEditorScintillaParentWnd::LQuorvinEditorScintillaParentWnd(wxWindow* parent, const wxRect& rect,
                                                                   LQuorvinTextView* view)
    : wxWindow(parent, LQuorvinTextView::kHostId, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      m_view(view) {
    Bind(wxEVT_SIZE, &LQuorvinEditorScintillaParentWnd::OnSize, this);
    // Asked to close (Close()): the document closes, asking about unsaved changes.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_view->GetOwner()->OnCloseRequested(); });
}

void LQuorvinEditorScintillaParentWnd::Attach(wxStyledTextCtrl* component) {
    m_component = component;
    component->Bind(wxEVT_STC_CHARADDED, &LQuorvinEditorScintillaParentWnd::OnCharAdded, this);
    component->Bind(wxEVT_STC_UPDATEUI, &LQuorvinEditorScintillaParentWnd::OnUpdateUI, this);
    component->Bind(wxEVT_STC_MODIFIED, &LQuorvinEditorScintillaParentWnd::OnModified, this);
    component->Bind(wxEVT_STC_SAVEPOINTREACHED,
                    [this](wxStyledTextEvent&) { m_view->GetOwner()->OnSavePointReached(); });
    component->Bind(wxEVT_STC_SAVEPOINTLEFT,
                    [this](wxStyledTextEvent&) { m_view->GetOwner()->OnSavePointLeft(); });
    component->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // The component's own focus handling runs too.
        event.Skip();
        m_view->GetOwner()->OnViewFocused();
    });
    component->Bind(wxEVT_CONTEXT_MENU, &LQuorvinEditorScintillaParentWnd::OnContextMenu, this);
}

void LQuorvinEditorScintillaParentWnd::OnSize(wxSizeEvent& event) {
    if (m_component)
        m_component->SetSize(GetClientSize());
    event.Skip();
}

void LQuorvinEditorScintillaParentWnd::OnCharAdded(wxStyledTextEvent& event) {
    m_lastTypedCharacter = event.GetKey();
    // Enter: the new line takes the previous line's indentation. With CR-LF line ends both
    // characters are reported; the LF ends the line break.
    const bool lineBreak = m_lastTypedCharacter == '\n' ||
                           (m_lastTypedCharacter == '\r' && m_component->GetEOLMode() == wxSTC_EOL_CR);
    if (lineBreak)
        m_view->AutoIndentNewLine();
}

void LQuorvinEditorScintillaParentWnd::OnUpdateUI(wxStyledTextEvent& event) {
    const int updated = event.GetUpdated();
    if (!(updated & (wxSTC_UPDATE_CONTENT | wxSTC_UPDATE_SELECTION)))
        return;
    std::u16string status;
    m_view->GetStatusText(status);
    m_view->GetOwner()->ShowPositionStatus(status);
    if (m_view->m_skipAfterCompletion) {
        const int position = m_component->GetCurrentPos() + 3;
        m_component->SendMsg(2160, static_cast<wxUIntPtr>(position), position); // SCI_SETSEL
        m_view->m_skipAfterCompletion = false;
    } else if (updated & wxSTC_UPDATE_CONTENT) {
        MatchBraces(m_lastTypedCharacter);
        m_lastTypedCharacter = 0;
    } else {
        MatchBraces(0);
    }
}

void LQuorvinEditorScintillaParentWnd::MatchBraces(int c) {
    m_component->BraceHighlight(-1, -1);
    m_braceFirst = m_braceSecond = -1;
    int position = m_component->GetCurrentPos();
    if (c != 0)
        --position;
    if (position < 0 || m_view->GetOwner()->GetContentFormat() != LContentFormat::JSON)
        return;
    const int character = c != 0 ? c : m_component->GetCharAt(position);
    if (character != '[' && character != ']' && character != '{' && character != '}')
        return;
    const int match = m_component->BraceMatch(position);
    if (match < 0) {
        m_component->BraceBadLight(position);
        m_braceFirst = position;
    } else {
        m_component->BraceHighlight(position, match);
        m_braceFirst = position;
        m_braceSecond = match;
    }
}

void LQuorvinEditorScintillaParentWnd::OnModified(wxStyledTextEvent& event) {
    if (event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))
        m_view->GetOwner()->OnTextChanged();
}

void LQuorvinEditorScintillaParentWnd::OnContextMenu(wxContextMenuEvent& event) {
    wxPoint point = event.GetPosition();
    // From the keyboard: at the caret.
    if (point == wxDefaultPosition)
        point = m_component->PointFromPosition(m_component->GetCurrentPos());
    else
        point = m_component->ScreenToClient(point);
    m_view->GetOwner()->ShowContextMenu(m_component, point);
}
