#include "editor/ui/LCentredDialog.h"

void LDialogCentring::BeforeShow(bool show) {
    if (!m_bound) {
        m_dialog.Bind(wxEVT_MOVE, &LDialogCentring::OnMove, this);
        m_dialog.Bind(wxEVT_ACTIVATE, &LDialogCentring::OnActivate, this);
        m_bound = true;
    }
    // Placed before it is mapped, so that it appears there (ShowModal shows through Show too).
    if (show && !m_dialog.IsShown()) {
        m_dialog.CentreOnParent();
        m_placedAt = m_dialog.GetPosition();
        m_placing = true;
    } else if (!show) {
        m_placing = false;
    }
}

void LDialogCentring::OnMove(wxMoveEvent& event) {
    event.Skip();
    if (!m_placing)
        return;
    m_placing = false;
    // A window manager may map a dialog shown again where it was the last time, whatever was
    // asked before the mapping; a move of the mapped window it takes.
    if (m_dialog.GetPosition() != m_placedAt)
        m_dialog.Move(m_placedAt);
}

void LDialogCentring::OnActivate(wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive())
        m_placing = false;
}

bool LCentredDialog::Show(bool show) {
    m_centring.BeforeShow(show);
    return wxDialog::Show(show);
}
