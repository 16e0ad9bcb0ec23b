#include "app/core/AppCommands.h"

#include <vector>

#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/commands/CommandRows.h"
#include "editor/core/JSONSchemaViewCommands.h"
#include "editor/core/XMLCommands.h"

namespace {

// Menu 143: the commands on the selected files and the list.
constexpr LMenuItem kExplorerContext[] = {
    {cmd::kFileOpenSelected, u"Open"},
    {0, u""},
    {cmd::kValidate, u"Validate"},
    {cmd::kCheckXMLWellFormed, u"Check if XML well-formed"},
    {cmd::kCheckJSONWellFormed, u"Check if JSON well-formed"},
    {0, u""},
    {cmd::kFindInvalid, u"Find invalid XML..."},
    {0, u""},
    {cmd::kExplorerSelectAll, u"Select all"},
    {cmd::kExplorerInvertSelection, u"Invert selection"},
    {0, u""},
    {cmd::kFileReload, u"Reload"},
};

// Menu 298. Its rows of commands still to be built come with them: 33040 "Reload entry-helpers
// from schema" after "Open assigned schema", and 33023 "Copy JSON Pointer" after the Copy XPath
// rows.
constexpr LMenuItem kEditorContext[] = {
    {cmd::kEditUndo, u"Undo"},
    {cmd::kEditRedo, u"Redo"},
    {0, u""},
    {cmd::kEditCut, u"Cut"},
    {cmd::kEditCopy, u"Copy"},
    {cmd::kEditPaste, u"Paste"},
    {0, u""},
    {cmd::kEditSelectAllText, u"Select all"},
    {0, u""},
    {cmd::kMoveToRightPane, u"Move to right editor pane"},
    {cmd::kMoveToLeftPane, u"Move to left editor pane"},
    {0, u""},
    {cmd::kFileSave, u"Save"},
    {0, u""},
    {cmd::kOpenAssignedSchema, u"Open assigned schema"},
    {0, u""},
    {cmd::kCopySimplifiedXPath, u"Copy XPath (simplified)"},
    {cmd::kCopyXPath, u"Copy XPath"},
};

// Menus 305 and 307, the grid view's. The grid's insert and copy commands join them with their
// rows.
constexpr LMenuItem kGridViewContext[] = {
    {cmd::kEditUndo, u"Undo"},
    {cmd::kEditRedo, u"Redo"},
    {0, u""},
    {cmd::kEditCut, u"Cut"},
    {cmd::kEditCopy, u"Copy"},
    {cmd::kEditPaste, u"Paste"},
    {0, u""},
    {cmd::kMoveToRightPane, u"Move to right editor pane"},
    {cmd::kMoveToLeftPane, u"Move to left editor pane"},
    {0, u""},
    {cmd::kFileSave, u"Save"},
};

// Menu 309, the JSON Schema view's.
constexpr LMenuItem kJSONSchemaViewContext[] = {
    {cmd::kMoveToRightPane, u"Move to right editor pane"},
    {cmd::kMoveToLeftPane, u"Move to left editor pane"},
    {0, u""},
    {cmd::kSchemaExpandAll, u"Expand all"},
    {cmd::kSchemaCollapseAll, u"Collapse all"},
    {0, u""},
    {cmd::kGenerateJSONSchemaDocumentation, u"Generate JSON Schema documentation (HTML)"},
    {0, u""},
    {cmd::kFileSave, u"Save"},
};

struct IdBand {
    int first; // command numbers first..last
    int last;
    int shift; // subtracted for the window id
};
constexpr IdBand kIdBands[] = {{32767, 35999, 20000}, {57344, 65535, 40000}};

} // namespace

int CommandWindowId(int commandId) {
    for (const IdBand& band : kIdBands)
        if (commandId >= band.first && commandId <= band.last)
            return commandId - band.shift;
    return commandId;
}

int CommandIdFromWindowId(int windowId) {
    for (const IdBand& band : kIdBands)
        if (windowId >= band.first - band.shift && windowId <= band.last - band.shift)
            return windowId + band.shift;
    return windowId;
}

std::span<const LCommandInfo> GetCommandTable() {
    // The features in menu order: a menu shows its rows in this order.
    static const std::vector<LCommandInfo> table = [] {
        std::vector<LCommandInfo> rows;
        for (std::span<const LCommandInfo> feature :
             {FileCommandRows(), EditCommandRows(), WindowCommandRows(), ViewCommandRows(),
              CheckCommandRows(), CertificateCommandRows(), FindCommandRows(), XMLCommandRows(),
              GridCommandRows(), ExplorerCommandRows(), HelpLinkCommandRows()})
            rows.insert(rows.end(), feature.begin(), feature.end());
        return rows;
    }();
    return table;
}

const LCommandInfo* FindCommand(int id) {
    for (const LCommandInfo& info : GetCommandTable())
        if (info.id == id)
            return &info;
    return nullptr;
}

std::span<const LMenuItem> GetContextMenu(int menuId) {
    switch (menuId) {
    case kExplorerContextMenu:
        return kExplorerContext;
    case kEditorContextMenu:
        return kEditorContext;
    case kGridViewContextMenu:
    case kGridViewXMLContextMenu:
        return kGridViewContext;
    case kJSONSchemaViewContextMenu:
        return kJSONSchemaViewContext;
    default:
        return {};
    }
}
