// "Customize toolbars..." in the Tools menu (LAppToolbars binds it).
#include "app/core/CommandRules.h"
#include "app/core/ToolbarLayout.h"
#include "app/core/commands/CommandRows.h"

namespace {

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kCustomizeToolbars,
     .name = u"CustomizeToolbars",
     .menu = LMenu::Tools,
     .text = u"&Customize toolbars...",
     .status = u"Choose the buttons each toolbar shows and their order",
     .enabled = when::Always},
};

} // namespace

std::span<const LCommandInfo> ToolbarCommandRows() {
    return kRows;
}
