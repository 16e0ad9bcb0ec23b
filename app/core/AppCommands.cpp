/*
 * Builds the command table once from every feature's rows and answers lookups on it: by number, by
 * settings name, by the range a number falls in, and by the glue that decides a command. LRule's
 * postfix steps are evaluated here against the window's state. Context menus are fixed lists of
 * numbers, with 0 as a separator, turned into labelled items through the same table, so each label
 * is the row's own. Each list is built once, on first use, and kept for the program's life, so the
 * spans returned stay valid.
 */
#include "app/core/AppCommands.h"

#include <vector>

#include "app/core/BatchLaunch.h"
#include "app/core/CommandNumbers.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/SchemaTools.h"
#include "app/core/ToolbarLayout.h"
#include "app/core/commands/CommandRows.h"
#include "editor/core/XMLCommands.h"
#include "grid/core/CommandIds.h"
#include "grid/core/LGridDocumentController.h"

namespace {

// A context menu's rows, each labelled as its row says (ContextMenuLabel); 0 a separator.
std::vector<LMenuItem> ContextItems(std::span<const int> ids) {
    // Each id is looked up through ContextMenuCommand, so the editor's own Select all item
    // (kEditSelectAllText) takes the label of the kEditSelectAll row while keeping its own id. A 0
    // is never looked up and gets an empty label, as does an id the table lacks.
    std::vector<LMenuItem> items;
    for (int id : ids) {
        const LCommandInfo* row = id == 0 ? nullptr : FindCommand(ContextMenuCommand({id, {}}));
        items.push_back({id, row ? ContextMenuLabel(*row) : std::u16string()});
    }
    return items;
}

// Menu 143: the commands on the selected files and the list.
constexpr int kExplorerContext[] = {
    cmd::kFileOpenSelected,
    cmd::kOpenInLargeFileViewer,
    0,
    cmd::kValidate,
    cmd::kCheckXMLWellFormed,
    cmd::kCheckJSONWellFormed,
    cmd::kValidateWithSchema,
    cmd::kValidateW3CSchema,
    cmd::kSchematron,
    cmd::kGetSchematronStylesheet,
    cmd::kGetSchematronPreprocessed,
    0,
    cmd::kTransformXSL,
    0,
    cmd::kConvertXMLToJSON,
    cmd::kConvertJSONToXML,
    cmd::kConvertCSV,
    0,
    cmd::kFindInvalid,
    0,
    cmd::kGenerateSchemaDoc,
    cmd::kAddToSchemaCatalog,
    cmd::kConfigureBatch,
    0,
    cmd::kExplorerSelectAll,
    cmd::kExplorerInvertSelection,
    0,
    cmd::kExplorerCopy,
    cmd::kExplorerDelete,
    cmd::kExplorerNewFolder,
    cmd::kCopyPathToClipboard,
    0,
    cmd::kFileReload,
};

// Menu 298.
constexpr int kEditorContext[] = {
    cmd::kEditUndo,
    cmd::kEditRedo,
    0,
    cmd::kEditCut,
    cmd::kEditCopy,
    cmd::kEditPaste,
    0,
    cmd::kEditSelectAllText,
    0,
    cmd::kMoveToRightPane,
    cmd::kMoveToLeftPane,
    0,
    cmd::kFileSave,
    0,
    cmd::kOpenAssignedSchema,
    cmd::kReloadEntryHelpers,
    0,
    cmd::kCopySimplifiedXPath,
    cmd::kCopyXPath,
    0,
    cmd::kCopyJSONPointer,
};

// Menus 305 and 307, the grid view's, after the grid command rows of the mode (see
// GridViewContext); then the path of the selected box in the mode's form.
constexpr int kGridViewEditRows[] = {
    cmd::kEditUndo,        cmd::kEditRedo,       0, cmd::kEditCut,  cmd::kEditCopy, cmd::kEditPaste, 0,
    cmd::kMoveToRightPane, cmd::kMoveToLeftPane, 0, cmd::kFileSave,
};

// Menu 309, the JSON Schema view's.
constexpr int kJSONSchemaViewContext[] = {
    cmd::kMoveToRightPane,
    cmd::kMoveToLeftPane,
    0,
    cmd::kSchemaExpandAll,
    cmd::kSchemaCollapseAll,
    0,
    cmd::kGenerateJSONSchemaDocumentation,
    0,
    cmd::kFileSave,
};

// The grid's command rows of a menu (JSON for 305, XML for 307) in their order, then the edit
// rows: the one source of the grid view's context menu. The JSON Schema view's commands share
// the number range but not this menu.
std::span<const LMenuItem> GridViewContext(LMenu menu) {
    // The mode's grid rows come from GridCommandRows in their order, filtered by menu. For JSON
    // the menu is the JSON grid rows, a separator, the eleven entries of kGridViewEditRows, a
    // separator, then Copy JSON Pointer; XML ends with the simplified XPath instead.
    const auto build = [](LMenu which) {
        std::vector<int> ids;
        for (const LCommandInfo& info : GridCommandRows())
            if (info.menu == which)
                ids.push_back(info.id);
        ids.push_back(0);
        ids.insert(ids.end(), std::begin(kGridViewEditRows), std::end(kGridViewEditRows));
        ids.push_back(0);
        ids.push_back(which == LMenu::JSON ? cmd::kCopyJSONPointer : cmd::kCopySimplifiedXPath);
        return ContextItems(ids);
    };
    // Each mode's menu is built once, on the first call, and kept; the returned span points into
    // it.
    static const std::vector<LMenuItem> json = build(LMenu::JSON);
    static const std::vector<LMenuItem> xml = build(LMenu::XML);
    return menu == LMenu::JSON ? std::span<const LMenuItem>(json) : std::span<const LMenuItem>(xml);
}

} // namespace

