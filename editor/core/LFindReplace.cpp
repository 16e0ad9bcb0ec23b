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

// Replace All over a text with positions: every occurrence in [from, to), from the start.
LFindOutcome ReplaceAllInRange(LFindReplaceTarget& target, const LFindSettings& settings, bool inSelection) {
    LFindOutcome outcome;
    std::int64_t from = 0;
    std::int64_t to = target.GetTextLength();
    const Range selection = Selection(target);
    if (inSelection && !selection.Empty()) {
        from = selection.start;
        to = selection.end;
    }
    target.BeginUndoAction();
    std::int64_t at = from;
    // The caret stays by the text it stood at: moved by the replacements before it.
    std::int64_t caret = selection.start;
    for (;;) {
        target.SetCaret(at);
        if (!target.Find(settings, true))
            break;
        const Range found = Selection(target);
        if (found.end > to || found.start < at)
            break;
        if (found.Empty()) {
            // An empty match replaces nothing: on from the next character.
            if (found.start >= to)
                break;
            at = found.start + 1;
            continue;
        }
        LReplaceStep step;
        target.ReplaceAndFindNext(settings, step);
        if (!step.replaced)
            break; // the text takes no change (read-only)
        ++outcome.replacements;
        if (found.end <= caret)
            caret += step.lengthChange;
        at = found.end + step.lengthChange;
        to += step.lengthChange;
    }
    target.TakeFailure(outcome.error);
    if (inSelection && !selection.Empty())
        target.Select(from, to);
    else if (outcome.replacements > 0)
        target.SetCaret(caret);
    else
        target.Select(selection.start, selection.end);
    target.EndUndoAction();
    outcome.found = outcome.replacements > 0;
    return outcome;
}

} // namespace

std::u16string ReplaceAllMessage(int replacements, bool counted) {
    if (!counted)
        return u"Replace All is done.";
    std::u16string count;
    for (const char c : std::to_string(replacements))
        count += static_cast<char16_t>(c);
    return count + (replacements == 1 ? u" replacement made." : u" replacements made.");
}

LFindOutcome RunFindReplace(LFindReplaceTarget& target, const LFindSettings& settings,
                            const LFindRequest& request) {
    const bool positions = target.HasPositions();
    if (request.replaceAll && positions)
        return ReplaceAllInRange(target, settings, request.inSelection);
    LFindOutcome outcome;
    // Without positions Replace All goes once from the start to the end, as one undo step.
    if (request.replaceAll) {
        target.GoToStart();
        target.BeginUndoAction();
    }
    for (;;) {
        const Range before = positions ? Selection(target) : Range{};
        bool found = false;
        if (request.replace) {
            LReplaceStep step;
            found = target.ReplaceAndFindNext(settings, step);
            if (positions && step.replaced)
                ++outcome.replacements;
        } else {
            found = target.Find(settings, request.fromCaret);
        }
        if (found && positions)
            found = MoveOnFromEmptyMatch(target, settings, before);
        if (found) {
            outcome.found = true;
            if (!request.replaceAll)
                break;
            continue;
        }
        outcome.found = false;
        if (target.TakeFailure(outcome.error))
            break;
        // From the start to the end, a Replace All has seen the whole text.
        if (request.replaceAll)
            break;
        ++outcome.questionsAsked;
        if (!target.AskContinueFromStart())
            break;
        target.GoToStart();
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
    case cmd::kPaneInSelection:
        return true;
    default:
        return false;
    }
}

bool IsFindCommandEnabled(int id, const LFindCommandState& state) {
    // Without a document (or a file in the viewer) there is nothing to search; the pane's check
    // boxes still take the options for the next search.
    const bool option = id == cmd::kPaneMatchCase || id == cmd::kPaneWholeWord ||
                        id == cmd::kPaneRegularExpression || id == cmd::kPaneInSelection;
    switch (state.page) {
    case LFindPage::Editor:
        if (!state.hasDocument && !option)
            return false;
        // A large-file view replaces only in edit mode: until then the option has nothing to
        // act on.
        if (id == cmd::kPaneInSelection)
            return !state.largeFileView || state.largeFileEditMode;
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
        // The file is searched with all three options; it is never replaced in, so the option of
        // Replace All stays grey with Replace.
        if (id == cmd::kPaneInSelection)
            return false;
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
