// The File Explorer's file commands (LAppExplorerFileCommands binds them), in the File Explorer
// menu and the list's context menu (menu 143); Delete is also the list's own Del key (no
// accelerator here: Del belongs to the editor elsewhere).
#include "grid/core/CommandIds.h"

#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kExplorerNewFolder,
     .name = u"ExplorerNewFolder",
     .menu = M::FileExplorer,
     .separatorBefore = true,
     .text = u"&New folder",
     .status = u"Make a folder named \"New folder\" in the listed folder",
     .enabled = when::OnExplorer && !when::ExplorerRunGoing},
    {.id = cmd::kExplorerCopy,
     .name = u"ExplorerCopy",
     .menu = M::FileExplorer,
     .text = u"&Copy",
     .status = u"Copy the selected files and folders beside themselves",
     .enabled = when::OnExplorer && when::AnySelected && !when::SelectionHasDrive && !when::ExplorerRunGoing},
    {.id = cmd::kExplorerDelete,
     .name = u"ExplorerDelete",
     .menu = M::FileExplorer,
     .text = u"&Delete",
     // The list takes the Delete key itself: its context menu names it.
     .contextText = u"Delete\tDel",
     .status = u"Move the selected files and folders to the trash",
     .enabled = when::OnExplorer && when::AnySelected && !when::ExplorerRunGoing},
    {.id = cmd::kCopyPathToClipboard,
     .name = u"CopyPathToClipboard",
     .menu = M::FileExplorer,
     .text = u"Copy &path to Clipboard",
     .status = u"Place the full path of the selected item on the clipboard",
     .enabled = when::OnExplorer && when::OneSelected},
};

} // namespace

std::span<const LCommandInfo> ExplorerFileCommandRows() {
    return kRows;
}
