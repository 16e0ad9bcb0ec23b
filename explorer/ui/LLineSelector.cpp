/*
 * Wraps LLineSelectorCore in a window. Clicks, keys, scroll-bar events, wheel turns and timer
 * ticks all go to the core, and SyncScrollPos then sets the bar from the core's top line through
 * LGutterScrollScale. The core's top line leads and the bar follows. The bar's state is kept by an
 * LWndScroller, which drives this window through the LScrollWindowInterface overrides at the end.
 * The timer runs for the window's whole life but acts only while typed digits are pending.
 */
#include "explorer/ui/LLineSelector.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "grid/ui/ScrollEvents.h"
#include "platform/Utf.h"

namespace {

wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::U8(std::u16string(text)));
}

const wxColour kBackground(240, 240, 240);
const wxColour kSelected(200, 200, 250);

} // namespace

LLineSelector::LLineSelector(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_THEME | wxVSCROLL | wxWANTS_CHARS, "LLineSelector"),
      m_timer(this) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans Mono")));
    m_scroller.Attach(this);
    m_scroller.SetUnitSize(LLineSelectorCore::kDefaultLineHeight);
    Bind(wxEVT_PAINT, &LLineSelector::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &LLineSelector::OnLeftUp, this);
    // The digits and the moving keys are taken as key downs; every other key (and a digit with
    // Ctrl or Alt) goes on to the window's keys and the menus' accelerators.
    Bind(wxEVT_KEY_DOWN, &LLineSelector::OnKeyDown, this);
    Bind(wxEVT_MOUSEWHEEL, &LLineSelector::OnMouseWheel, this);
    Bind(wxEVT_SIZE, &LLineSelector::OnSize, this);
    Bind(wxEVT_TIMER, &LLineSelector::OnTimer, this);
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &LLineSelector::OnScrollWin, this);
    SetTopLine(1, true);
    m_timer.Start(kTimerMs);
}

LLineSelector::~LLineSelector() {
    m_timer.Stop();
    m_scroller.Detach();
}

void LLineSelector::SetLineCount(std::uint64_t count) {
    m_core.SetLineCount(count);
    // The unit size is read back from the core after the count changes.
    m_scroller.SetUnitSize(m_core.GetLineHeight());
    // The range comes from LGutterScrollScale, not from the raw count.
    m_scroller.SetDisplaySize(0, LGutterScrollScale::Range(count));
    SyncScrollPos();
    Refresh();
}

void LLineSelector::SetTopLine(std::uint64_t line, bool synchronise) {
    m_core.SetTopLine(line);
    if (synchronise)
        SyncScrollPos();
    Refresh();
}

void LLineSelector::SyncScrollPos() {
    m_scroller.SetScrollPos(0,
                            LGutterScrollScale::PositionOfLine(m_core.GetTopLine(), m_core.GetLineCount()));
}

void LLineSelector::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kBackground));
    dc.Clear();
    dc.SetFont(GetFont());
    const wxSize client = GetClientSize();
    for (const LLineSelectorCore::Row& row : m_core.RowsToDraw(client.y)) {
        // One pixel in from each side, and at least 1 wide on a window narrower than 3 pixels.
        const wxRect rect(1, row.top, std::max(client.x - 2, 1), row.bottom - row.top);
        if (row.selected) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(kSelected));
            dc.DrawRectangle(rect);
            dc.SetTextForeground(*wxWHITE);
        } else {
            dc.SetTextForeground(*wxBLACK);
        }
        dc.DrawLabel(Wx(row.label), rect.Deflate(3, 0), wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    }
}

void LLineSelector::OnLeftUp(wxMouseEvent& event) {
    // Taking the focus makes the keys that follow come here.
    SetFocus();
    m_core.OnClick(event.GetY(), event.ShiftDown());
    Refresh();
}

