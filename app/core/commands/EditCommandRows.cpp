// The Edit menu: the clipboard and undo commands, routed to what has the focus (CMainFrame).
#include "app/core/commands/CommandRows.h"

namespace {

using M = LMenu;
using T = LToolbar;

// No row has an enabled rule. Each row uses LEnablingGlue::EditRouting, so enabling comes from
// that glue and not from a condition in this table. Five rows, Undo through Paste, also go on the
// Main toolbar with an icon. Delete and Select All appear only in the menu, and Delete has no
// accelerator. The two separators split the menu into three groups: undo and redo, the clipboard
// commands, and Select All. Select All's contextText gives the context menu a lower-case label.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kEditUndo,
     .name = u"EditUndo",
     .menu = M::Edit,
     .text = u"&Undo",
     .status = u"Undo the last action",
     .toolTip = u"Undo",
     .accelerator = u"Ctrl+Z",
     .toolbar = T::Main,
     .image = u"edit-undo-symbolic",
     .glue = LEnablingGlue::EditRouting},
    {.id = cmd::kEditRedo,
     .name = u"EditRedo",
     .menu = M::Edit,
     .text = u"&Redo",
     .status = u"Redo the previously undone action",
     .toolTip = u"Redo",
     .accelerator = u"Ctrl+Y",
     .toolbar = T::Main,
     .image = u"edit-redo-symbolic",
     .glue = LEnablingGlue::EditRouting},
    {.id = cmd::kEditCut,
     .name = u"EditCut",
     .menu = M::Edit,
     .separatorBefore = true,
     .text = u"Cu&t",
     .status = u"Cut the selection and put it on the Clipboard",
     .toolTip = u"Cut",
     .accelerator = u"Ctrl+X",
     .toolbar = T::Main,
     .image = u"edit-cut-symbolic",
     .glue = LEnablingGlue::EditRouting},
    {.id = cmd::kEditCopy,
     .name = u"EditCopy",
     .menu = M::Edit,
     .text = u"&Copy",
     .status = u"Copy the selection and put it on the Clipboard",
     .toolTip = u"Copy",
     .accelerator = u"Ctrl+C",
     .toolbar = T::Main,
     .image = u"edit-copy-symbolic",
     .glue = LEnablingGlue::EditRouting},
    {.id = cmd::kEditPaste,
     .name = u"EditPaste",
     .menu = M::Edit,
     .text = u"&Paste",
     .status = u"Insert Clipboard contents",
     .toolTip = u"Paste",
     .accelerator = u"Ctrl+V",
     .toolbar = T::Main,
     .image = u"edit-paste-symbolic",
     .glue = LEnablingGlue::EditRouting},
    {.id = cmd::kEditClear,
     .name = u"EditClear",
     .menu = M::Edit,
     .text = u"&Delete",
     .status = u"Erase the selection",
     .toolTip = u"Delete",
     .glue = LEnablingGlue::EditRouting},
    {.id = cmd::kEditSelectAll,
     .name = u"EditSelectAll",
     .menu = M::Edit,
     .separatorBefore = true,
     .text = u"Select &All",
     .contextText = u"Select all",
     .status = u"Select the entire document",
     .toolTip = u"Select All",
     .accelerator = u"Ctrl+A",
     .glue = LEnablingGlue::EditRouting},
};

} // namespace

// The span refers to the static constexpr array, so no rows are copied and the span outlives the
// call.
std::span<const LCommandInfo> EditCommandRows() {
    // The span covers all seven rows in their menu order.
    return kRows;
}
