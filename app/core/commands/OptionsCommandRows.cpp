// The Tools menu's Options command (LAppOptions binds it).
#include "app/core/OptionsSheet.h"
#include "app/core/commands/CommandRows.h"

namespace {

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kOptions,
     .name = u"Options",
     .menu = LMenu::Tools,
     .text = u"&Options...",
     .status = u"Change the program's options",
     .toolTip = u"Options",
     .glue = LEnablingGlue::Options},
};

} // namespace

std::span<const LCommandInfo> OptionsCommandRows() {
    return kRows;
}
