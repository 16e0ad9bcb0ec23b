// Find and replace (LAppFindReplace binds them): the Edit menu's Find, Find next and Replace; the
// Find and Replace pane's buttons are its own and send their numbers to the main window.
#include "app/core/commands/CommandRows.h"

#include "editor/core/LFindReplace.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kFind,
     .name = u"Find",
     .menu = M::Edit,
     .separatorBefore = true,
     .text = u"&Find",
     .status = u"Find the specified text",
     .toolTip = u"Find",
     .accelerator = u"Ctrl+F",
     .glue = LEnablingGlue::FindReplace},
    {.id = cmd::kFindNext,
     .name = u"FindNext",
     .menu = M::Edit,
     .text = u"Find &next",
     .status = u"Find the next occurrence of the text",
     .toolTip = u"Find next",
     .accelerator = u"F3",
     .glue = LEnablingGlue::FindReplace},
    {.id = cmd::kReplace,
     .name = u"Replace",
     .menu = M::Edit,
     .text = u"R&eplace",
     .status = u"Replace the selection and find the next occurrence",
     .toolTip = u"Replace",
     .accelerator = u"Ctrl+H",
     .glue = LEnablingGlue::FindReplace},
};

} // namespace

std::span<const LCommandInfo> FindCommandRows() {
    return kRows;
}
