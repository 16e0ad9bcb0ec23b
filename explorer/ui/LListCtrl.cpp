#include "explorer/ui/LListCtrl.h"

namespace {

// The flags a mouse message carries with it.
enum : int { kLeftButton = 0x1, kRightButton = 0x2, kShift = 0x4, kControl = 0x8, kMiddleButton = 0x10 };

} // namespace

int MouseFlags(const wxMouseEvent& event) {
    int flags = 0;
    if (event.LeftIsDown())
        flags |= kLeftButton;
    if (event.RightIsDown())
        flags |= kRightButton;
    if (event.MiddleIsDown())
        flags |= kMiddleButton;
    if (event.ShiftDown())
        flags |= kShift;
    if (event.ControlDown())
        flags |= kControl;
    return flags;
}

LListCtrl::LListCtrl(wxWindow* parent, wxWindowID id, long style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style) {
    // The rows are a child window of the control (the generic list GTK uses): its mouse events
    // never reach the control itself.
    wxWindow* rows = GetRowsWindow();
    rows->Bind(wxEVT_RIGHT_DOWN, &LListCtrl::OnRightDown, this);
    rows->Bind(wxEVT_RIGHT_UP, &LListCtrl::OnRightUp, this);
    rows->Bind(wxEVT_LEFT_DOWN, &LListCtrl::OnLeftDown, this);
    rows->Bind(wxEVT_LEFT_DCLICK, &LListCtrl::OnLeftDoubleClick, this);
}

LListCtrl::~LListCtrl() = default;

wxWindow* LListCtrl::GetRowsWindow() const {
    // The generic list scrolls its rows window.
    return GetTargetWindow();
}

void LListCtrl::OnRightDown(wxMouseEvent& event) {
    if (m_callbacks)
        m_callbacks->OnRButtonDown(MouseFlags(event), event.GetPosition());
    else
        event.Skip();
}

void LListCtrl::OnRightUp(wxMouseEvent& event) {
    if (m_callbacks)
        m_callbacks->OnRButtonUp(MouseFlags(event), event.GetPosition());
    else
        event.Skip();
}

void LListCtrl::OnLeftDown(wxMouseEvent& event) {
    // The list selects the row as always; the owner hears which one was clicked.
    event.Skip();
    if (m_callbacks) {
        int hitFlags = 0;
        const long item = HitTest(event.GetPosition(), hitFlags);
        m_callbacks->OnItemClick((hitFlags & wxLIST_HITTEST_ONITEM) ? item : -1);
    }
}

void LListCtrl::OnLeftDoubleClick(wxMouseEvent& event) {
    if (m_callbacks)
        m_callbacks->OnDoubleClick(MouseFlags(event), event.GetPosition());
    else
        event.Skip();
}
