// The checks of the selected page and their results (LAppChecks binds them): the XML menu's
// well-formedness check, validation and "Copy results as XML", the JSON menu's syntax and JSON
// Schema checks.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "app/core/DocumentCommands.h"

namespace {

using M = LMenu;

// The rows appear in the XML and JSON menus in this order, after the rows of any feature joined
// earlier. Both XML checks share one rule, so F7 and F8 are always enabled or disabled together.
// The separatorBefore on "Copy results as XML" sets it apart from the two checks. The JSON syntax
// check needs PageHasOwnCommands first. For example, on the Large File Viewer, with
// CheckableDocument false, OnLargeFileViewer alone makes the check enabled. The JSON Schema check
// needs a JSON menu document plus one of three schema sources.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kCheckXMLWellFormed,
     .name = u"CheckXMLWellFormed",
     .menu = M::XML,
     .text = u"Check if XML &well-formed",
     .status = u"Check the active document or the selected files for XML well-formedness",
     .toolTip = u"Check if XML well-formed",
     .accelerator = u"F7",
     .enabled = when::XMLCheckTarget},
    {.id = cmd::kValidate,
     .name = u"Validate",
     .menu = M::XML,
     .text = u"&Validate",
     .status = u"Validate the active document or the selected files",
     .toolTip = u"Validate",
     .accelerator = u"F8",
     .enabled = when::XMLCheckTarget},
    {.id = cmd::kCopyResultsAsXML,
     .name = u"CopyResultsAsXML",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"&Copy results as XML",
     .status = u"Copy the results shown in the Results pane to the Clipboard as XML",
     .toolTip = u"Copy results as XML",
     .enabled = when::ResultsShown},
    {.id = cmd::kCheckJSONWellFormed,
     .name = u"CheckJSONWellFormed",
     .menu = M::JSON,
     .text = u"Check if JSON &well-formed",
     .status = u"Check the active document or the selected files for JSON syntax",
     .toolTip = u"Check if JSON well-formed",
     .accelerator = u"F10",
     .enabled = when::PageHasOwnCommands && ((when::CheckableDocument && !when::XMLByRecord) ||
                                             when::OnLargeFileViewer || when::ExplorerFiles)},
    {.id = cmd::kValidateJSONSchema,
     .name = u"ValidateJSONSchema",
     .menu = M::JSON,
     .text = u"Validate against JSON &Schema",
     .status = u"Validate the active document against its JSON schema",
     .toolTip = u"Validate against JSON Schema",
     .accelerator = u"F11",
     .enabled = when::PageHasOwnCommands && when::JSONMenuDocument &&
                (when::SchemaAssigned || when::MarkedAsSchema || when::JSONLDExtension)},
};

} // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole program
// run. Callers can keep it without copying the rows.
std::span<const LCommandInfo> CheckCommandRows() {
    // The array converts implicitly to a span of its five rows.
    return kRows;
}
