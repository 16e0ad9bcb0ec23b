// The balloon tip the File Explorer shows for a hovered file (check messages, signature state):
// it appears after a delay with its pointer on the mouse position and goes as soon as the mouse
// moves. A popup that never takes the focus.
#pragma once

#include <wx/bitmap.h>
#include <wx/popupwin.h>
#include <wx/timer.h>

#include "explorer/core/InfoTipGeometry.h"

class CXInfoTip : public wxPopupWindow {
public:
    static constexpr int kShowDelayMs = 500;
    static constexpr int kHideCheckMs = 500;

    explicit CXInfoTip(wxWindow* parent);
    ~CXInfoTip() override;

    // Shows text (lines separated by '\n') after the delay at point (screen coordinates), or at
    // the mouse position without one; a second call within the delay replaces the first.
    void ShowTip(const wxString& text, const wxPoint* point = nullptr);
    void SetIcon(const wxBitmap& icon) { m_icon = icon; }
    void HideTip();

    const wxString& GetText() const { return m_text; }
    const LInfoTipGeometry& GetGeometry() const { return m_geometry; }
    // The hide check's mouse position; tests replace it.
    void SetMousePositionSource(std::function<wxPoint()> source) { m_mouse = std::move(source); }

private:
    void OnShowTimer(wxTimerEvent& event);
    void OnHideTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    wxRegion BalloonRegion() const;

    wxTimer m_showTimer;
    wxTimer m_hideTimer;
    wxString m_text;
    wxPoint m_point;
    wxBitmap m_icon;
    LInfoTipGeometry m_geometry;
    std::function<wxPoint()> m_mouse;
};
