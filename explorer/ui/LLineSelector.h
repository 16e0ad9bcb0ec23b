// The line-number gutter beside the large-file text: absolute line numbers of the lines in view,
// a selection of lines by mouse and keys, line numbers typed to jump, and a vertical scroll bar
// over the whole file. What it decides is LLineSelectorCore's; the scroll bar's state is an
// LWndScroller in units of one line (positions scaled for files of more lines than a bar holds).
// A tip an owner sets on the gutter (wxWindow::SetToolTip) follows the mouse without help: GTK
// watches the pointer over every widget itself, so no mouse move needs passing on; the viewer
// sets none.
#pragma once

#include <cstdint>

#include <wx/timer.h>
#include <wx/window.h>

#include "explorer/core/LLineSelectorCore.h"
#include "grid/core/LWndScroller.h"

class LLineSelector : public wxWindow, private LScrollWindowInterface {
public:
    static constexpr int kTimerMs = 250;

    LLineSelector(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
    ~LLineSelector() override;

    LLineSelectorCore& GetCore() { return m_core; }
    void SetEvents(LLineSelectorEvents* events) { m_core.SetEvents(events); }
    // The file's line count: the bar's range follows.
    void SetLineCount(std::uint64_t count);
    // The line of the first row (1-based); with synchronise the bar moves to it as well.
    void SetTopLine(std::uint64_t line, bool synchronise = true);
    std::uint64_t GetTopLine() const { return m_core.GetTopLine(); }
    // The bar's position to the top line.
    void SyncScrollPos();

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnScrollWin(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);

    // LScrollWindowInterface
    void GetFullClientSize(int& width, int& height) override;
    int GetScrollBarPos(int bar) override;
    void SetScrollBar(int bar, int position, int page, int range) override;
    void ScrollContent(int dx, int dy) override;
    int GetWheelScrollLines() override;

    LLineSelectorCore m_core;
    LWndScroller m_scroller;
    wxTimer m_timer;
};
