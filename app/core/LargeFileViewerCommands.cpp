/*
 * Decides whether the Large File Viewer's two open commands are enabled.
 */
#include "app/core/LargeFileViewerCommands.h"

bool IsLargeFileViewerCommandEnabled(const LDocumentCommandState& state, int commandId) {
    switch (commandId) {
    case cmd::kOpenInLargeFileViewer:
        return state.page == LMainTabPage::FileExplorer && !state.explorerLockBusy &&
               state.selectedCount == 1 && state.selectionHasFile && !state.selectionHasFolder &&
               !state.selectionHasDrive;
    case cmd::kOpenInLargeFileViewerDialog:
        return true;
    // Any other command id is reported disabled.
    default:
        return false;
    }
}
