// The JSON Schema view's commands in the JSON menu (LAppJSONSchemaView binds them); the view
// decides their enabling and runs them.
#include "app/core/commands/CommandRows.h"

#include "grid/core/CommandIds.h"

namespace {

using M = LMenu;

// The three rows use LEnablingGlue::JSONSchemaView rather than an enabled rule, so the view
// decides when they are on. They share the "Schema view" submenu, and a separator comes before it
// in the JSON menu.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kGenerateJSONSchemaDocumentation,
     .name = u"GenerateJSONSchemaDocumentation",
     .menu = M::JSON,
     .separatorBefore = true,
     .text = u"Generate JSON Schema documentation (HTML)",
     .status = u"Open the schema's diagram as an HTML page in a new document",
     .submenu = u"Schema view",
     .glue = LEnablingGlue::JSONSchemaView},
    {.id = cmd::kSchemaExpandAll,
     .name = u"SchemaExpandAll",
     .menu = M::JSON,
     .text = u"Expand all",
     .status = u"Expand every card of the schema view",
     .submenu = u"Schema view",
     .glue = LEnablingGlue::JSONSchemaView},
    {.id = cmd::kSchemaCollapseAll,
     .name = u"SchemaCollapseAll",
     .menu = M::JSON,
     .text = u"Collapse all",
     .status = u"Collapse every card of the schema view",
     .submenu = u"Schema view",
     .glue = LEnablingGlue::JSONSchemaView},
};

} // namespace

// The span views the static constexpr array, so it stays valid for the whole program run.
std::span<const LCommandInfo> JSONSchemaViewCommandRows() {
    // The array converts implicitly to the span.
    return kRows;
}
