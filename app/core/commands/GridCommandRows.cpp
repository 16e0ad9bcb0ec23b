// The grid view's commands: inserting and appending boxes of a JSON document (menu "JSON"), the
// XML declaration and element and value insertions of an XML document (menu "XML"). They act on
// the active document's grid view; the grid's context menu shows the rows of its mode. Their keys
// are taken by no other row; where a focused text field or the text view has a key of its own
// (the editor's Ctrl+L and Ctrl+U), that field gets the key first, and the grid commands are
// disabled in the text view anyway.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"
#include "grid/core/LGridDocumentController.h"

namespace {

using M = LMenu;

constexpr LCommandInfo kRows[] = {
    {.id = gridcmd::kInsertObject,
     .menu = M::JSON,
     .separatorBefore = true,
     .text = u"Insert object",
     .status = u"Insert an object before the selected box in the grid",
     .accelerator = u"Ctrl+B",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kAppendObject,
     .menu = M::JSON,
     .text = u"Append object",
     .status = u"Append an object to the selected box in the grid",
     .accelerator = u"Ctrl+Alt+B",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kInsertArray,
     .menu = M::JSON,
     .text = u"Insert array",
     .status = u"Insert an array before the selected box in the grid",
     .accelerator = u"Ctrl+L",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kAppendArray,
     .menu = M::JSON,
     .text = u"Append array",
     .status = u"Append an array to the selected box in the grid",
     .accelerator = u"Ctrl+Alt+L",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kInsertValue,
     .menu = M::JSON,
     .text = u"Insert value",
     .status = u"Insert a value before the selected box in the grid",
     .accelerator = u"Ctrl+U",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kAppendValue,
     .menu = M::JSON,
     .text = u"Append value",
     .status = u"Append a value to the selected box in the grid",
     .accelerator = u"Ctrl+Alt+U",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kCopyMinimizedJSON,
     .menu = M::JSON,
     .text = u"Copy minimized JSON text",
     .status = u"Copy the selected boxes as JSON text without white space",
     .submenu = u"Grid",
     .enabled = when::JSONGrid},
    {.id = gridcmd::kAddXMLDeclaration,
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Add <?xml tag to document",
     .status = u"Add an XML declaration to the document in the grid",
     .submenu = u"Grid",
     .glue = LEnablingGlue::GridView},
    {.id = gridcmd::kInsertElementBefore,
     .menu = M::XML,
     .text = u"Insert element before selection",
     .status = u"Insert an element before the selected box in the grid",
     .accelerator = u"Ctrl+E",
     .submenu = u"Grid",
     .glue = LEnablingGlue::GridView},
    {.id = gridcmd::kInsertElementAfter,
     .menu = M::XML,
     .text = u"Insert element after selection",
     .status = u"Insert an element after the selected box in the grid",
     .accelerator = u"Ctrl+Shift+E",
     .submenu = u"Grid",
     .glue = LEnablingGlue::GridView},
    {.id = gridcmd::kInsertValueBefore,
     .menu = M::XML,
     .text = u"Insert value before selection",
     .status = u"Insert a value (an attribute at first) before the selected box",
     .accelerator = u"Ctrl+I",
     .submenu = u"Grid",
     .glue = LEnablingGlue::GridView},
    {.id = gridcmd::kAppendChildElement,
     .menu = M::XML,
     .text = u"Append child element here",
     .status = u"Append an element to the selected element in the grid",
     .accelerator = u"Ctrl+Alt+E",
     .submenu = u"Grid",
     .glue = LEnablingGlue::GridView},
    {.id = gridcmd::kAppendChildValue,
     .menu = M::XML,
     .text = u"Append child value here",
     .status = u"Append a value (an attribute at first) to the selected element",
     .accelerator = u"Ctrl+Alt+I",
     .submenu = u"Grid",
     .glue = LEnablingGlue::GridView},
};

} // namespace

std::span<const LCommandInfo> GridCommandRows() {
    return kRows;
}
