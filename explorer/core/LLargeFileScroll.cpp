#include "explorer/core/LLargeFileScroll.h"

#include <algorithm>

#include "explorer/core/LLineSelectorCore.h"

LLargeFileScrollDecision DecideLargeFileScroll(const LLargeFileScrollState& s, int kind, bool forward,
                                               std::uint64_t target) {
    using Action = LLargeFileScrollAction;
    const std::uint64_t current = s.first + s.top;
    const std::uint64_t screen = std::max<std::uint64_t>(s.screen, 1);
    // The step, as a direction and a distance, so that files of any length fit.
    std::uint64_t distance = 0;
    switch (kind) {
    case kScrollLine:
        distance = 1;
        break;
    case kScrollPage:
        distance = screen;
        break;
    case kScrollToLine:
    case kScrollTopOrBottom: {
        const std::uint64_t wanted = target == 0 ? 0 : target - 1;
        forward = wanted >= current;
        distance = forward ? wanted - current : current - wanted;
        break;
    }
    default:
        break;
    }
    // Forward: the last screen ends at the file's last line. Back: not before the first line.
    if (distance > 0 && forward) {
        if (s.total < current + screen)
            distance = 0;
        else
            distance = std::min(distance, s.total - current - screen);
    } else if (distance > 0) {
        distance = std::min(distance, current);
    }
    const std::uint64_t h = forward ? current + distance : current - distance;

    LLargeFileScrollDecision decision;
    decision.newTop = h;
    if (kind == kScrollTopOrBottom && h > current && h < current + screen)
        return decision; // on screen already

    const std::uint64_t bufferEnd = s.first + s.windowSize; // the buffer's last line
    const bool fileGoesOnAfter = bufferEnd + 1 < s.total;
    bool move = false;
    if (distance > 0 && s.editMode) {
        // Only the buffer can be reached while it is being edited.
        move = h < s.first || (h + screen > s.first + s.bufferLines && s.first + s.bufferLines < s.total);
    } else if (distance > 0) {
        // Early, while the new screen is still two screens away from the buffer's edge.
        if (forward)
            move = h > bufferEnd || (fileGoesOnAfter && s.windowSize < h - s.first + 2 * screen);
        else
            move = h < s.first || (s.first > 0 && h - s.first < 2 * screen);
    } else if (s.editMode) {
        // The component reached an edge of the buffer, beyond which the file goes on.
        const bool atBufferTop = s.top == 0 && s.first > 0;
        const bool pastBufferEnd = s.top + screen > s.bufferLines && s.first + s.bufferLines < s.total;
        move = atBufferTop || pastBufferEnd;
    } else {
        const bool nearStart = s.top < 2 * screen;
        const bool nearEnd = s.windowSize < s.top + 2 * screen;
        move = (s.first > 0 && nearStart && s.top < s.topAtLastLoad) ||
               (fileGoesOnAfter && nearEnd && s.top > s.topAtLastLoad);
    }
    if (move) {
        if (s.editMode) {
            decision.action = Action::Refused;
            decision.newTop = current;
            return decision;
        }
        decision.action = Action::MoveBuffer;
        decision.newFirst = h > s.windowSize / 2 ? h - s.windowSize / 2 : 0;
        return decision;
    }
    decision.action = distance > 0 ? Action::ScrollBuffer : Action::None;
    return decision;
}
