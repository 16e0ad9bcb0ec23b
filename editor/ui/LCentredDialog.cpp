#include "editor/ui/LCentredDialog.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/display.h>

namespace {

// The parent's place as the X server has it. wx keeps a top-level window's place from the window
// manager's notices, which come after a maximise or a move took effect: centring on that copy
// put a dialog over where the window stood before.
bool ParentScreenRect(wxWindow* parent, wxRect& rect) {
    GtkWidget* widget = parent ? parent->GetHandle() : nullptr;
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    if (gdk == nullptr || !gdk_window_is_viewable(gdk))
        return false;
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    rect = wxRect(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
    return rect.width > 0 && rect.height > 0;
}

void CentreOverParent(wxDialog& dialog) {
    wxRect parent;
    wxWindow* owner = dialog.GetParent() ? wxGetTopLevelParent(dialog.GetParent()) : nullptr;
    if (!ParentScreenRect(owner, parent)) {
        dialog.CentreOnParent();
        return;
    }
    const wxSize size = dialog.GetSize();
    wxPoint at(parent.x + (parent.width - size.x) / 2, parent.y + (parent.height - size.y) / 2);
    // Within the screen the parent's middle is on, as CentreOnParent keeps it.
    const int index =
        wxDisplay::GetFromPoint(wxPoint(parent.x + parent.width / 2, parent.y + parent.height / 2));
    if (index != wxNOT_FOUND) {
        const wxRect area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
        at.x = std::max(area.x, std::min(at.x, area.GetRight() + 1 - size.x));
        at.y = std::max(area.y, std::min(at.y, area.GetBottom() + 1 - size.y));
    }
    dialog.Move(at);
}

} // namespace

void LDialogCentring::BeforeShow(bool show) {
    if (!m_bound) {
        m_dialog.Bind(wxEVT_MOVE, &LDialogCentring::OnMove, this);
        m_dialog.Bind(wxEVT_ACTIVATE, &LDialogCentring::OnActivate, this);
        m_bound = true;
    }
    // Placed before it is mapped, so that it appears there (ShowModal shows through Show too).
    if (show && !m_dialog.IsShown()) {
        CentreOverParent(m_dialog);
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
