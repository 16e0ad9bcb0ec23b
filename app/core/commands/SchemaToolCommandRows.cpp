// The schema tools and the batch launch on the File Explorer's selection (LAppSchemaTools and
// LAppBatch bind them): "Generate Schema documentation", "Add to Schema catalog for validation"
// and "Configure and run batch task...".
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "app/core/BatchLaunch.h"
#include "app/core/SchemaTools.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kGenerateSchemaDoc,
     .name = u"GenerateSchemaDoc",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Generate Schema &documentation",
     .status = u"Generate HTML documentation of the selected W3C schemas.",
     .toolTip = u"Generate Schema documentation",
     .enabled = when::OnExplorer && when::AnySelected && !when::ExplorerRunGoing},
    {.id = cmd::kConfigureBatch,
     .name = u"ConfigureBatch",
     .menu = M::XML,
     .text = u"Configure and run &batch task...",
     .status = u"Show dialog to configure and run a batch task.",
     .toolTip = u"Configure and run batch task",
     .enabled = when::OnExplorer && when::OneSelected},
    {.id = cmd::kAddToSchemaCatalog,
     .name = u"AddToSchemaCatalog",
     .menu = M::FileExplorer,
     .separatorBefore = true,
     .text = u"Add to Schema &catalog for validation",
     .status = u"Add schema(s) and target namespace to XML catalog.",
     .toolTip = u"Add schema(s) to XML catalog.",
     .enabled = when::ExplorerFiles},
};

} // namespace

std::span<const LCommandInfo> SchemaToolCommandRows() {
    return kRows;
}
