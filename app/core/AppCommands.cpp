#include "app/core/AppCommands.h"

#include <vector>

#include "app/core/BatchLaunch.h"
#include "app/core/CommandNumbers.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/ExplorerFileCommands.h"
#include "app/core/SchemaTools.h"
#include "app/core/commands/CommandRows.h"
#include "editor/core/JSONSchemaViewCommands.h"
#include "editor/core/XMLCommands.h"
#include "grid/core/LGridDocumentController.h"

namespace {

// Menu 143: the commands on the selected files and the list.
constexpr LMenuItem kExplorerContext[] = {
    {cmd::kFileOpenSelected, u"Open"},
    {cmd::kOpenInLargeFileViewer, u"Open in Large File Viewer"},
    {0, u""},
    {cmd::kValidate, u"Validate"},
    {cmd::kCheckXMLWellFormed, u"Check if XML well-formed"},
    {cmd::kCheckJSONWellFormed, u"Check if JSON well-formed"},
    {cmd::kValidateWithSchema, u"Validate against a specific Schema..."},
    {cmd::kValidateW3CSchema, u"Validate W3C Schema"},
    {cmd::kSchematron, u"Validate with Schematron"},
    {cmd::kGetSchematronStylesheet, u"Get Schematron validation stylesheet"},
    {cmd::kGetSchematronPreprocessed, u"Get Schematron schema after pre-processing"},
    {0, u""},
    {cmd::kTransformXSL, u"Transform XSL..."},
    {0, u""},
    {cmd::kConvertXMLToJSON, u"Convert XML to JSON"},
    {cmd::kConvertJSONToXML, u"Convert JSON to XML"},
    {cmd::kConvertCSV, u"Convert CSV file..."},
    {0, u""},
    {cmd::kFindInvalid, u"Find invalid XML..."},
    {0, u""},
    {cmd::kGenerateSchemaDoc, u"Generate Schema documentation"},
    {cmd::kAddToSchemaCatalog, u"Add to Schema catalog for validation"},
    {cmd::kConfigureBatch, u"Configure and run batch task..."},
    {0, u""},
    {cmd::kExplorerSelectAll, u"Select all"},
    {cmd::kExplorerInvertSelection, u"Invert selection"},
    {0, u""},
    {cmd::kExplorerCopy, u"Copy"},
    {cmd::kExplorerDelete, u"Delete\tDel"},
    {cmd::kExplorerNewFolder, u"New folder"},
    {cmd::kCopyPathToClipboard, u"Copy path to Clipboard"},
    {0, u""},
    {cmd::kFileReload, u"Reload"},
};

// Menu 298.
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
    {cmd::kReloadEntryHelpers, u"Reload entry-helpers from schema"},
    {0, u""},
    {cmd::kCopySimplifiedXPath, u"Copy XPath (simplified)"},
    {cmd::kCopyXPath, u"Copy XPath"},
    {0, u""},
    {cmd::kCopyJSONPointer, u"Copy JSON Pointer"},
};

// Menus 305 and 307, the grid view's, after the grid command rows of the mode (see
// GridViewContext); then the path of the selected box in the mode's form.
constexpr LMenuItem kGridViewEditRows[] = {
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

// The grid's command rows of a menu (JSON for 305, XML for 307) in their order, then the edit
// rows: the one source of the grid view's context menu. The JSON Schema view's commands share
// the number range but not this menu.
std::span<const LMenuItem> GridViewContext(LMenu menu) {
    const auto build = [](LMenu which) {
        std::vector<LMenuItem> items;
        for (const LCommandInfo& info : GridCommandRows())
            if (info.menu == which)
                items.push_back({info.id, info.text});
        items.push_back({0, u""});
        items.insert(items.end(), std::begin(kGridViewEditRows), std::end(kGridViewEditRows));
        items.push_back({0, u""});
        if (which == LMenu::JSON)
            items.push_back({cmd::kCopyJSONPointer, u"Copy JSON Pointer"});
        else
            items.push_back({cmd::kCopySimplifiedXPath, u"Copy XPath (simplified)"});
        return items;
    };
    static const std::vector<LMenuItem> json = build(LMenu::JSON);
    static const std::vector<LMenuItem> xml = build(LMenu::XML);
    return menu == LMenu::JSON ? std::span<const LMenuItem>(json) : std::span<const LMenuItem>(xml);
}

} // namespace

