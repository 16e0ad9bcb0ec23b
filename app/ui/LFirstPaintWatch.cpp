/*
 * A global event filter marks a paint of the watched window, or of any window under it, and at the
 * next idle event queues Fire; a one-shot timer calls Fire if no paint comes. Fire runs the
 * callback at most once and removes both the filter and the timer.
 */
#include "app/ui/LFirstPaintWatch.h"

#include <wx/toplevel.h>
#include <wx/window.h>

LFirstPaintWatch::LFirstPaintWatch(wxWindow* window, std::function<void()> onPainted,
                                   std::chrono::milliseconds timeout)
    : m_window(window), m_onPainted(std::move(onPainted)), m_timeout(this) {
    wxEvtHandler::AddFilter(this);
    m_watching = true;
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Fire(); });
    m_timeout.StartOnce(static_cast<int>(timeout.count()));
}

LFirstPaintWatch::~LFirstPaintWatch() {
    Unwatch();
}

void LFirstPaintWatch::Unwatch() {
    m_timeout.Stop();
    if (m_watching) {
        m_watching = false;
        wxEvtHandler::RemoveFilter(this);
    }
}

int LFirstPaintWatch::FilterEvent(wxEvent& event) {
    // Once Fire is queued or has run, every event passes through untouched.
    if (m_queued)
        return Event_Skip;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_PAINT) {
        auto* painted = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (painted && (painted == m_window || wxGetTopLevelParent(painted) == m_window))
            m_painted = true;
    } else if (type == wxEVT_IDLE && m_painted) {
        // The filter list is being walked: the call and the removal come after this event.
        m_queued = true;
        CallAfter(&LFirstPaintWatch::Fire);
    }
    return Event_Skip;
}

void LFirstPaintWatch::Fire() {
    if (m_fired)
        return;
    m_fired = true;
    // Setting m_queued here too makes a timer-driven Fire silence the filter as well.
    m_queued = true;
    Unwatch();
    if (m_onPainted)
        m_onPainted();
}
