// The scroll arithmetic: requests, the wheel, and resizing, against a window that records what
// the bars and the content were told.
#include <gtest/gtest.h>

#include "grid/core/LWndScroller.h"

namespace {

class FakeWindow : public LScrollWindowInterface {
public:
    void GetFullClientSize(int& width, int& height) override {
        width = m_width;
        height = m_height;
    }
    int GetScrollBarPos(int bar) override { return m_pos[bar]; }
    void SetScrollBar(int bar, int position, int page, int range) override {
        m_pos[bar] = position;
        m_page[bar] = page;
        m_range[bar] = range;
    }
    void ScrollContent(int dx, int dy) override {
        m_scrolledX += dx;
        m_scrolledY += dy;
    }
    int GetWheelScrollLines() override { return m_wheelLines; }

    int m_width = 200;
    int m_height = 100;
    int m_pos[2] = {0, 0};
    int m_page[2] = {0, 0};
    int m_range[2] = {0, 0};
    int m_scrolledX = 0;
    int m_scrolledY = 0;
    int m_wheelLines = 3;
};

class WndScroller : public testing::Test {
protected:
    void SetUp() override {
        m_scroller.Attach(&m_window);
        m_scroller.SetLineStep(18);
        m_scroller.SetDisplaySize(202, 1000);
    }
    FakeWindow m_window;
    LWndScroller m_scroller;
};

TEST_F(WndScroller, RequestsStayWithinContentLessPage) {
    EXPECT_EQ(m_scroller.GetPageY(), 100);
    EXPECT_EQ(m_window.m_range[1], 1000);
    struct Step {
        int code;
        int track;
        int position;  // after the request
        int scrolledY; // the content moved, in total
    } steps[] = {
        {kScrollLineDown, 0, 18, -18},
        {kScrollPageDown, 0, 118, -118},
        {kScrollThumbTrack, 895, 895, -895},
        {kScrollThumbPosition, 2000, 900, -900}, // the end
        {kScrollLineDown, 0, 900, -900},         // nothing further at the end
        {kScrollPageUp, 0, 800, -800},
        {kScrollLineUp, 0, 782, -782},
        {kScrollThumbTrack, -5, 0, 0},
        {kScrollLineUp, 0, 0, 0},
        {6, 0, 0, 0}, // top and bottom codes are not handled here
    };
    for (const Step& s : steps) {
        m_scroller.OnVScroll(s.code, s.track);
        EXPECT_EQ(m_scroller.GetPosY(), s.position) << s.code << " " << s.track;
        EXPECT_EQ(m_window.m_pos[1], s.position);
        EXPECT_EQ(m_window.m_scrolledY, s.scrolledY) << s.code << " " << s.track;
    }
    // Horizontal lines are 60 units, within the 2 extra pixels here.
    m_scroller.OnHScroll(kScrollLineDown, 0);
    EXPECT_EQ(m_scroller.GetPosX(), 2);
    EXPECT_EQ(m_window.m_scrolledX, -2);
}

TEST_F(WndScroller, SetScrollPosIsClampedLikeTheBar) {
    m_scroller.SetScrollPos(0, 5000);
    EXPECT_EQ(m_scroller.GetPosY(), 900);
    EXPECT_EQ(m_window.m_pos[1], 900);
    EXPECT_EQ(m_window.m_scrolledY, -900);
    m_scroller.SetScrollPos(0, -10);
    EXPECT_EQ(m_scroller.GetPosY(), 0);
    EXPECT_EQ(m_window.m_scrolledY, 0);
}

TEST_F(WndScroller, ResizingKeepsTheProportionAndAFittingAreaHasNoBar) {
    m_scroller.SetScrollPos(0, 400);
    m_window.m_height = 50; // half the page: half the position
    m_scroller.OnSize();
    EXPECT_EQ(m_scroller.GetPageY(), 50);
    EXPECT_EQ(m_scroller.GetPosY(), 200);
    EXPECT_EQ(m_window.m_scrolledY, -200);
    // Everything fits: no bar, back to the top, the content scrolled back.
    m_window.m_height = 1200;
    m_scroller.OnSize();
    EXPECT_EQ(m_scroller.GetPageY(), 0);
    EXPECT_EQ(m_scroller.GetPosY(), 0);
    EXPECT_EQ(m_window.m_range[1], 0);
    EXPECT_EQ(m_window.m_scrolledY, 0);
    m_scroller.OnVScroll(kScrollLineDown, 0);
    EXPECT_EQ(m_scroller.GetPosY(), 0) << "nothing to scroll";
    EXPECT_FALSE(m_scroller.OnMouseWheel(-120));
}

TEST_F(WndScroller, WheelTurnsBecomeLines) {
    struct Case {
        int lines; // the system setting
        int delta;
        int position;
    } cases[] = {
        {3, -120, 18},  {3, 120, 0},   {3, -30, 18},    // a touchpad's small turn: still a line
        {3, -960, 144}, {6, -120, 36}, {-1, -120, 100}, // whole pages
        {-1, 120, 0},
    };
    for (const Case& c : cases) {
        m_window.m_wheelLines = c.lines;
        m_scroller.SetScrollPos(0, c.delta > 0 && c.position == 0 ? 18 : 0);
        EXPECT_TRUE(m_scroller.OnMouseWheel(c.delta));
        EXPECT_EQ(m_scroller.GetPosY(), c.position) << c.lines << " " << c.delta;
    }
    m_scroller.Detach();
    EXPECT_FALSE(m_scroller.OnMouseWheel(-120));
}

} // namespace
