/*
 * Creates the type list hidden. Each key press goes first to the grid's filter, then to its
 * type-list handler, and reaches the choice only when both decline it.
 */
#include "grid/ui/LGridComboBox.h"

#include "grid/ui/LGridView.h"

bool LGridComboBox::Create(wxWindow* parent) {
    if (!wxChoice::Create(parent, kId, wxDefaultPosition, wxDefaultSize))
        return false;
    Hide();
    Bind(wxEVT_KEY_DOWN, &LGridComboBox::OnKeyDown, this);
    return true;
}

void LGridComboBox::OnKeyDown(wxKeyEvent& event) {
    const LGridKey key = GridKeyOf(event);
    if (m_owner->FilterKey(key, 1) || m_owner->OnTypeListKeyDown(key))
        return;
    event.Skip();
}
