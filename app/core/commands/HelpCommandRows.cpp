// The Help menu's local help pages (LAppHelpAndExamples binds it); the online pages are the
// File Explorer feature's rows.
#include "app/core/CommandRules.h"
#include "app/core/HelpAndExamples.h"
#include "app/core/commands/CommandRows.h"

namespace {

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kHelpContents,
     .name = u"HelpContents",
     .menu = LMenu::Help,
     .text = u"&Contents",
     .status = u"Open local help pages.",
     .toolTip = u"Help contents",
     .enabled = when::Always},
};

} // namespace

std::span<const LCommandInfo> HelpCommandRows() {
    return kRows;
}
