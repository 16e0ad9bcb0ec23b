/*
 * Makes a bitmap button that falls back to a transparent 16×16 icon when the bitmap is not usable,
 * sets its tooltip when one is given, and on losing the focus stops being its top-level window's
 * default item if it was.
 */
#include "explorer/ui/CButtonWithTT.h"

#include <algorithm>

#include <wx/image.h>
#include <wx/toplevel.h>

namespace {
// A tool whose icon cannot be read gets a button without one.
wxBitmap EmptyIcon() {
    // All alpha set to 0, so the button keeps an icon's size but shows nothing.
    wxImage image(16, 16);
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), 16 * 16, 0);
    return wxBitmap(image);
}
} // namespace

CButtonWithTT::CButtonWithTT(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxString& toolTip,
                             const wxPoint& position, const wxSize& size, long style)
    : wxBitmapButton(parent, id, bitmap.IsOk() ? bitmap : EmptyIcon(), position, size, style) {
    if (!toolTip.empty())
        SetToolTip(toolTip);
    Bind(wxEVT_KILL_FOCUS, &CButtonWithTT::OnKillFocus, this);
}

void CButtonWithTT::OnKillFocus(wxFocusEvent& event) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(this)))
        if (top->GetDefaultItem() == this)
            top->SetDefaultItem(nullptr);
    // Skipped so the normal focus handling still runs.
    event.Skip();
}
