/*
 * Exercises the line-number gutter core with no window: grouped number labels, typed digits that
 * become one jump after a pause measured by an injected clock, click and Shift-key selection, the
 * rows to draw, the mapping between lines and scroll bar positions for counts beyond the bar's
 * range, and the search percentage. The Recorder below stands in for the owner and keeps every
 * jump and scroll the core asks for. Each test drives the core directly and then checks what it
 * requested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/core/LLargeFileViewerCore.h"
#include "explorer/core/LLineSelectorCore.h"

namespace {

// Keeps jumps and scroll requests in the order the core makes them, and counts line clicks.
struct Recorder final : LLineSelectorEvents {
    std::vector<std::uint64_t> jumps;
    struct Scroll {
        int kind;
        bool forward;
        std::uint64_t line;
    };
    std::vector<Scroll> scrolls;
    int clicks = 0;
    void OnJumpToLine(std::uint64_t line) override { jumps.push_back(line); }
    void OnScroll(int kind, bool forward, std::uint64_t line) override {
        scrolls.push_back({kind, forward, line});
    }
    int GetLineHeight(std::uint64_t) override { return 10; }
    void OnLineClicked(int, int) override { ++clicks; }
};

TEST(LineSelectorCore, LabelsGroupDigitsInThrees) {
    const struct {
        std::uint64_t number;
        const char16_t* label;
    } cases[] = {{0, u"0"},
                 {999, u"999"},
                 {1000, u"1.000"},
                 {12000, u"12.000"},
                 {1000005, u"1.000.005"},
                 {1234567, u"1.234.567"},
                 {18446744073709551615u, u"18.446.744.073.709.551.615"}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupedLineNumber(c.number), c.label) << c.number;
    EXPECT_EQ(LineCountLabel(12000), u"Lines: 12.000");
    EXPECT_EQ(LineEndingLabel(kLineEndingCRLF), u"Line ending: CRLF");
    EXPECT_EQ(LineEndingLabel(kLineEndingNone), u"Line ending: None");
}

TEST(LineSelectorCore, TypedDigitsJumpOnceTheTypingPauses) {
    std::int64_t now = 1000;
    Recorder events;
    LLineSelectorCore gutter;
    gutter.SetEvents(&events);
    gutter.SetClock([&now] { return now; });
    // 4, 2, then a pause: one jump to 42.
    gutter.OnKey(LLineSelectorCore::Key::Digit, false, 4);
    now += 300;
    gutter.OnKey(LLineSelectorCore::Key::Digit, false, 2);
    // The pause counts from the last digit at 1300, so this tick comes exactly 750 ms later and
    // must not jump; one millisecond more does.
    now += 750;
    gutter.OnTimer();
    EXPECT_TRUE(events.jumps.empty()) << "750 ms is not yet a pause";
    now += 1;
    gutter.OnTimer();
    EXPECT_EQ(events.jumps, std::vector<std::uint64_t>{42});
    // The jump clears the collected number, so a further tick with no new digits asks for nothing.
    gutter.OnTimer();
    EXPECT_EQ(events.jumps.size(), 1u);
    // A digit every half second keeps collecting, across timer ticks.
    for (int digit : {1, 2, 0, 0}) {
        gutter.OnKey(LLineSelectorCore::Key::Digit, false, digit);
        now += 500;
        gutter.OnTimer();
    }
    now += 800;
    gutter.OnTimer();
    EXPECT_EQ(events.jumps, (std::vector<std::uint64_t>{42, 1200}));
    // More digits than 64 bits hold: the largest line, which the owner clamps to the last.
    for (int i = 0; i < 25; ++i)
        gutter.OnKey(LLineSelectorCore::Key::Digit, false, 9);
    now += 800;
    gutter.OnTimer();
    // The collected value saturates at UINT64_MAX instead of wrapping round.
    EXPECT_EQ(events.jumps.back(), UINT64_MAX);
}

TEST(LineSelectorCore, ClicksAndShiftKeysSelectLines) {
    Recorder events;
    LLineSelectorCore gutter;
    gutter.SetEvents(&events);
    gutter.SetLineCount(100);
    gutter.SetTopLine(11);
    // Shift+Down and Shift+click without a selection: the first line stays 0.
    EXPECT_FALSE(gutter.OnKey(LLineSelectorCore::Key::Down, true));
    EXPECT_TRUE(gutter.OnClick(2 + 5 * 10 + 3, true));
    EXPECT_EQ(gutter.GetSelectionFirst(), 0u);
    EXPECT_EQ(gutter.GetSelectionLast(), 16u);
    EXPECT_TRUE(gutter.IsSelected(1));
    gutter.OnClick(2 + 3 * 10, false);
    EXPECT_EQ(gutter.GetSelectionFirst(), 14u);
    EXPECT_EQ(gutter.GetSelectionLast(), 14u);
    EXPECT_FALSE(gutter.OnKey(LLineSelectorCore::Key::Up, true)) << "one-line selection";
    gutter.OnClick(2 + 0, true);
    EXPECT_EQ(gutter.GetSelectionFirst(), 11u) << "above moves the first line";
    gutter.OnClick(2 + 8 * 10, true);
    EXPECT_EQ(gutter.GetSelectionLast(), 19u) << "below moves the last line";
    // With a multi-line selection Shift+Up shrinks it from the bottom, 19 to 18, and returns true.
    EXPECT_TRUE(gutter.OnKey(LLineSelectorCore::Key::Up, true));
    EXPECT_EQ(gutter.GetSelectionLast(), 18u);
    // Plain keys scroll.
    events.scrolls.clear();
    gutter.OnKey(LLineSelectorCore::Key::Up, false);
    // Shift does not turn PageDown into a selection: it still scrolls a page forward.
    gutter.OnKey(LLineSelectorCore::Key::PageDown, true);
    ASSERT_EQ(events.scrolls.size(), 2u);
    EXPECT_EQ(events.scrolls[0].kind, kScrollLine);
    EXPECT_FALSE(events.scrolls[0].forward);
    EXPECT_EQ(events.scrolls[1].kind, kScrollPage);
    EXPECT_TRUE(events.scrolls[1].forward);
    // A click below the last line does nothing.
    gutter.SetTopLine(95);
    EXPECT_FALSE(gutter.OnClick(2 + 10 * 10, false));
}

TEST(LineSelectorCore, RowsStopAtTheLastLineAndTheThumbReportsAbsoluteLines) {
    Recorder events;
    LLineSelectorCore gutter;
    gutter.SetEvents(&events);
    gutter.SetLineCount(5);
    // Only five lines exist, so 500 pixels give five rows, numbered from 1, with tops 2, 12, 22
    // and so on.
    const auto rows = gutter.RowsToDraw(500);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().line, 5u);
    EXPECT_EQ(rows[1].top, 12);
    gutter.SetLineCount(100000);
    // Tops 2, 12 and 22 lie inside 25 pixels, so three rows are drawn even though the third is cut
    // off.
    EXPECT_EQ(gutter.RowsToDraw(25).size(), 3u) << "the row whose top lies inside is drawn";
    gutter.ReportScroll(LLineSelectorCore::ScrollCode::ThumbTrack, 4999);
    gutter.ReportScroll(LLineSelectorCore::ScrollCode::End, 0);
    ASSERT_EQ(events.scrolls.size(), 1u);
    EXPECT_EQ(events.scrolls[0].kind, kScrollToLine);
    EXPECT_EQ(events.scrolls[0].line, 5000u);
}

TEST(LineSelectorCore, ScrollPositionsScaleBeyondTheScrollBarsRange) {
    using Scale = LGutterScrollScale;
    // Below the bar's range a position is simply the line minus one.
    EXPECT_EQ(Scale::PositionOfLine(1000, 5000), 999);
    EXPECT_EQ(Scale::LineAtPosition(999, 5000), 1000u);
    // Counts above 32 bits, up to half the 64-bit range, all cap the range at kMaxScrollRange
    // while the first and last lines still map to its two ends.
    for (const std::uint64_t count : {std::uint64_t{3} << 31, std::uint64_t{1} << 40, UINT64_MAX / 2}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(Scale::Range(count), static_cast<int>(Scale::kMaxScrollRange));
        EXPECT_EQ(Scale::PositionOfLine(1, count), 0);
        EXPECT_EQ(Scale::PositionOfLine(count, count), static_cast<int>(Scale::kMaxScrollRange - 1));
        EXPECT_EQ(Scale::LineAtPosition(0, count), 1u);
        EXPECT_EQ(Scale::LineAtPosition(static_cast<int>(Scale::kMaxScrollRange - 1), count), count);
        // A position gives back the line it was made of, for lines that own a position.
        const int p = Scale::PositionOfLine(count / 3, count);
        EXPECT_EQ(Scale::PositionOfLine(Scale::LineAtPosition(p, count), count), p);
        EXPECT_LE(Scale::PositionOfLine(count / 3, count), Scale::PositionOfLine(count / 3 + 1, count));
    }
}

// A zero count reports 100, a line past the count is held at 100, 6 of 7 gives 85 because the
// fraction is truncated, and equal huge values still give 100.
TEST(LineSelectorCore, SearchProgressStaysWithin0To100) {
    const struct {
        std::uint64_t line, count;
        int percent;
    } cases[] = {{0, 0, 100},
                 {0, 7, 0},
                 {6, 7, 85},
                 {7, 7, 100},
                 {5000, 7, 100},
                 {1, 99, 1},
                 {UINT64_MAX / 2, UINT64_MAX / 2, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(LLargeFileViewerCore::SearchPercent(c.line, c.count), c.percent)
            << c.line << "/" << c.count;
}

} // namespace
