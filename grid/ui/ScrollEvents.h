/*
 * Adapts a wx window to its LWndScroller: scroll-bar events become the scroller's line, page and
 * thumb codes, and the client size is measured as if no scroll bars were shown.
 */
#pragma once

#include <wx/event.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "grid/core/LWndScroller.h"

// Hands a window's scroll-bar event to its scroller; other scroll events are left alone.
inline void ForwardScrollEvent(LWndScroller& scroller, const wxScrollWinEvent& event) {
    const wxEventType type = event.GetEventType();
    // Other scroll events, such as top and bottom, keep -1 and reach no scroller.
    int code = -1;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        code = kScrollLineUp;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        code = kScrollLineDown;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        code = kScrollPageUp;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        code = kScrollPageDown;
    else if (type == wxEVT_SCROLLWIN_THUMBRELEASE)
        code = kScrollThumbPosition;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        code = kScrollThumbTrack;
    if (code < 0)
        return;
    if (event.GetOrientation() == wxHORIZONTAL)
        scroller.OnHScroll(code, event.GetPosition());
    else
        scroller.OnVScroll(code, event.GetPosition());
}

// The client size a window would have without its scroll bars.
inline void FullClientSizeOf(wxWindow& window, int& width, int& height) {
    window.GetClientSize(&width, &height);
    const wxSize whole = window.GetSize();
    const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &window);
    const int barHeight = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, &window);
    // A bar's size is added back only when the window exceeds the client area by that much.
    // Example: window 300, client 283, bar 17 gives 300.
    if (bar > 0 && whole.x >= width + bar)
        width += bar;
    if (barHeight > 0 && whole.y >= height + barHeight)
        height += barHeight;
}
