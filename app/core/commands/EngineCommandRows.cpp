// The engine commands of the XML menu (LAppEngineCommands binds them): XSL transformation,
// validation against a chosen schema, the W3C schema check, Schematron (F9) and a Schematron
// schema's compiled or pre-processed form.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "app/core/EngineCommands.h"

namespace {

using M = LMenu;

// Every row requires !ExplorerRunGoing, so none of them can start while an Explorer run is going.
// "Validate W3C Schema" works only on File Explorer files, never on the editor. The two Schematron
// getters share the "Schematron" submenu and need exactly one selected item that is neither a
// folder nor a drive. For example, with one folder selected, OneSelected holds but
// SelectionHasFolder disables both getters. The separators set apart the validation group and
// "Transform XSL...", which comes last.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kValidateWithSchema,
     .name = u"ValidateWithSchema",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Validate against a specific &Schema...",
     .status = u"Validate file(s) against a specified W3C or RelaxNG Schema.",
     .toolTip = u"Validate file(s) with schema",
     .enabled = (when::CheckableDocument || when::ExplorerFiles) && !when::ExplorerRunGoing},
    {.id = cmd::kValidateW3CSchema,
     .name = u"ValidateW3CSchema",
     .menu = M::XML,
     .text = u"Validate &W3C Schema",
     .status = u"Validate W3C schema file(s).",
     .toolTip = u"Validate W3C schema",
     .enabled = (when::ExplorerFiles) && !when::ExplorerRunGoing},
    {.id = cmd::kSchematron,
     .name = u"Schematron",
     .menu = M::XML,
     .text = u"Validate with Sche&matron",
     .status = u"Validate file(s) using Schematron schema.",
     .toolTip = u"Validate using Schematron",
     .accelerator = u"F9",
     .enabled = (when::EditorDocumentNotLarge || when::ExplorerFiles) && !when::ExplorerRunGoing},
    {.id = cmd::kGetSchematronStylesheet,
     .name = u"GetSchematronStylesheet",
     .menu = M::XML,
     .text = u"Get Schematron validation stylesheet",
     .status = u"Write the compiled validation stylesheet of the selected Schematron schema beside it",
     .submenu = u"Schematron",
     .enabled =
         (when::OnExplorer && when::OneSelected && !when::SelectionHasFolder && !when::SelectionHasDrive) &&
         !when::ExplorerRunGoing},
    {.id = cmd::kGetSchematronPreprocessed,
     .name = u"GetSchematronPreprocessed",
     .menu = M::XML,
     .text = u"Get Schematron schema after pre-processing",
     .status = u"Write the selected Schematron schema after its pre-process steps beside it",
     .submenu = u"Schematron",
     .enabled =
         (when::OnExplorer && when::OneSelected && !when::SelectionHasFolder && !when::SelectionHasDrive) &&
         !when::ExplorerRunGoing},
    {.id = cmd::kTransformXSL,
     .name = u"TransformXSL",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"&Transform XSL...",
     .status = u"Transform file(s) with XSL.",
     .toolTip = u"Transform with XSL",
     .enabled = (when::EditorDocumentNotLarge || when::ExplorerFiles) && !when::ExplorerRunGoing},
};

} // namespace

// The span views the static constexpr array, so it stays valid after return. Its six rows keep
// their order within the XML menu.
std::span<const LCommandInfo> EngineCommandRows() {
    // The array converts implicitly to the returned span.
    return kRows;
}
