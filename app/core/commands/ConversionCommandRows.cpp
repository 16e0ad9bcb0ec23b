// The conversion and JSON formatting commands (LAppConversions binds them): XML to JSON and back,
// CSV import, JSON to CSV, the stylesheet run over JSON, pretty-print and whitespace removal of JSON, the
// JSON Pointer copied or shown in the status line.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"

namespace {

using M = LMenu;

// The rows go to three menus. "Copy JSON Pointer" joins the Edit menu and "Convert CSV file..."
// joins the File Explorer menu. There they follow the rows of the features joined before this one.
// In the grid view, Remove Whitespace needs GridHoldsJSON and GridHasSelection. Outside the grid,
// it only needs to be outside the JSON Schema view. ExplorerOneFile enables it even with no JSON
// menu document. "Display JSON pointer" is a check item. In the grid view of a JSON menu document
// it shows checked even when PointerInStatus is false. "Apply stylesheet to JSON..." sets no
// status or tooltip text. Convert CSV is off only on an editor document in the large file view.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kCopyJSONPointer,
     .name = u"CopyJSONPointer",
     .menu = M::Edit,
     .text = u"Copy JSON &Pointer",
     .status = u"Copy JSON Pointer of current selection to clipboard.",
     .toolTip = u"Copy JSON pointer to clipboard",
     .enabled = when::EditorDocument && when::JSONContent},
    {.id = cmd::kConvertXMLToJSON,
     .name = u"ConvertXMLToJSON",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Convert XML to JSON",
     .status = u"Convert selected XML files to JSON.",
     .toolTip = u"Convert files to JSON",
     .enabled = when::EditorDocumentNotLarge || when::OnExplorer},
    {.id = cmd::kPrettyPrintJSON,
     .name = u"PrettyPrintJSON",
     .menu = M::JSON,
     .separatorBefore = true,
     .text = u"Pretty-print JSON",
     .status = u"Pretty-print the current JSON content.",
     .toolTip = u"Pretty-print JSON",
     .accelerator = u"Ctrl+Shift+P",
     .enabled = when::JSONMenuDocument && !when::InGridView && !when::InJSONSchemaView},
    {.id = cmd::kRemoveJSONWhitespace,
     .name = u"RemoveJSONWhitespace",
     .menu = M::JSON,
     .text = u"Remove Whitespace from JSON",
     .status = u"Remove Whitespace from JSON.",
     .toolTip = u"Remove Whitespace from JSON",
     .accelerator = u"Ctrl+Shift+R",
     .enabled =
         (when::JSONMenuDocument && ((when::InGridView && when::GridHoldsJSON && when::GridHasSelection) ||
                                     (!when::InGridView && !when::InJSONSchemaView))) ||
         when::ExplorerOneFile},
    {.id = cmd::kDisplayJSONPointer,
     .name = u"DisplayJSONPointer",
     .menu = M::JSON,
     .text = u"Display JSON pointer in status line",
     .status = u"Display JSON pointer of current selection in status line.",
     .toolTip = u"Display JSON pointer in status line",
     .kind = LCommandKind::Check,
     .enabled = when::JSONMenuDocument,
     .checked = (when::JSONMenuDocument && when::InGridView) || when::PointerInStatus},
    {.id = cmd::kConvertJSONToXML,
     .name = u"ConvertJSONToXML",
     .menu = M::JSON,
     .separatorBefore = true,
     .text = u"Convert JSON to XML",
     .status = u"Convert selected JSON files to XML.",
     .toolTip = u"Convert files to XML",
     .enabled = when::JSONMenuDocument || when::OnExplorer},
    {.id = cmd::kConvertJSONToCSV,
     .name = u"ConvertJSONToCSV",
     .menu = M::JSON,
     .text = u"Convert JSON to CSV file...",
     .status = u"Convert JSON to CSV file.",
     .toolTip = u"Convert JSON to CSV",
     .enabled = when::JSONMenuDocument || when::OnExplorer},
    {.id = cmd::kApplyStylesheetToJSON,
     .name = u"ApplyStylesheetToJSON",
     .menu = M::JSON,
     .text = u"Apply stylesheet to JSON...",
     .enabled = when::JSONMenuDocument},
    {.id = cmd::kConvertCSV,
     .name = u"ConvertCSV",
     .menu = M::FileExplorer,
     .separatorBefore = true,
     .text = u"Convert CSV file...",
     .status = u"Convert a CSV input file to XML or JSON.",
     .toolTip = u"Convert CSV to XML or JSON",
     .enabled = (when::OnEditor && !(when::EditorDocument && when::InLargeFileView)) || when::OnExplorer},
};

} // namespace

// The returned span views this file's static array, so it stays valid after the call.
// GetCommandTable joins it to the other features' rows in the order given by its list, not by the
// order of these rows.
std::span<const LCommandInfo> ConversionCommandRows() {
    // The implicit conversion gives a span of all nine rows. Their order here is the order within
    // each of the three menus.
    return kRows;
}
