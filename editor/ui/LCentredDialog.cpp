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
        m_corrections = 0;
    } else if (!show) {
        m_placing = false;
    }
}

void LDialogCentring::OnMove(wxMoveEvent& event) {
    event.Skip();
    if (!m_placing)
        return;
    // Placed once it is seen where it was asked to stand.
    if (m_dialog.GetPosition() == m_placedAt) {
        m_placing = false;
        return;
    }
    // A window manager may map a dialog shown again where it was the last time, or at the
    // screen's corner, whatever was asked before the mapping, and may do so after it has
    // activated it; a move of the mapped window it takes. A few times at most: a manager that
    // insists keeps its place.
    if (++m_corrections > kMaxCorrections) {
        m_placing = false;
        return;
    }
    m_dialog.Move(m_placedAt);
}

void LDialogCentring::OnActivate(wxActivateEvent& event) {
    // Activation may come before the manager's last placing move: the placing goes on until the
    // dialog stands where it was asked.
    event.Skip();
}

bool LCentredDialog::Show(bool show) {
    m_centring.BeforeShow(show);
    return wxDialog::Show(show);
}
