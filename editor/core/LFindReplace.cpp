#include "editor/core/LFindReplace.h"

bool ShouldAddToFindHistory(std::u16string_view text) {
    return text.size() > 1;
}

namespace {

struct Range {
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool Empty() const { return start == end; }
};

Range Selection(LFindReplaceTarget& target) {
    return {target.GetSelectionStart(), target.GetSelectionEnd()};
}

// An empty match where the caret already stood empty would be found again and again: search on
// from one character further. False when there is nothing further.
bool MoveOnFromEmptyMatch(LFindReplaceTarget& target, const LFindSettings& settings, const Range& before) {
    Range found = Selection(target);
    if (!found.Empty() || !before.Empty() || found.start != before.start)
        return true;
    if (found.start >= target.GetTextLength())
        return false;
    target.SetCaret(found.start + 1);
    if (!target.Find(settings, true))
        return false;
    found = Selection(target);
    return !(found.Empty() && found.start <= before.start);
}

} // namespace

LFindOutcome RunFindReplace(LFindReplaceTarget& target, const LFindSettings& settings,
                            const LFindRequest& request) {
    LFindOutcome outcome;
    const bool positions = target.HasPositions();
    if (request.replaceAll)
        target.BeginUndoAction();
    bool wrapped = false;
    // Replace All: where its first replacement or occurrence was; once it has come round to it
    // again, the whole text is done (checked only when it was known before going round).
    bool haveLimit = false;
    bool checkLimit = false;
    std::int64_t limit = 0;
    for (;;) {
        const Range before = positions ? Selection(target) : Range{};
        bool found = false;
        if (request.replace) {
            LReplaceStep step;
            found = target.ReplaceAndFindNext(settings, step);
            if (positions && step.replaced) {
                ++outcome.replacements;
                if (request.replaceAll && !haveLimit) {
                    limit = before.start;
                    haveLimit = true;
                } else if (checkLimit && before.start < limit) {
                    limit += step.lengthChange;
                }
            }
        } else {
            found = target.Find(settings, request.fromCaret);
        }
        if (found && positions)
            found = MoveOnFromEmptyMatch(target, settings, before);
        if (found) {
            outcome.found = true;
            if (!request.replaceAll)
                break;
            if (positions) {
                const std::int64_t start = target.GetSelectionStart();
                if (!haveLimit) {
                    limit = start;
                    haveLimit = true;
                } else if (checkLimit && start >= limit) {
                    break;
                }
            }
            continue;
        }
        outcome.found = false;
        if (target.TakeFailure(outcome.error))
            break;
        // After coming round, a Replace All has seen the whole text.
        if (request.replaceAll && wrapped)
            break;
        ++outcome.questionsAsked;
        if (!target.AskContinueFromStart())
            break;
        target.GoToStart();
        wrapped = true;
        checkLimit = haveLimit;
    }
    if (request.replaceAll)
        target.EndUndoAction();
    return outcome;
}

bool IsFindCommand(int id) {
    switch (id) {
    case cmd::kFind:
    case cmd::kFindNext:
    case cmd::kReplace:
    case cmd::kPaneFind:
    case cmd::kPaneFindNext:
    case cmd::kPaneReplace:
    case cmd::kPaneReplaceAll:
    case cmd::kPaneMatchCase:
    case cmd::kPaneWholeWord:
    case cmd::kPaneRegularExpression:
        return true;
    default:
        return false;
    }
}

bool IsFindCommandEnabled(int id, const LFindCommandState& state) {
    // Without a document (or a file in the viewer) there is nothing to search; the pane's check
    // boxes still take the options for the next search.
    const bool option =
        id == cmd::kPaneMatchCase || id == cmd::kPaneWholeWord || id == cmd::kPaneRegularExpression;
    switch (state.page) {
    case LFindPage::Editor:
        if (!state.hasDocument && !option)
            return false;
        switch (id) {
        case cmd::kPaneFind:
        case cmd::kPaneFindNext:
            return !state.findTextEmpty;
        case cmd::kPaneReplace:
        case cmd::kPaneReplaceAll:
        case cmd::kReplace:
            return !state.findTextEmpty && (!state.largeFileView || state.largeFileEditMode);
        default:
            return IsFindCommand(id);
        }
    case LFindPage::LargeFileViewer:
        // The file is searched with all three options; it is never replaced in.
        if (option)
            return true;
        return state.largeFileViewerHasFile && (id == cmd::kPaneFind || id == cmd::kPaneFindNext);
    case LFindPage::Other:
        return false;
    }
    return false;
}

LFindKeyAction FindKeyAction(LFindKey key, const LFindKeyState& state) {
    LFindKeyAction action;
    if (!state.inFindEdit) {
        action.hideBox = state.boxVisible;
        return action;
    }
    if (state.boxVisible) {
        switch (key) {
        case LFindKey::Tab:
        case LFindKey::Enter:
            action.commitSelection = true;
            break;
        case LFindKey::Escape:
            action.hideBox = true;
            action.consumed = true;
            break;
        case LFindKey::Down:
            action.selectNext = true;
            action.consumed = true;
            break;
        case LFindKey::Up:
            action.selectPrevious = true;
            action.consumed = true;
            break;
        case LFindKey::Other:
            break;
        }
        return action;
    }
    if (key == LFindKey::Enter) {
        action.runFind = true;
        action.consumed = true;
    } else {
        action.showSuggestions = true;
    }
    return action;
}
