// "Customize toolbars..." in the Tools menu (LAppToolbars binds it).
#include "app/core/ToolbarLayout.h"
#include "app/core/commands/CommandRows.h"

namespace {

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kCustomizeToolbars,
     .menu = LMenu::Tools,
     .text = u"&Customize toolbars...",
     .status = u"Choose the buttons each toolbar shows and their order",
     .enabling = LEnabling::Always},
};

} // namespace

std::span<const LCommandInfo> ToolbarCommandRows() {
    return kRows;
}
