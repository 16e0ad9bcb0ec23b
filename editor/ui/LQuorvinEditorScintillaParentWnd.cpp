/*
 * Hosts a text view's wxStyledTextCtrl and turns its notifications into calls on the view and its
 * owner: edits, save points, focus, dwell, autocompletion and context menus. Each caret or content
 * update refreshes the status text, matches JSON brackets and may extend an XML selection. When
 * the view takes keys together, printable keys are queued in m_typedKeys and put in by one
 * ReplaceSelection. That happens after pending events, or sooner when another key, a click or
 * focus loss arrives.
 */
#include "editor/ui/LQuorvinEditorScintillaParentWnd.h"

#include <wx/stc/stc.h>

#include "editor/core/SelectionExtension.h"
#include "editor/ui/LQuorvinTextView.h"
#include "editor/ui/LTextViewOwner.h"

LQuorvinEditorScintillaParentWnd::LQuorvinEditorScintillaParentWnd(wxWindow* parent, const wxRect& rect,
                                                                   LQuorvinTextView* view)
    : wxWindow(parent, LQuorvinTextView::kHostId, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      m_view(view) {
    Bind(wxEVT_SIZE, &LQuorvinEditorScintillaParentWnd::OnSize, this);
    // Asked to close (Close()): the document closes, asking about unsaved changes.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_view->GetOwner()->OnCloseRequested(); });
    // The caret scans run a slice per idle cycle while the text is on screen.
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        // Nothing runs before Attach or while the text is hidden, so a hidden document's scan
        // waits until it is shown.
        if (!m_component || !IsShownOnScreen())
            return;
        m_view->OnIdleUpdate();
        if (m_view->WantsMoreIdle())
            event.RequestMore();
    });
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
    component->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        FlushTypedKeys();
        event.Skip();
        m_view->CancelCallTip();
    });
    component->Bind(wxEVT_CHAR, &LQuorvinEditorScintillaParentWnd::OnChar, this);
    component->Bind(wxEVT_CONTEXT_MENU, &LQuorvinEditorScintillaParentWnd::OnContextMenu, this);
    // Whether the last key or click came with Ctrl and Shift held: the caret update it causes is
    // told when the component paints, after the keys may have gone up.
    component->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        m_ctrlShiftDown = event.ControlDown() && event.ShiftDown();
        // A key that types no character of its own acts on the text with the keys before it.
        const wxChar typed = event.GetUnicodeKey();
        // Flushing here puts queued text in before keys such as arrows or Backspace act: with "ab"
        // queued, Left arrow inserts "ab" first and then moves the caret. A Shift-held character
        // such as 'A' keeps the queue.
        if (typed == WXK_NONE || typed < ' ' || typed == WXK_DELETE ||
            (event.GetModifiers() & ~wxMOD_SHIFT) != 0)
            FlushTypedKeys();
        event.Skip();
    });
    const auto click = [this](wxMouseEvent& event) {
        // Before the click moves the caret, so queued keys land where they were typed.
        FlushTypedKeys();
        m_ctrlShiftDown = event.ControlDown() && event.ShiftDown();
        event.Skip();
    };
    component->Bind(wxEVT_LEFT_DOWN, click);
    component->Bind(wxEVT_MIDDLE_DOWN, click);
    component->Bind(wxEVT_RIGHT_DOWN, click);
    component->Bind(wxEVT_STC_DWELLSTART,
                    [this](wxStyledTextEvent& event) { m_view->OnDwellStart(event.GetPosition()); });
    component->Bind(wxEVT_STC_DWELLEND, [this](wxStyledTextEvent&) { m_view->OnDwellEnd(); });
    component->Bind(wxEVT_STC_AUTOCOMP_SELECTION, [this](wxStyledTextEvent& event) {
        m_view->OnAutoCompletionSelected(event.GetPosition());
    });
}

void LQuorvinEditorScintillaParentWnd::OnChar(wxKeyEvent& event) {
    const wxChar c = event.GetUnicodeKey();
    const bool plain =
        c != WXK_NONE && c >= ' ' && c != WXK_DELETE && (event.GetModifiers() & ~wxMOD_SHIFT) == 0;
    // Other keys, or a view that inserts keys singly, reach the component only after the queue is
    // emptied, which keeps the text in typing order.
    if (!plain || !m_view->TakesTypedKeysTogether()) {
        FlushTypedKeys();
        event.Skip();
        return;
    }
    // Read on with the queue first: what follows goes in with this one.
    if (m_typedKeys.empty())
        CallAfter(&LQuorvinEditorScintillaParentWnd::FlushTypedKeys);
    // The event is not skipped, so the component never inserts the character itself; 'x', 'y' and
    // 'z' arriving before the queued call runs become one insertion of "xyz".
    m_typedKeys += c;
}

