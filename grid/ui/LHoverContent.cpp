/*
 * Shows and draws the hover tip. ShowTip measures the text in the tip's font, sizes the popup to
 * it with a two-pixel margin all round and places it at the screen point. OnPaint fills the
 * background colour and draws the text at that margin.
 */
#include "grid/ui/LHoverContent.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "grid/ui/LWxGridCanvas.h"
#include "platform/Utf.h"

LHoverContent::LHoverContent(wxWindow* parent)
    : wxPopupWindow(parent, wxBORDER_NONE), m_font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Hide();
    Bind(wxEVT_PAINT, &LHoverContent::OnPaint, this);
}

void LHoverContent::SetTipFont(const wxFont& font) {
    if (font.IsOk())
        m_font = font;
}

void LHoverContent::ShowTip(const std::u16string& text, const wxPoint* screenPoint) {
    m_point = screenPoint ? *screenPoint : wxGetMousePosition();
    m_text = text;
    wxClientDC dc(this);
    dc.SetFont(m_font);
    const wxSize extent = dc.GetTextExtent(wxString::FromUTF8(qv::U8(text)));
    // The text's extent plus 4 gives two pixels on each side, matching the 2 at which OnPaint
    // draws: a 60 by 13 text makes a 64 by 17 popup.
    SetSize(m_point.x, m_point.y, extent.x + 4, extent.y + 4);
    // A popup shows without taking the activation from its owner.
    if (!IsShown())
        Show();
    // Refresh repaints even when the popup was already shown, so a new text replaces the old one.
    Refresh();
}

void LHoverContent::HideTip() {
    if (IsShown())
        Hide();
}

void LHoverContent::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GridColour(kBackground)));
    dc.Clear();
    dc.SetFont(m_font);
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(wxString::FromUTF8(qv::U8(m_text)), 2, 2);
}
