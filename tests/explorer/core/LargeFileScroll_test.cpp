/*
 * Table-driven test of DecideLargeFileScroll, a pure function. It takes a scroll state (the first
 * loaded line, the top line, the screen and window sizes, the total line count, the buffer's line
 * count, the top at the last load and edit mode) together with a scroll kind, a direction and a
 * target. It returns an action and an absolute new top line, plus a new first line when the buffer
 * must move.
 */
#include <gtest/gtest.h>

#include "explorer/core/LLargeFileScroll.h"
#include "explorer/core/LLineSelectorCore.h"

namespace {

using Action = LLargeFileScrollAction;

// The target is a 1-based line number, used by the jump kinds; newFirst is compared only when the
// action is MoveBuffer.
struct ScrollCase {
    const char* name;
    LLargeFileScrollState state;
    int kind;
    bool forward;
    std::uint64_t target;
    Action action;
    std::uint64_t newTop;
    std::uint64_t newFirst; // MoveBuffer only
};

// Every state has a 40-line screen and a 5000-line window, and the buffer holds the window plus
// one line, cut at the file's end. For example, State(95000, ...) over 100000 lines gets 5000
// buffer lines, and State(0, ...) over 100 lines gets 100.
LLargeFileScrollState State(std::uint64_t first, std::uint64_t top, std::uint64_t total, bool edit = false,
                            std::uint64_t topAtLastLoad = 0) {
    LLargeFileScrollState s;
    s.first = first;
    s.top = top;
    s.screen = 40;
    s.windowSize = 5000;
    s.total = total;
    s.bufferLines = std::min<std::uint64_t>(5001, total - first);
    s.topAtLastLoad = topAtLastLoad;
    s.editMode = edit;
    return s;
}

TEST(LargeFileScroll, DecisionsAtTheEndsTheBufferEdgesAndInEditMode) {
    // Worked example for "jump to the end of 12,000 lines": the new top is 12000 - 40 = 11960, the
    // last full screen, and the new buffer starts 2500 lines above it, at 9460. "Page down cut to
    // the last screen" shows the same cut: 50 + 40 = 90 becomes 100 - 40 = 60.
    const ScrollCase cases[] = {
        {"line down inside the buffer", State(0, 100, 100000), kScrollLine, true, 0, Action::ScrollBuffer,
         101, 0},
        {"line up at the very top", State(0, 0, 100000), kScrollLine, false, 0, Action::None, 0, 0},
        {"page up past the start stops at line 0", State(0, 10, 100000), kScrollPage, false, 0,
         Action::ScrollBuffer, 0, 0},
        {"page down on the last screen", State(0, 60, 100), kScrollPage, true, 0, Action::None, 60, 0},
        {"page down cut to the last screen", State(0, 50, 100), kScrollPage, true, 0, Action::ScrollBuffer,
         60, 0},
        {"jump to the end of 12,000 lines", State(0, 0, 12000), kScrollTopOrBottom, true, 12000,
         Action::MoveBuffer, 11960, 9460},
        {"jump back to line 1", State(9460, 2500, 12000), kScrollTopOrBottom, true, 1, Action::MoveBuffer, 0,
         0},
        {"jump to a line on screen does nothing", State(0, 100, 100000), kScrollTopOrBottom, true, 120,
         Action::None, 119, 0},
        {"thumb inside the buffer", State(0, 0, 100000), kScrollToLine, true, 1000, Action::ScrollBuffer, 999,
         0},
        {"near the buffer's end moves it early", State(0, 4950, 100000), kScrollLine, true, 0,
         Action::MoveBuffer, 4951, 2451},
        {"near the buffer's start moves it back", State(10000, 50, 100000), kScrollLine, false, 0,
         Action::MoveBuffer, 10049, 7549},
        {"buffer holding the file's end scrolls", State(95000, 4900, 100000), kScrollLine, true, 0,
         Action::ScrollBuffer, 99901, 0},
        {"edit mode: page down past the buffer is refused", State(0, 4980, 100000, true), kScrollPage, true,
         0, Action::Refused, 4980, 0},
        {"edit mode: jump outside the buffer is refused", State(0, 0, 100000, true), kScrollTopOrBottom, true,
         50000, Action::Refused, 0, 0},
        {"edit mode: scrolling near the edge stays in the buffer", State(0, 4900, 100000, true), kScrollLine,
         true, 0, Action::ScrollBuffer, 4901, 0},
        {"self scroll towards the end moves the buffer", State(0, 4950, 100000, false, 4000),
         kScrollTopOrBottom, true, 4951, Action::MoveBuffer, 4950, 2450},
        {"self scroll at the buffer's top in edit mode is refused", State(5000, 0, 100000, true),
         kScrollTopOrBottom, true, 5001, Action::Refused, 5000, 0},
        {"lines beyond 2^32", State(std::uint64_t{1} << 33, 0, (std::uint64_t{1} << 34)), kScrollTopOrBottom,
         true, (std::uint64_t{1} << 34), Action::MoveBuffer, (std::uint64_t{1} << 34) - 40,
         (std::uint64_t{1} << 34) - 40 - 2500},
    };
    // In "near the buffer's end", the top at 4950 leads to a MoveBuffer with a top of 4951 and a
    // first line of 4951 - 2500 = 2451. In edit mode, the top at 4900 instead just scrolls. "Lines
    // beyond 2^32" checks that the same arithmetic holds in 64 bits.
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LLargeFileScrollDecision d = DecideLargeFileScroll(c.state, c.kind, c.forward, c.target);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.newTop, c.newTop);
        if (c.action == Action::MoveBuffer) {
            EXPECT_EQ(d.newFirst, c.newFirst);
        }
    }
}

} // namespace
