/*
 * Decides which receiver gets an edit command and whether it is enabled, from a snapshot of the
 * page and focus, trying receivers in a fixed priority order. An id outside the edit range gets
 * the default: no target, disabled.
 */
#include "app/core/EditCommandRouting.h"

#include "app/core/AppCommands.h"

bool IsEditCommand(int id) {
    return id >= cmd::kFirstEditCommand && id <= cmd::kLastEditCommand;
}

LEditDecision RouteEditCommand(const LEditFocusState& state, int id) {
    if (!IsEditCommand(id))
        return {};
    if (state.explorerListFocused)
        return id == cmd::kEditSelectAll ? LEditDecision{LEditTarget::ExplorerList, true} : LEditDecision{};
    if (state.page == LMainTabPage::LargeFileViewer && state.viewerTextFocused && id == cmd::kEditCopy)
        return {LEditTarget::LargeFileViewer, true};
    if (state.page == LMainTabPage::Editor && state.documentHandles)
        return {LEditTarget::Document, true};
    if (state.xpathEditorFocused)
        return {LEditTarget::XPathPane, true};
    const bool undo = id == cmd::kEditUndo || id == cmd::kEditRedo;
    const bool fromOutside = state.page == LMainTabPage::Editor && state.documentTakesUnfocused;
    if (!state.textEntryFocused) {
        // Undo and Redo reach the document even from a focused list; the clipboard commands and
        // Select All do not.
        if (fromOutside && (undo || !state.listFocused))
            return {LEditTarget::DocumentUnfocused, true};
        return {};
    }
    // Below, Redo always goes to the document when the document takes commands unfocused, since
    // the entry has no Redo case of its own. Undo goes there when the entry cannot undo or is
    // read-only.
    const bool editable = state.textEntryEditable;
    // Undo and Redo follow the document once the entry has nothing of its own to undo.
    if (fromOutside && undo && (id == cmd::kEditRedo || !(state.textEntryCanUndo && editable)))
        return {LEditTarget::DocumentUnfocused, true};
    switch (id) {
    case cmd::kEditCopy:
        return {LEditTarget::TextEntry, state.textEntryHasSelection};
    case cmd::kEditCut:
        return {LEditTarget::TextEntry, state.textEntryHasSelection && editable};
    case cmd::kEditPaste:
        return {LEditTarget::TextEntry, editable};
    case cmd::kEditSelectAll:
        return {LEditTarget::TextEntry, true};
    case cmd::kEditUndo:
        return {LEditTarget::TextEntry, state.textEntryCanUndo && editable};
    default:
        return {LEditTarget::None, false};
    }
}