void LQuorvinEditorScintillaParentWnd::FlushTypedKeys() {
    if (m_typedKeys.empty() || !m_component)
        return;
    wxString keys;
    // Swapping empties the queue first, so a flush reached again during the replacement has
    // nothing to insert.
    keys.swap(m_typedKeys);
    // As typing does: over the selection, the caret after them and in view.
    m_component->ReplaceSelection(keys);
    // Recorded so the content update that follows matches brackets against the last character put
    // in.
    m_lastTypedCharacter = static_cast<int>(keys.Last());
}

void LQuorvinEditorScintillaParentWnd::OnSize(wxSizeEvent& event) {
    if (m_component)
        m_component->SetSize(GetClientSize());
    event.Skip();
}

void LQuorvinEditorScintillaParentWnd::OnCharAdded(wxStyledTextEvent& event) {
    m_lastTypedCharacter = event.GetKey();
    m_view->OnCharAdded(m_lastTypedCharacter);
}

void LQuorvinEditorScintillaParentWnd::OnUpdateUI(wxStyledTextEvent& event) {
    const int updated = event.GetUpdated();
    if (!(updated & (wxSTC_UPDATE_CONTENT | wxSTC_UPDATE_SELECTION)))
        return;
    std::u16string status;
    m_view->GetStatusText(status);
    m_view->GetOwner()->ShowPositionStatus(status);
    // After a completion, the first update places an empty selection three positions past the
    // caret. The flag is cleared so this happens once, and that update matches no brackets.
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
    if (updated & wxSTC_UPDATE_SELECTION)
        ExtendSelection(m_ctrlShiftDown);
}

void LQuorvinEditorScintillaParentWnd::ExtendSelection(bool ctrlShift) {
    // Selecting from the caret may itself report a selection change: such calls return at once.
    if (m_extendingSelection)
        return;
    m_extendingSelection = true;
    const int start = m_component->GetSelectionStart();
    const int position = m_component->GetCurrentPos();
    // Needs XML, a caret moved right of where it stood after the previous selection change, and a
    // start tag's name beginning at the caret.
    if (ctrlShift && m_view->GetOwner()->GetContentFormat() == LContentFormat::XML && position > 0 &&
        start >= 0 && position > m_previousCaret &&
        IsAtStartTagName(m_view->GetEditorOperations(), position)) {
        const int line = m_component->LineFromPosition(position);
        const int lineEnd = m_component->GetLineEndPosition(m_component->GetLastChild(line, -1));
        if (start < lineEnd) {
            m_component->SetEmptySelection(start);
            m_view->SelectRangeAndScroll(start, lineEnd);
        }
    }
    // Recorded on every call, extended or not.
    m_previousCaret = m_component->GetCurrentPos();
    m_extendingSelection = false;
}

void LQuorvinEditorScintillaParentWnd::MatchBraces(int c) {
    // Cleared on every call, so moving the caret off a bracket leaves nothing marked.
    m_component->BraceHighlight(-1, -1);
    m_braceFirst = m_braceSecond = -1;
    int position = m_component->GetCurrentPos();
    // A typed character sits before the caret: typing '{' that leaves the caret at 10 checks
    // position 9.
    if (c != 0)
        --position;
    if (position < 0 || m_view->GetOwner()->GetContentFormat() != LContentFormat::JSON)
        return;
    // Only square and curly brackets are matched; parentheses are not.
    const int character = c != 0 ? c : m_component->GetCharAt(position);
    if (character != '[' && character != ']' && character != '{' && character != '}')
        return;
    const int match = m_component->BraceMatch(position);
    // No partner: the bracket is marked bad and the second mark stays -1.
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
    const int type = event.GetModificationType();
    if (!(type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)))
        return;
    m_view->OnTextModified(event.GetPosition(), event.GetLength(), (type & wxSTC_MOD_INSERTTEXT) != 0,
                           event.GetLinesAdded());
    m_view->GetOwner()->OnTextChanged();
}

void LQuorvinEditorScintillaParentWnd::OnContextMenu(wxContextMenuEvent& event) {
    m_view->CancelCallTip();
    wxPoint point = event.GetPosition();
    // From the keyboard: at the caret.
    if (point == wxDefaultPosition)
        point = m_component->PointFromPosition(m_component->GetCurrentPos());
    else
        point = m_component->ScreenToClient(point);
    m_view->GetOwner()->ShowContextMenu(m_component, point);
}
