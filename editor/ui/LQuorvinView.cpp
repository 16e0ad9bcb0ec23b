/*
 * The shared helpers that view classes call from their own overrides: SelectionLocationOf turns
 * GetJSONPointer's answer into a location for a view switch, and RunEditCommand maps the edit
 * command ids onto the capability's methods.
 */
#include "editor/ui/LQuorvinView.h"

#include "engine/results/LValidateResults.h"

std::unique_ptr<LViewLocation> LViewStructure::SelectionLocationOf(bool contentIsJSON) {
    if (!contentIsJSON)
        return nullptr;
    std::u16string pointer;
    std::unique_ptr<LValidateResults> errors;
    // The errors object is local and dropped, so a failed lookup only means that no location is
    // carried over.
    if (!GetJSONPointer(pointer, errors))
        return nullptr;
    auto location = std::make_unique<LViewLocation>();
    location->m_kind = LViewLocation::kJSONPointer;
    location->m_text = std::move(pointer);
    return location;
}

bool LViewEditing::RunEditCommand(int commandId) {
    switch (commandId) {
    case editcmd::kCopy:
        Copy();
        return true;
    case editcmd::kCut:
        Cut();
        return true;
    case editcmd::kPaste:
        Paste();
        return true;
    case editcmd::kUndo:
        Undo();
        return true;
    case editcmd::kRedo:
        Redo();
        return true;
    default:
        return false;
    }
}
