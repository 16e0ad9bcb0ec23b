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
    if (!state.textEntryFocused)
        return {};
    const bool editable = state.textEntryEditable;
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
