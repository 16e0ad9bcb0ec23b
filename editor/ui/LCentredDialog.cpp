#include "editor/ui/LCentredDialog.h"

bool LCentredDialog::Show(bool show) {
    if (!m_bound) {
        Bind(wxEVT_MOVE, &LCentredDialog::OnMove, this);
        Bind(wxEVT_ACTIVATE, &LCentredDialog::OnActivate, this);
        m_bound = true;
    }
    // Placed before it is mapped, so that it appears there (ShowModal shows through here too).
    if (show && !IsShown()) {
        CentreOnParent();
        m_placedAt = GetPosition();
        m_placing = true;
    } else if (!show) {
        m_placing = false;
    }
    return wxDialog::Show(show);
}

void LCentredDialog::OnMove(wxMoveEvent& event) {
    event.Skip();
    if (!m_placing)
        return;
    m_placing = false;
    // A window manager may map a dialog shown again where it was the last time, whatever was
    // asked before the mapping; a move of the mapped window it takes.
    if (GetPosition() != m_placedAt)
        Move(m_placedAt);
}

void LCentredDialog::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive())
        m_placing = false;
}