void LLineSelector::OnKeyDown(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const bool shift = event.ShiftDown();
    // Ctrl, Alt and the like pass the key on; Shift does not count here, so Shift with a digit or
    // moving key reaches the core.
    if (event.HasModifiers()) {
        event.Skip();
        return;
    }
    if (code >= '0' && code <= '9') {
        // The digit's value: '7' gives 7. Digits only collect in the core; the timer applies them
        // later.
        m_core.OnKey(LLineSelectorCore::Key::Digit, shift, code - '0');
        return;
    }
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9) {
        m_core.OnKey(LLineSelectorCore::Key::Digit, shift, code - WXK_NUMPAD0);
        return;
    }
    LLineSelectorCore::Key key;
    switch (code) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        key = LLineSelectorCore::Key::Up;
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        key = LLineSelectorCore::Key::Down;
        break;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        key = LLineSelectorCore::Key::PageUp;
        break;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        key = LLineSelectorCore::Key::PageDown;
        break;
    default:
        event.Skip();
        return;
    }
    // Redrawn only when the core reports a change; the bar is synced either way.
    if (m_core.OnKey(key, shift))
        Refresh();
    SyncScrollPos();
}

void LLineSelector::OnTimer(wxTimerEvent&) {
    if (!m_core.HasPendingDigits())
        return;
    // The pending digits are applied, then the bar is set from whatever top line results.
    m_core.OnTimer();
    SyncScrollPos();
}

void LLineSelector::OnScrollWin(wxScrollWinEvent& event) {
    if (event.GetOrientation() != wxVERTICAL)
        return;
    const wxEventType type = event.GetEventType();
    // The scroller updates its own position first; GetPosY below reads the result.
    ForwardScrollEvent(m_scroller, event);
    using Code = LLineSelectorCore::ScrollCode;
    // THUMBRELEASE, matched by none of the tests below, stays ThumbPosition.
    Code code = Code::ThumbPosition;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        code = Code::LineUp;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        code = Code::LineDown;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        code = Code::PageUp;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        code = Code::PageDown;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        code = Code::ThumbTrack;
    else if (type == wxEVT_SCROLLWIN_TOP)
        code = Code::Top;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        code = Code::Bottom;
    int position = m_scroller.GetPosY();
    // Top and Bottom report the ends of the scaled range: with a range of 1000, Bottom reports
    // 999.
    if (code == Code::Top)
        position = 0;
    else if (code == Code::Bottom)
        position = LGutterScrollScale::Range(m_core.GetLineCount()) - 1;
    m_core.ReportScroll(code, position);
    // The bar is set back from the core's top line, whatever line the core settled on.
    SyncScrollPos();
}

void LLineSelector::OnMouseWheel(wxMouseEvent& event) {
    // The core hears of the wheel only when the scroller's position moved.
    if (m_scroller.OnMouseWheel(event.GetWheelRotation()))
        m_core.ReportScroll(LLineSelectorCore::ScrollCode::ThumbPosition, m_scroller.GetPosY());
    SyncScrollPos();
}

void LLineSelector::OnSize(wxSizeEvent& event) {
    m_scroller.OnSize();
    Refresh();
    // Skipped so that the default size handling still runs.
    event.Skip();
}

void LLineSelector::GetFullClientSize(int& width, int& height) {
    FullClientSizeOf(*this, width, height);
}

int LLineSelector::GetScrollBarPos(int bar) {
    // Bar 0 is the horizontal one, any other the vertical.
    return GetScrollPos(bar == 0 ? wxHORIZONTAL : wxVERTICAL);
}

void LLineSelector::SetScrollBar(int bar, int position, int page, int range) {
    if (bar == 0)
        return; // the gutter never scrolls sideways
    // The bar stays, so that the gutter keeps its width.
    wxWindow::SetScrollbar(wxVERTICAL, position, std::max(page, 1), std::max(range, 1));
}

// The offsets are unused: rows are painted from the core's top line, so a redraw is enough.
void LLineSelector::ScrollContent(int, int) {
    Refresh();
}

int LLineSelector::GetWheelScrollLines() {
    // A fixed three lines per wheel step.
    return 3;
}
