/*
 * Keeps each axis's position, page and display size in units and pushes them to the window.
 * UpdateScrollInfo recomputes the pages from the full client size and moves the drawn content by
 * how far each position changed. OnScroll turns one request into a clamped step. OnMouseWheel
 * translates wheel turns into vertical line or page requests.
 */
#include "grid/core/LWndScroller.h"

#include <algorithm>
#include <cstdlib>

void LWndScroller::SetDisplaySize(int cx, int cy) {
    m_display[0] = std::max(0, cx);
    m_display[1] = std::max(0, cy);
    // Before a window is attached, only the size is stored.
    if (m_window != nullptr)
        UpdateScrollInfo();
}

void LWndScroller::SetScrollPos(int x, int y) {
    m_pos[0] = x;
    m_pos[1] = y;
    UpdateScrollInfo();
}

void LWndScroller::OnScroll(int bar, int code, int trackPosition) {
    if (m_window == nullptr || code < 0 || code > kScrollThumbTrack)
        return;
    const int line = bar == 0 ? kHorizontalLine : m_lineStep;
    int step = 0;
    switch (code) {
    case kScrollLineUp:
        step = -line;
        break;
    case kScrollLineDown:
        step = line;
        break;
    case kScrollPageUp:
        step = -m_page[bar];
        break;
    case kScrollPageDown:
        step = m_page[bar];
        break;
    default:
        // For the thumb codes, the step is the distance to the track position.
        step = trackPosition - m_pos[bar];
    }
    // Everything in view (no page) leaves nothing to scroll.
    const int last = m_page[bar] > 0 ? std::max(0, m_display[bar] - m_page[bar]) : 0;
    if (m_pos[bar] + step > last)
        step = last - m_pos[bar];
    if (m_pos[bar] + step < 0)
        step = -m_pos[bar];
    if (step == 0)
        return;
    m_pos[bar] += step;
    m_window->SetScrollBar(bar, m_pos[bar], m_page[bar], m_page[bar] > 0 ? m_display[bar] : 0);
    if (bar == 0)
        m_window->ScrollContent(-step * m_unitSize, 0);
    else
        m_window->ScrollContent(0, -step * m_unitSize);
}

bool LWndScroller::OnMouseWheel(int delta) {
    if (m_window == nullptr || m_page[1] == 0)
        return false;
    const int lines = m_window->GetWheelScrollLines();
    if (lines == -1) {
        OnVScroll(delta > 0 ? kScrollPageUp : kScrollPageDown, 0);
        return true;
    }
    // The division by 120 comes first. Delta 240 with 3 lines gives 2 line requests; delta 60
    // gives 0, raised to 1.
    const int count = std::max(1, (std::abs(delta) / 120 * lines) / 3);
    for (int i = 0; i < count; ++i)
        OnVScroll(delta > 0 ? kScrollLineUp : kScrollLineDown, 0);
    return true;
}

void LWndScroller::UpdateScrollBar(int bar, int clientExtent, int& delta) {
    const int visible = clientExtent / m_unitSize;
    const int barPosition = m_window->GetScrollBarPos(bar);
    int& page = m_page[bar];
    int& position = m_pos[bar];
    const int display = m_display[bar];
    if (visible < display) {
        // The same part stays in view when the page changes size.
        if (page != 0 && position != 0)
            position = static_cast<int>(static_cast<double>(position) * visible / page);
        page = visible;
        position = std::clamp(position, 0, std::max(0, display - page));
        // The content moves by the bar's old position less the new one.
        delta = barPosition - position;
        m_window->SetScrollBar(bar, position, page, display);
    } else {
        page = 0;
        position = 0;
        // The whole axis fits, so the content returns to its origin.
        delta = barPosition;
        m_window->SetScrollBar(bar, 0, 0, 0);
    }
}

void LWndScroller::UpdateScrollInfo() {
    if (m_window == nullptr)
        return;
    int width = 0;
    int height = 0;
    m_window->GetFullClientSize(width, height);
    int dx = 0;
    int dy = 0;
    UpdateScrollBar(0, width, dx);
    UpdateScrollBar(1, height, dy);
    if (dx != 0 || dy != 0)
        m_window->ScrollContent(dx * m_unitSize, dy * m_unitSize);
}
