// The Large File Viewer's commands: a file chosen in a dialog, or the File Explorer's selected
// file, opened in the viewer's page.
#include "app/core/CommandRules.h"
#include "app/core/DocumentCommands.h"
#include "app/core/commands/CommandRows.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kOpenInLargeFileViewerDialog,
     .name = u"OpenInLargeFileViewerDialog",
     .menu = M::File,
     .text = u"Open in &Large File Viewer...",
     .status = u"Open a file of any size in the Large File Viewer",
     .enabled = when::Always},
    {.id = cmd::kOpenInLargeFileViewer,
     .name = u"OpenInLargeFileViewer",
     .menu = M::FileExplorer,
     .separatorBefore = true,
     .text = u"Open in Large File Viewer",
     .status = u"Open the selected file in the Large File Viewer",
     .enabled = when::ExplorerOneFile},
};

} // namespace

std::span<const LCommandInfo> LargeFileViewerCommandRows() {
    return kRows;
}