std::span<const LCommandInfo> GetCommandTable() {
    // The features in menu order: a menu shows its rows in this order.
    static const std::vector<LCommandInfo> table = [] {
        std::vector<LCommandInfo> rows;
        for (std::span<const LCommandInfo> feature :
             {FileCommandRows(),           LargeFileViewerCommandRows(),
              EditCommandRows(),           HelpCommandRows(),
              WindowCommandRows(),         ViewCommandRows(),
              CheckCommandRows(),          CertificateCommandRows(),
              FindCommandRows(),           XMLCommandRows(),
              SignatureCommandRows(),      GridCommandRows(),
              ExplorerCommandRows(),       ExplorerFileCommandRows(),
              HelpLinkCommandRows(),       SchemaToolCommandRows(),
              EngineCommandRows(),         ConversionCommandRows(),
              JSONSchemaViewCommandRows(), OptionsCommandRows(),
              ToolbarCommandRows(),        EntryHelperCommandRows()})
            rows.insert(rows.end(), feature.begin(), feature.end());
        return rows;
    }();
    return table;
}

std::u16string_view MenuTitle(LMenu menu) {
    switch (menu) {
    case LMenu::File:
        return u"&File";
    case LMenu::Edit:
        return u"&Edit";
    case LMenu::View:
        return u"&View";
    case LMenu::XML:
        return u"&XML";
    case LMenu::JSON:
        return u"&JSON";
    case LMenu::FileExplorer:
        return u"File Ex&plorer";
    case LMenu::Tools:
        return u"&Tools";
    case LMenu::Help:
        return u"&Help";
    case LMenu::None:
        break;
    }
    return {};
}

const LCommandInfo* FindCommand(int id) {
    for (const LCommandInfo& info : GetCommandTable())
        if (info.id == id)
            return &info;
    return nullptr;
}

bool LRule::operator()(const LDocumentCommandState& state) const {
    bool stack[kMaxSteps] = {};
    int top = 0;
    for (int i = 0; i < m_size; ++i) {
        const Step& step = m_steps[i];
        switch (step.op) {
        case Op::Test:
            stack[top++] = step.test(state);
            break;
        case Op::And:
            --top;
            stack[top - 1] = stack[top - 1] && stack[top];
            break;
        case Op::Or:
            --top;
            stack[top - 1] = stack[top - 1] || stack[top];
            break;
        case Op::Not:
            stack[top - 1] = !stack[top - 1];
            break;
        }
    }
    return top == 1 && stack[0];
}

LEnabling EnablingOf(int id) {
    const LCommandInfo* info = FindCommand(id);
    if (!info)
        return LEnabling::Unstated;
    if (info->glue != LEnablingGlue::None)
        return LEnabling::OwnGlue;
    return info->enabled.IsStated() ? LEnabling::Rule : LEnabling::Unstated;
}

LEnablingGlue EnablingGlueOf(int id) {
    const LCommandInfo* info = FindCommand(id);
    return info ? info->glue : LEnablingGlue::None;
}

int ContextMenuCommand(const LMenuItem& item) {
    return item.id == cmd::kEditSelectAllText ? cmd::kEditSelectAll : item.id;
}

std::span<const LMenuItem> GetContextMenu(int menuId) {
    switch (menuId) {
    case kExplorerContextMenu:
        return kExplorerContext;
    case kEditorContextMenu:
        return kEditorContext;
    case kGridViewContextMenu:
        return GridViewContext(LMenu::JSON);
    case kGridViewXMLContextMenu:
        return GridViewContext(LMenu::XML);
    case kJSONSchemaViewContextMenu:
        return kJSONSchemaViewContext;
    default:
        return {};
    }
}
