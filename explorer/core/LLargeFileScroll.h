// Where a scroll request takes the large-file view: the text component holds a window of the
// file's lines (the buffer), so a request either scrolls the component, or moves the buffer to a
// new window of lines around the new top, or - while the buffer is being edited, and so cannot
// move - is refused. Pure arithmetic on absolute 0-based line numbers; the window's scroll bars
// are the gutter's business (LGutterScrollScale).
#pragma once

#include <cstdint>

struct LLargeFileScrollState {
    std::uint64_t first = 0;         // the buffer's first line in the file
    std::uint64_t top = 0;           // the buffer's first visible line
    std::uint64_t screen = 1;        // lines on screen
    std::uint64_t windowSize = 5000; // the buffer holds lines first .. first + windowSize
    std::uint64_t total = 0;         // lines of the file
    std::uint64_t bufferLines = 0;   // lines the buffer holds now (edits change it)
    std::uint64_t topAtLastLoad = 0; // top when the buffer was last filled or scrolled by itself
    bool editMode = false;
};

enum class LLargeFileScrollAction {
    None,         // stay
    ScrollBuffer, // the component shows newTop
    MoveBuffer,   // load lines newFirst .. newFirst + windowSize, then show newTop
    Refused,      // the buffer would have to move, but it is being edited
};

struct LLargeFileScrollDecision {
    LLargeFileScrollAction action = LLargeFileScrollAction::None;
    std::uint64_t newTop = 0;   // absolute line shown first
    std::uint64_t newFirst = 0; // MoveBuffer: the buffer's new first line
};

// kind: kScrollLine, kScrollPage (by forward), kScrollToLine or kScrollTopOrBottom (to the
// 1-based target line; forward follows from it). With no step at all (the component scrolled by
// itself, reported as kScrollTopOrBottom to its own top) the buffer moves when the view came
// within two screens of an edge beyond which the file goes on and moved towards it since the
// last load.
LLargeFileScrollDecision DecideLargeFileScroll(const LLargeFileScrollState& state, int kind, bool forward,
                                               std::uint64_t target);
