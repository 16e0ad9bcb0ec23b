// The XML commands of the editor (LAppXMLCommands binds them): Pretty-print XML, Copy XPath in
// both forms, and Create XML from Schema in File, New.
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "editor/core/XMLCommands.h"

namespace {

using M = LMenu;

// Create XML from Schema sits in File's "&New" submenu and is always enabled. Copy XPath needs the
// text view, while the simplified form is also enabled in the grid view; both need an editor
// document with XML content. Pretty-print follows when::XMLDocument alone.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kCreateXMLFromSchema,
     .name = u"CreateXMLFromSchema",
     .menu = M::File,
     .text = u"Create XML from &Schema...",
     .status = u"Create XML from selected schema.",
     .toolTip = u"Create XML from Schema",
     .submenu = u"&New",
     .enabled = when::Always},
    {.id = cmd::kCopyXPath,
     .name = u"CopyXPath",
     .menu = M::Edit,
     .separatorBefore = true,
     .text = u"Copy &XPath",
     .status = u"Copy full-qualified XPath with namespace information to clipboard.",
     .toolTip = u"Copy full-qualified XPath to clipboard",
     .enabled = when::EditorDocument && when::XMLContent && when::InTextView},
    {.id = cmd::kCopySimplifiedXPath,
     .name = u"CopySimplifiedXPath",
     .menu = M::Edit,
     .text = u"Copy XPath (&simplified)",
     .status = u"Copy XPath without namespace information to clipboard.",
     .toolTip = u"Copy simplified XPath to clipboard",
     .enabled = when::EditorDocument && when::XMLContent && (when::InTextView || when::InGridView)},
    {.id = cmd::kPrettyPrintXML,
     .name = u"PrettyPrintXML",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"&Pretty-print XML",
     .status = u"Format the active XML document with indentation",
     .toolTip = u"Pretty-print XML",
     .enabled = when::XMLDocument},
};

} // namespace

// A read-only view over the four static rows, valid for the whole run.
std::span<const LCommandInfo> XMLCommandRows() {
    return kRows;
}