// Rows are concatenated in the listed feature order and never changed afterwards, so pointers that
// FindCommand returns stay valid; the static is initialized only once, even when it is first
// reached from two threads.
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

// LMenu::None breaks out of the switch and gets an empty title.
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

// Linear scan in table order: if two rows shared an id, the earlier feature's row would be
// returned.
const LCommandInfo* FindCommand(int id) {
    for (const LCommandInfo& info : GetCommandTable())
        if (info.id == id)
            return &info;
    return nullptr;
}

// An empty name never matches, so rows that leave name empty can't be found by name.
const LCommandInfo* FindCommandByName(std::u16string_view name) {
    for (const LCommandInfo& info : GetCommandTable())
        if (!name.empty() && info.name == name)
            return &info;
    return nullptr;
}

// Evaluates the postfix steps with a stack of booleans: a Test pushes its answer, And and Or pop
// two and push one, and Not flips the top. For example, a && !b is stored as [a, b, Not, And]:
// push a, push b, flip b, then combine. A rule with no steps leaves the stack empty, so top == 1
// fails and the answer is false.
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

// A row of the number's own wins; only numbers without one fall back to the range's shared row, so
// that row's rule decides every certificate button or tool item.
const LCommandInfo* CommandRowOf(int id) {
    if (const LCommandInfo* info = FindCommand(id))
        return info;
    if (id >= cmd::kFirstCertificateButton && id <= cmd::kLastCertificateButton)
        return FindCommand(cmd::kCertificateSettings);
    if ((id >= cmd::kFirstToolMenuCommand && id <= cmd::kLastToolMenuCommand) ||
        (id >= cmd::kFirstToolbarTool && id <= cmd::kLastToolbarTool))
        return FindCommand(cmd::kRunToolPlaceholder);
    return nullptr;
}

// Looks only at the command's own row, without CommandRowOf's range fallback, so a certificate
// button or a tool number gives None.
LEnablingGlue EnablingGlueOf(int id) {
    const LCommandInfo* info = FindCommand(id);
    return info ? info->glue : LEnablingGlue::None;
}

// An explicit contextText wins. Otherwise each single '&' is dropped and '&&' yields one '&', so
// "Save && &Close" becomes "Save & Close"; a lone '&' at the end is dropped too.
std::u16string ContextMenuLabel(const LCommandInfo& row) {
    if (!row.contextText.empty())
        return std::u16string(row.contextText);
    std::u16string label;
    for (std::size_t i = 0; i < row.text.size(); ++i) {
        if (row.text[i] != u'&')
            label += row.text[i];
        else if (i + 1 < row.text.size() && row.text[i + 1] == u'&')
            label += row.text[++i]; // "&&" stands for '&'
    }
    return label;
}

int ContextMenuCommand(const LMenuItem& item) {
    return item.id == cmd::kEditSelectAllText ? cmd::kEditSelectAll : item.id;
}

// The three fixed menus are all built on the first call, whichever menu is asked for; the grid
// menus are built on their own first request. An unknown number gets an empty span.
std::span<const LMenuItem> GetContextMenu(int menuId) {
    static const std::vector<LMenuItem> explorer = ContextItems(kExplorerContext);
    static const std::vector<LMenuItem> editor = ContextItems(kEditorContext);
    static const std::vector<LMenuItem> jsonSchemaView = ContextItems(kJSONSchemaViewContext);
    switch (menuId) {
    case kExplorerContextMenu:
        return explorer;
    case kEditorContextMenu:
        return editor;
    case kGridViewContextMenu:
        return GridViewContext(LMenu::JSON);
    case kGridViewXMLContextMenu:
        return GridViewContext(LMenu::XML);
    case kJSONSchemaViewContextMenu:
        return jsonSchemaView;
    default:
        return {};
    }
}
