// Find and replace without a window: the settings the Find and Replace pane holds, one request
// run over whatever the active view offers (RunFindReplace), which commands are enabled where,
// and how the pane's find field treats keys while its history box is up or down.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "grid/core/CommandIds.h"

struct LFindSettings {
    std::u16string m_findText;
    std::u16string m_replaceText;
    bool m_matchCase = false;
    bool m_matchWholeWord = false;
    bool m_useRegularExpression = false;
};

inline constexpr std::u16string_view kFindReachedEndQuestion =
    u"Search reached end of document. No more occurrences found.\n\nContinue from beginning?";

// Find texts shorter than this are not kept in the pane's history.
bool ShouldAddToFindHistory(std::u16string_view text);

// What one replace step did: whether the selection was replaced, and by how much the text's
// length changed (positions after it moved by that much).
struct LReplaceStep {
    bool replaced = false;
    std::int64_t lengthChange = 0;
};

// The active view as a request sees it. Positions are the view's own units; a view that has no
// text positions (the grid) says so and the position rules are left out for it.
class LFindReplaceTarget {
public:
    virtual ~LFindReplaceTarget() = default;
    // Finds and selects the next occurrence: from the selection's end, or from the start.
    virtual bool Find(const LFindSettings& settings, bool fromCaret) = 0;
    // Replaces the selection by the replace text (a view with positions: only when it is an
    // occurrence, else it finds one first), then finds and selects the next one.
    virtual bool ReplaceAndFindNext(const LFindSettings& settings, LReplaceStep& step) = 0;
    virtual void GoToStart() = 0;
    virtual void BeginUndoAction() = 0;
    virtual void EndUndoAction() = 0;
    // "Continue from beginning?": true for Yes.
    virtual bool AskContinueFromStart() = 0;
    virtual bool HasPositions() const = 0;
    // The selection [start, end); only asked when HasPositions.
    virtual std::int64_t GetSelectionStart() = 0;
    virtual std::int64_t GetSelectionEnd() = 0;
    // An empty selection at the position (clamped to the text); only when HasPositions.
    virtual void SetCaret(std::int64_t position) = 0;
    // Selects [start, end); only when HasPositions.
    virtual void Select(std::int64_t start, std::int64_t end) = 0;
    // The length of the text; only when HasPositions.
    virtual std::int64_t GetTextLength() = 0;
    // After a find that found nothing: true with the message when the search itself failed (a
    // regular expression that is not valid, or takes too long), which ends the request.
    virtual bool TakeFailure(std::u16string& message) {
        (void)message;
        return false;
    }
};

struct LFindRequest {
    bool fromCaret = false;
    bool replace = false;
    bool replaceAll = false;
    bool inSelection = false; // Replace All: within the selection (when there is one)
};

struct LFindOutcome {
    bool found = false;     // the last search selected an occurrence
    int replacements = 0;   // how many were replaced (views with positions)
    int questionsAsked = 0; // "Continue from beginning?"
    std::u16string error;   // the search failed: what to tell the user
};

// One request over the target. A Replace All is one undo step over the whole text (inSelection
// with a selection: over the selection, which afterwards holds what it became) without a
// question; what it replaced is never searched again, and empty matches are passed over, so
// patterns matching the empty string end. A view without positions is searched from its start.
// A search that fails ends the request with its message, without the question.
LFindOutcome RunFindReplace(LFindReplaceTarget& target, const LFindSettings& settings,
                            const LFindRequest& request);

// Which page the main window shows, as the find commands see it.
enum class LFindPage { Editor, LargeFileViewer, Other };

struct LFindCommandState {
    LFindPage page = LFindPage::Other;
    bool findTextEmpty = true;
    bool hasDocument = false;            // Editor page: an active document with a view
    bool largeFileView = false;          // that document is in the large-file view
    bool largeFileEditMode = false;      // and that view is in edit mode
    bool largeFileViewerHasFile = false; // Large File Viewer page: a file is open
};

// What Replace All tells when it is done: "3 replacements made." ("1 replacement made.");
// without a count (a view without positions counts none) "Replace All is done.".
std::u16string ReplaceAllMessage(int replacements, bool counted);

// The enabling of 268, 269, 280 and the pane's buttons and check boxes.
bool IsFindCommandEnabled(int id, const LFindCommandState& state);
bool IsFindCommand(int id);

// Keys pressed while the pane's history box may be up.
enum class LFindKey { Tab, Enter, Escape, Down, Up, Other };
struct LFindKeyState {
    bool boxVisible = false;
    bool inFindEdit = false; // the key goes to the find field
};
struct LFindKeyAction {
    bool hideBox = false;
    bool commitSelection = false; // the box's selected entry into the field
    bool runFind = false;         // cmd::kPaneFind
    bool showSuggestions = false;
    bool selectNext = false;
    bool selectPrevious = false;
    bool consumed = false; // the field does not see the key
};
LFindKeyAction FindKeyAction(LFindKey key, const LFindKeyState& state);
