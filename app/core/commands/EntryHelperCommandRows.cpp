// The editor's entry helpers: the context menu's reload of the schema behind them.
#include "app/core/CommandRules.h"
#include "app/core/DocumentCommands.h"
#include "app/core/commands/CommandRows.h"

namespace {

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kReloadEntryHelpers,
     .name = u"ReloadEntryHelpers",
     .text = u"Reload entry-helpers from schema",
     .status = u"Read the schema of the active document again for completion and call tips",
     .toolTip = u"Reload entry-helpers",
     .enabled = when::EditorDocument},
};

} // namespace

std::span<const LCommandInfo> EntryHelperCommandRows() {
    return kRows;
}
