/*
 * Shows a shaped balloon popup holding text and an optional icon. ShowTip stores the text and
 * anchor point and arms a one-shot show timer. When it fires, OnShowTimer measures the text, takes
 * the layout from ComputeInfoTipGeometry, then sizes, shapes and shows the window. It then starts
 * a repeating hide timer that hides the tip once the mouse leaves the anchor. BalloonRegion and
 * OnPaint both read the layout in m_geometry.
 */
#include "explorer/ui/CXInfoTip.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {
// Two ids let both timers bind wxEVT_TIMER on this one handler.
enum { kShowTimerId = 100, kHideTimerId = 101 };
constexpr int kCornerX = 12;
constexpr int kCornerY = 10;
} // namespace

CXInfoTip::CXInfoTip(wxWindow* parent)
    : wxPopupWindow(parent, wxBORDER_NONE | wxFRAME_SHAPED), m_showTimer(this, kShowTimerId),
      m_hideTimer(this, kHideTimerId), m_mouse([] { return wxGetMousePosition(); }) {
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    // Needed by the wxAutoBufferedPaintDC in OnPaint, which clears and draws every pixel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_TIMER, &CXInfoTip::OnShowTimer, this, kShowTimerId);
    Bind(wxEVT_TIMER, &CXInfoTip::OnHideTimer, this, kHideTimerId);
    Bind(wxEVT_PAINT, &CXInfoTip::OnPaint, this);
}

CXInfoTip::~CXInfoTip() {
    m_showTimer.Stop();
    m_hideTimer.Stop();
}

void CXInfoTip::ShowTip(const wxString& text, const wxPoint* point) {
    // The anchor is fixed here; the hide check compares the mouse against it later.
    m_point = point ? *point : m_mouse();
    m_text = text;
    // A running hide check would call HideTip, which stops the show timer about to be armed.
    m_hideTimer.Stop();
    m_showTimer.StartOnce(kShowDelayMs);
}

void CXInfoTip::HideTip() {
    m_showTimer.Stop();
    m_hideTimer.Stop();
    Hide();
}

void CXInfoTip::OnShowTimer(wxTimerEvent&) {
    // Empty text shows nothing and starts no hide check.
    if (m_text.empty())
        return;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const wxSize text = dc.GetMultiLineTextExtent(m_text);
    const int iconWidth = m_icon.IsOk() ? m_icon.GetWidth() : 0;
    const int iconHeight = m_icon.IsOk() ? m_icon.GetHeight() : 0;
    m_geometry = ComputeInfoTipGeometry(text.x, text.y, iconWidth, iconHeight, {m_point.x, m_point.y});
    SetSize(m_geometry.windowPosition.x, m_geometry.windowPosition.y, m_geometry.windowWidth,
            m_geometry.windowHeight);
    SetShape(BalloonRegion());
    Show();
    Raise();
    Refresh();
    // Repeating, unlike the show timer: the check runs every kHideCheckMs until the tip hides.
    m_hideTimer.Start(kHideCheckMs);
}

void CXInfoTip::OnHideTimer(wxTimerEvent&) {
    // Exact comparison: a one-pixel move hides the tip.
    if (m_mouse() != m_point)
        HideTip();
}

wxRegion CXInfoTip::BalloonRegion() const {
    // Drawn into a mask: the rounded body and the pointer.
    const int w = m_geometry.windowWidth, h = m_geometry.windowHeight;
    // A one-bit mask, at least 1x1 so that a zero-sized geometry still gives a bitmap.
    wxBitmap mask(std::max(w, 1), std::max(h, 1), 1);
    {
        wxMemoryDC dc(mask);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRoundedRectangle(0, 0, m_geometry.bodyWidth, m_geometry.bodyHeight, kCornerY / 2.0);
        wxPoint triangle[3];
        for (int i = 0; i < 3; ++i)
            triangle[i] = {m_geometry.pointer[i].x, m_geometry.pointer[i].y};
        dc.DrawPolygon(3, triangle);
    }
    // Black pixels are left out of the region, so only the white body and pointer remain.
    return wxRegion(mask, *wxBLACK);
}

void CXInfoTip::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour frame = wxSystemSettings::GetColour(wxSYS_COLOUR_SCROLLBAR);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    dc.SetBackground(wxBrush(window));
    dc.Clear();
    wxPoint triangle[3];
    for (int i = 0; i < 3; ++i)
        triangle[i] = {m_geometry.pointer[i].x, m_geometry.pointer[i].y};
    // The outline: a wide frame, then a thin line in the text colour.
    for (const auto& [colour, width] : {std::pair{frame, 3}, std::pair{text, 1}}) {
        dc.SetPen(wxPen(colour, width));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRoundedRectangle(0, 0, m_geometry.bodyWidth, m_geometry.bodyHeight, kCornerX / 2.0);
        dc.DrawLine(triangle[0], triangle[1]);
        dc.DrawLine(triangle[1], triangle[2]);
    }
    // The pointer's base joins the body.
    dc.SetPen(wxPen(window, 3));
    // The two sides drawn above leave the pointer's base open; this covers the body's outline
    // there, one pixel past each end.
    dc.DrawLine(triangle[0].x - 1, triangle[0].y, triangle[2].x + 1, triangle[2].y);
    if (m_icon.IsOk())
        dc.DrawBitmap(m_icon, 12, 10, true);
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(m_text, m_geometry.textOrigin.x, m_geometry.textOrigin.y);
}
