// The scroll state of a window that draws a virtual area larger than its client area: scroll
// bar requests and wheel turns become a new position, clamped to the content less the page, the
// bars follow, and the drawn content moves by the change. The window itself is reached through
// LScrollWindowInterface (a wx adapter in the window; a fake in the tests).
#pragma once

// What the scroller needs of its window. Bars: 0 horizontal, 1 vertical.
class LScrollWindowInterface {
public:
    virtual ~LScrollWindowInterface() = default;
    // The client size as if no scroll bars were shown.
    virtual void GetFullClientSize(int& width, int& height) = 0;
    virtual int GetScrollBarPos(int bar) = 0;
    // Range 0 hides the bar; otherwise positions run from 0 to range - page.
    virtual void SetScrollBar(int bar, int position, int page, int range) = 0;
    // Moves the drawn content by dx, dy pixels (the uncovered strips are drawn again).
    virtual void ScrollContent(int dx, int dy) = 0;
    // Lines per wheel notch (the system's setting); -1 scrolls by pages.
    virtual int GetWheelScrollLines() = 0;
};

// Scroll request codes.
enum LScrollCode {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
};

class LWndScroller {
public:
    static constexpr int kHorizontalLine = 60; // units of a horizontal line request

    void Attach(LScrollWindowInterface* window) { m_window = window; }
    void Detach() { m_window = nullptr; }
    void SetLineStep(int units) { m_lineStep = units; }
    void SetUnitSize(int pixels) { m_unitSize = pixels > 0 ? pixels : 1; }
    // The virtual size in units; re-applies the bars when a window is attached.
    void SetDisplaySize(int cx, int cy);
    // A new position on both axes, then the bars and the content follow (clamped).
    void SetScrollPos(int x, int y);
    void OnSize() { UpdateScrollInfo(); }
    // A scroll bar request (codes above 5 are ignored); trackPosition for codes 4 and 5.
    void OnHScroll(int code, int trackPosition) { OnScroll(0, code, trackPosition); }
    void OnVScroll(int code, int trackPosition) { OnScroll(1, code, trackPosition); }
    // A wheel turn of delta (120 a notch); true when it scrolled.
    bool OnMouseWheel(int delta);
    // Recomputes the pages, clamps the positions, sets the bars and moves the content.
    void UpdateScrollInfo();

    int GetPosX() const { return m_pos[0]; }
    int GetPosY() const { return m_pos[1]; }
    int GetPageY() const { return m_page[1]; }
    int GetDisplayX() const { return m_display[0]; }
    int GetDisplayY() const { return m_display[1]; }

private:
    void OnScroll(int bar, int code, int trackPosition);
    // One axis of UpdateScrollInfo; delta: how far the content has to move.
    void UpdateScrollBar(int bar, int clientExtent, int& delta);

    LScrollWindowInterface* m_window = nullptr;
    int m_page[2] = {0, 0};
    int m_display[2] = {0, 0};
    int m_pos[2] = {0, 0};
    int m_unitSize = 1;
    int m_lineStep = 1;
};
