// The engine commands of the XML menu (LAppEngineCommands binds them): XSL transformation,
// validation against a chosen schema, the W3C schema check, Schematron (F9) and a Schematron
// schema's compiled or pre-processed form.
#include "app/core/commands/CommandRows.h"

#include "app/core/EngineCommands.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = cmd::kValidateWithSchema,
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Validate against a specific &Schema...",
     .status = u"Validate file(s) against a specified W3C or RelaxNG Schema.",
     .toolTip = u"Validate file(s) with schema",
     .enabling = LEnabling::OwnGlue,
     .glue = LEnablingGlue::DocumentCommands},
    {.id = cmd::kValidateW3CSchema,
     .menu = M::XML,
     .text = u"Validate &W3C Schema",
     .status = u"Validate W3C schema file(s).",
     .toolTip = u"Validate W3C schema",
     .enabling = LEnabling::ExplorerFiles},
    {.id = cmd::kSchematron,
     .menu = M::XML,
     .text = u"Validate with Sche&matron",
     .status = u"Validate file(s) using Schematron schema.",
     .toolTip = u"Validate using Schematron",
     .accelerator = u"F9",
     .enabling = LEnabling::OwnGlue,
     .glue = LEnablingGlue::DocumentCommands},
    {.id = cmd::kGetSchematronStylesheet,
     .menu = M::XML,
     .text = u"Get Schematron validation stylesheet",
     .status = u"Write the compiled validation stylesheet of the selected Schematron schema beside it",
     .submenu = u"Schematron",
     .enabling = LEnabling::OwnGlue,
     .glue = LEnablingGlue::DocumentCommands},
    {.id = cmd::kGetSchematronPreprocessed,
     .menu = M::XML,
     .text = u"Get Schematron schema after pre-processing",
     .status = u"Write the selected Schematron schema after its pre-process steps beside it",
     .submenu = u"Schematron",
     .enabling = LEnabling::OwnGlue,
     .glue = LEnablingGlue::DocumentCommands},
    {.id = cmd::kTransformXSL,
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"&Transform XSL...",
     .status = u"Transform file(s) with XSL.",
     .toolTip = u"Transform with XSL",
     .enabling = LEnabling::OwnGlue,
     .glue = LEnablingGlue::DocumentCommands},
};

} // namespace

std::span<const LCommandInfo> EngineCommandRows() {
    return kRows;
}
