// Calls back once, at the first idle time after a window (or a window inside it) was first
// painted, so that work the first paint does not need (the Java VM's start with its compiler
// and collector threads) does not compete with it. A window that is never painted (hidden,
// fully covered) gets the call when the time-out has passed since the watch began.
#pragma once

#include <chrono>
#include <functional>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

class wxWindow;

class LFirstPaintWatch : public wxEvtHandler, public wxEventFilter {
public:
    LFirstPaintWatch(wxWindow* window, std::function<void()> onPainted,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~LFirstPaintWatch() override;
    LFirstPaintWatch(const LFirstPaintWatch&) = delete;
    LFirstPaintWatch& operator=(const LFirstPaintWatch&) = delete;

    int FilterEvent(wxEvent& event) override;
    bool HasFired() const { return m_fired; }

private:
    void Fire();
    void Unwatch();

    wxWindow* m_window;
    std::function<void()> m_onPainted;
    wxTimer m_timeout;
    bool m_watching = false;
    bool m_painted = false;
    bool m_queued = false;
    bool m_fired = false;
};
