// The View commands' enabling as tables of main-window states (the toggles' by their glue's
// function, the plain rows' by their rule), and the view-switch messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/AppCommands.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "editor/core/XMLCommands.h"
#include "grid/core/CommandIds.h"
#include "grid/core/LGridDocumentController.h"
#include "platform/Utf.h"
#include "tests/app/core/CommandStates.h"

namespace {

using qv::test::Editor;
using qv::test::On;
using qv::test::With;

// An editor page with an active document shown in the given view kind. Every other field keeps its
// default.
LViewCommandState EditorWith(LViewKind kind) {
    LViewCommandState state;
    state.page = LMainTabPage::Editor;
    state.hasActiveDocument = true;
    state.viewKind = kind;
    return state;
}

// One state and one command, with the enabling and check mark OnUpdateViewCommand must report for
// them.
struct Row {
    const char* name;
    LViewCommandState state;
    int id;
    bool enabled;
    int checked; // -1: no check mark set, 0 or 1: the mark
};

// Returns a changed copy and leaves the original alone. It takes a plain function pointer, so only
// captureless lambdas fit. It accepts LViewCommandState only, so the LDocumentCommandState rows
// further down use qv::test::With.
LViewCommandState With(LViewCommandState state, void (*change)(LViewCommandState&)) {
    change(state);
    return state;
}

// The plain rows (move, folds, Go to line) state their rule over the main window's state.
struct RuleRow {
    const char* name;
    LDocumentCommandState state;
    int id;
    bool enabled;
};

TEST(ViewCommands, EnablingFollowsThePageTheDocumentAndItsView) {
    // The none state has no page and no document. editorEmpty is the editor page with no document
    // open.
    const LViewCommandState none{};
    LViewCommandState editorEmpty;
    editorEmpty.page = LMainTabPage::Editor;
    const LViewCommandState text = EditorWith(LViewKind::Text);
    const LViewCommandState grid = EditorWith(LViewKind::Grid);
    const LViewCommandState schema = EditorWith(LViewKind::JSONSchema);
    const LViewCommandState large = EditorWith(LViewKind::LargeFile);
    const LViewCommandState textWrapped = With(text, [](LViewCommandState& s) { s.wordWrap = true; });
    // This keeps the document and the text view but shows another page. The split toggle stays
    // enabled there while the view switches do not.
    LViewCommandState explorerWithDocument = text;
    explorerWithDocument.page = LMainTabPage::FileExplorer;
    // Split is set on an otherwise empty state, so the toggle stays enabled, and checked, to join
    // the panes again with no document.
    const LViewCommandState split = With(none, [](LViewCommandState& s) { s.split = true; });
    const LViewCommandState jsonText =
        With(text, [](LViewCommandState& s) { s.contentFormat = LContentFormat::JSON; });
    const LViewCommandState otherText =
        With(text, [](LViewCommandState& s) { s.contentFormat = LContentFormat::Other; });
    const LViewCommandState yamlText =
        With(text, [](LViewCommandState& s) { s.contentFormat = LContentFormat::YAML; });

    // The plain text state is treated as XML, so the schema view is refused from it. It is offered
    // from JSON text and from text of no known format. The large-file view permits no switch, and
    // the display toggles work only in the text view.
    const Row rows[] = {
        {"no split without a document", none, cmd::kToggleSplit, false, 0},
        {"no split of an empty editor", editorEmpty, cmd::kToggleSplit, false, 0},
        {"split with a document, from any page", explorerWithDocument, cmd::kToggleSplit, true, 0},
        {"split checked, and joined again without a document", split, cmd::kToggleSplit, true, 1},
        {"text view checked", text, cmd::kSwitchToTextView, true, 1},
        {"grid from text", text, cmd::kSwitchToGridView, true, 0},
        {"schema from JSON text", jsonText, cmd::kSwitchToJSONSchemaView, true, 0},
        {"schema from text of no known format", otherText, cmd::kSwitchToJSONSchemaView, true, 0},
        {"no schema view of an XML document", text, cmd::kSwitchToJSONSchemaView, false, 0},
        {"no schema view of a YAML document", yamlText, cmd::kSwitchToJSONSchemaView, false, 0},
        {"grid of a YAML document", yamlText, cmd::kSwitchToGridView, true, 0},
        {"schema view checked", schema, cmd::kSwitchToJSONSchemaView, true, 1},
        {"grid view checked", grid, cmd::kSwitchToGridView, true, 1},
        {"no switch out of the large-file view", large, cmd::kSwitchToTextView, false, 0},
        {"no switch without a document", editorEmpty, cmd::kSwitchToGridView, false, 0},
        {"no switch outside the editor", explorerWithDocument, cmd::kSwitchToTextView, false, 0},
        {"wrap in the text view", textWrapped, cmd::kToggleWordWrap, true, 1},
        {"wrap off", text, cmd::kToggleWordWrap, true, 0},
        {"wrap disabled in the grid", grid, cmd::kToggleWordWrap, false, 0},
        {"line numbers disabled in the schema view", schema, cmd::kToggleLineNumbers, false, 0},
        {"whitespace without a document", editorEmpty, cmd::kToggleWhitespace, false, 0},
    };
    // Every view command must report a change. A checked value of -1 expects no mark, while 0 or 1
    // expects that exact mark.
    for (const Row& row : rows) {
        const LDocumentCommandUpdate update = OnUpdateViewCommand(row.state, row.id);
        EXPECT_TRUE(update.change) << row.name;
        EXPECT_EQ(update.enabled, row.enabled) << row.name;
        if (row.checked < 0)
            EXPECT_FALSE(update.checked.has_value()) << row.name;
        else
            EXPECT_EQ(update.checked, std::optional<bool>(row.checked == 1)) << row.name;
    }
    // File Save is not a view command, so OnUpdateViewCommand reports no change for it.
    EXPECT_FALSE(OnUpdateViewCommand(text, cmd::kFileSave).change);

    // The states for the rule rows come from the CommandStates helpers: On sets only the page, and
    // Editor sets an editor with a document in the given view.
    const LDocumentCommandState windowEmpty = On(LMainTabPage::Editor);
    const LDocumentCommandState windowText = Editor(LViewKind::Text);
    const LDocumentCommandState windowGrid = Editor(LViewKind::Grid);
    const auto fold = [](LDocumentCommandState& s) { s.canFoldAtSelection = true; };
    LDocumentCommandState windowExplorer = windowText; // what the Editor page left filled
    windowExplorer.page = LMainTabPage::FileExplorer;
    const LDocumentCommandState windowViewer = On(LMainTabPage::LargeFileViewer);
    const LDocumentCommandState windowViewerWithFile =
        With(windowViewer, [](LDocumentCommandState& s) { s.largeFileViewerHasFile = true; });
    // Moving a pane needs an editor-page document and is refused in the viewer. Folding needs a
    // fold at the selection, the editor page and a view other than the schema view. Go to line
    // works in the text view, or in the viewer once it holds a file.
    const RuleRow ruled[] = {
        {"no move without a document", windowEmpty, cmd::kMoveToRightPane, false},
        {"move right", windowText, cmd::kMoveToRightPane, true},
        {"no move outside the editor", windowExplorer, cmd::kMoveToRightPane, false},
        {"no move in the viewer", windowViewerWithFile, cmd::kMoveToLeftPane, false},
        {"move left", windowText, cmd::kMoveToLeftPane, true},
        {"collapse on a fold header", With(windowText, fold), cmd::kCollapseLine, true},
        {"expand off a fold header", windowText, cmd::kExpandLine, false},
        {"children on a selected box", With(windowGrid, fold), cmd::kCollapseLineAndChildren, true},
        {"grid without selection", windowGrid, cmd::kExpandLineAndChildren, false},
        {"no folding in the schema view", With(Editor(LViewKind::JSONSchema), fold), cmd::kCollapseLine,
         false},
        {"folds only in the editor page", With(windowExplorer, fold), cmd::kExpandLine, false},
        {"expand all of a document", windowGrid, cmd::kExpandAll, true},
        {"no expand all without a document", windowEmpty, cmd::kExpandAll, false},
        {"no expand all in the large-file view", Editor(LViewKind::LargeFile), cmd::kExpandAll, false},
        {"expand all elsewhere", windowExplorer, cmd::kExpandAll, false},
        {"go to line in the text view", windowText, cmd::kGoToLine, true},
        {"go to line in the grid", windowGrid, cmd::kGoToLine, false},
        {"go to line without a document", windowEmpty, cmd::kGoToLine, false},
        {"go to line in the viewer with a file", windowViewerWithFile, cmd::kGoToLine, true},
        {"go to line in the empty viewer", windowViewer, cmd::kGoToLine, false},
        {"go to line in the explorer", windowExplorer, cmd::kGoToLine, false},
    };
    // Every rule row's command must have a rule. A rule never sets a check mark.
    for (const RuleRow& row : ruled) {
        const std::optional<LDocumentCommandUpdate> update = UpdateByRule(row.id, row.state);
        ASSERT_TRUE(update.has_value()) << row.name;
        EXPECT_TRUE(update->change) << row.name;
        EXPECT_EQ(update->enabled, row.enabled) << row.name;
        EXPECT_FALSE(update->checked.has_value()) << row.name;
    }
}

// The command table marks a row's glue as ViewCommands exactly for the ids IsViewCommand accepts.
// The count of such rows is fixed at nine.
TEST(ViewCommands, EveryRowIsAViewCommandAndTheSwitchesNameTheirViewAndMessage) {
    int rows = 0;
    for (const LCommandInfo& info : GetCommandTable())
        if (IsViewCommand(info.id)) {
            ++rows;
            EXPECT_EQ(info.glue, LEnablingGlue::ViewCommands) << info.id;
        } else {
            EXPECT_NE(info.glue, LEnablingGlue::ViewCommands) << info.id;
        }
    EXPECT_EQ(rows, 9); // the toggles: split, the three view switches, the five display options
    // A view switch maps to the view it opens, and a toggle maps to None.
    EXPECT_EQ(ViewKindOfCommand(cmd::kSwitchToGridView), LViewKind::Grid);
    EXPECT_EQ(ViewKindOfCommand(cmd::kSwitchToJSONSchemaView), LViewKind::JSONSchema);
    EXPECT_EQ(ViewKindOfCommand(cmd::kToggleSplit), LViewKind::None);
    // Only the grid and schema switches have a failure message. Switching back to text gives an
    // empty one.
    EXPECT_EQ(qv::U8(ViewSwitchFailureMessage(cmd::kSwitchToGridView)),
              "Unable to switch to GridView. Please check for well-formed errors!");
    EXPECT_EQ(qv::U8(ViewSwitchFailureMessage(cmd::kSwitchToJSONSchemaView)),
              "Unable to switch to JSON Schema view. Please check for well-formed errors!");
    EXPECT_TRUE(ViewSwitchFailureMessage(cmd::kSwitchToTextView).empty());
}

TEST(ViewCommands, ContextMenusOfTheViewsListTheirRows) {
    // Flattens a context menu into its command ids, where 0 marks a separator.
    const auto ids = [](int menu) {
        std::vector<int> out;
        for (const LMenuItem& item : GetContextMenu(menu))
            out.push_back(item.id);
        return out;
    };
    EXPECT_EQ(ids(kJSONSchemaViewContextMenu),
              (std::vector<int>{cmd::kMoveToRightPane, cmd::kMoveToLeftPane, 0, cmd::kSchemaExpandAll,
                                cmd::kSchemaCollapseAll, 0, cmd::kGenerateJSONSchemaDocumentation, 0,
                                cmd::kFileSave}));
    const std::vector<int> editor = ids(kEditorContextMenu);
    // Only items 8 through 12 of the editor menu are compared, after making sure it has at least
    // 13 items.
    ASSERT_GE(editor.size(), 13u);
    EXPECT_EQ(std::vector<int>(editor.begin() + 8, editor.begin() + 13),
              (std::vector<int>{0, cmd::kMoveToRightPane, cmd::kMoveToLeftPane, 0, cmd::kFileSave}));
    // The grid's menus: the mode's grid command rows, then the edit rows shared by both, then
    // the selected box's path in the mode's form (Copy JSON Pointer, Copy XPath (simplified)).
    const std::vector<int> tail{0,
                                cmd::kEditUndo,
                                cmd::kEditRedo,
                                0,
                                cmd::kEditCut,
                                cmd::kEditCopy,
                                cmd::kEditPaste,
                                0,
                                cmd::kMoveToRightPane,
                                cmd::kMoveToLeftPane,
                                0,
                                cmd::kFileSave,
                                0};
    // Appends the shared edit, move and save rows after the mode's own rows, then the path-copy
    // row that ends each grid menu.
    const auto withTail = [&](std::vector<int> rows, int path) {
        rows.insert(rows.end(), tail.begin(), tail.end());
        rows.push_back(path);
        return rows;
    };
    // The JSON grid menu ends with Copy JSON Pointer and the XML grid menu with Copy XPath
    // (simplified). Both share the same middle rows.
    EXPECT_EQ(ids(kGridViewContextMenu),
              withTail({gridcmd::kInsertObject, gridcmd::kAppendObject, gridcmd::kInsertArray,
                        gridcmd::kAppendArray, gridcmd::kInsertValue, gridcmd::kAppendValue,
                        gridcmd::kCopyMinimizedJSON},
                       cmd::kCopyJSONPointer));
    EXPECT_EQ(
        ids(kGridViewXMLContextMenu),
        withTail({gridcmd::kAddXMLDeclaration, gridcmd::kInsertElementBefore, gridcmd::kInsertElementAfter,
                  gridcmd::kInsertValueBefore, gridcmd::kAppendChildElement, gridcmd::kAppendChildValue},
                 cmd::kCopySimplifiedXPath));
}

} // namespace
