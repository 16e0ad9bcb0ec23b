#pragma once

#include <wx/event.h>

#include "grid/core/LWndScroller.h"

// Hands a window's scroll-bar event to its scroller; other scroll events are left alone.
inline void ForwardScrollEvent(LWndScroller& scroller, const wxScrollWinEvent& event) {
    const wxEventType type = event.GetEventType();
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
