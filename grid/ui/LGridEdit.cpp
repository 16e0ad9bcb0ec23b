#include "grid/ui/LGridEdit.h"

#include "grid/ui/LGridView.h"

LGridEdit::LGridEdit(LGridView* owner) : m_owner(owner) {}

bool LGridEdit::Create(wxWindow* parent) {
    if (!wxTextCtrl::Create(parent, kId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_NO_VSCROLL | wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER |
                                wxBORDER_NONE))
        return false;
    Hide();
    Bind(wxEVT_KEY_DOWN, &LGridEdit::OnKeyDown, this);
    Bind(wxEVT_TEXT, &LGridEdit::OnText, this);
    Bind(wxEVT_MOUSEWHEEL, &LGridEdit::OnMouseWheel, this);
    return true;
}

void LGridEdit::OnKeyDown(wxKeyEvent& event) {
    const LGridKey key = GridKeyOf(event);
    if (m_owner->FilterKey(key, 1))
        return;
    if (m_owner->OnEditKeyDown(key, event.ControlDown()))
        return;
    if (key == LGridKey::Enter && event.ControlDown()) {
        // A line break in the text (the text control would not insert one for Ctrl+Enter).
        WriteText("\n");
        return;
    }
    event.Skip();
}

void LGridEdit::OnText(wxCommandEvent& event) {
    // The control sets no length limit of its own when it has several lines: what goes beyond
    // is cut from the text just typed or pasted, once the control has finished inserting it.
    if (GetLastPosition() > LGridViewCore::kEditMaxLength) {
        CallAfter([this] {
            const long length = GetLastPosition();
            const long excess = length - LGridViewCore::kEditMaxLength;
            if (excess <= 0)
                return;
            const long caret = GetInsertionPoint();
            const long from = caret >= excess ? caret - excess : length - excess;
            Remove(from, from + excess); // reports the change again
            SetInsertionPoint(from);
        });
        return;
    }
    m_owner->OnEditTextChanged();
    event.Skip();
}

void LGridEdit::OnMouseWheel(wxMouseEvent& event) {
    m_owner->ScrollByWheel(event);
}
