// The editor area's View commands (split, move, switch view, display toggles, folding) and
// "Go to line..." in the Edit menu; LAppViewCommands binds them.
#include "app/core/CommandRules.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/commands/CommandRows.h"

namespace {

using M = LMenu;
using K = LCommandKind;
using T = LToolbar;

// A fold at the selection, as the text or grid view reports it.
constexpr LRule kFold = when::EditorView && (when::InTextView || when::InGridView) && when::FoldAtSelection;

// Each row ties a command id to its menu place, texts and state. A row that sets .glue and no
// .enabled rule has no state of its own: the main window's update handler passes its update to the
// enabler registered for that glue, and leaves it untouched while none is registered. Every one of
// those glue rows here is of kind Check. A row with no .menu, such as the JSON Schema one, shows
// only as its toolbar button. The four fold rows share kFold and so are enabled together, while
// Expand All needs only an editor view outside the large-file view.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kGoToLine,
     .menu = M::Edit,
     .separatorBefore = true,
     .text = u"&Go to line...",
     .status = u"Move the caret to a line of the document",
     .toolTip = u"Go to line",
     .accelerator = u"Ctrl+G",
     // The Large File Viewer's file: that page's own glue goes to the line.
     .enabled = (when::EditorView && when::InTextView) || (when::OnLargeFileViewer && when::ViewerHasFile)},
    {.id = cmd::kToggleSplit,
     .menu = M::View,
     .separatorBefore = true,
     .text = u"Split editor window",
     .status = u"Show or hide the right editor pane",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kMoveToRightPane,
     .menu = M::View,
     .text = u"Move to right editor pane",
     .status = u"Move the active document into the right editor pane",
     // Only the Editor page's document moves: elsewhere (the Large File Viewer's context menu
     // among them) it would do nothing.
     .enabled = when::EditorView},
    {.id = cmd::kMoveToLeftPane,
     .menu = M::View,
     .text = u"Move to left editor pane",
     .status = u"Move the active document into the left editor pane",
     .enabled = when::EditorView},
    {.id = cmd::kSwitchToTextView,
     .menu = M::View,
     .separatorBefore = true,
     .text = u"Text view",
     .status = u"Show the active document as text",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kSwitchToGridView,
     .menu = M::View,
     .text = u"Grid view",
     .status = u"Show the active document as a grid of boxes",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    // No menu item: a toolbar button.
    {.id = cmd::kSwitchToJSONSchemaView,
     .text = u"JSON Schema view",
     .status = u"Switch to JSON Schema view.",
     .toolTip = u"Switch to JSON Schema view",
     .toolbar = T::Main,
     .image = u"view-grid-symbolic",
     .toolbarText = u"Schema view",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kToggleWordWrap,
     .menu = M::View,
     .separatorBefore = true,
     .text = u"Wrap lines",
     .status = u"Wrap long lines at the window's edge",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kToggleLineNumbers,
     .menu = M::View,
     .text = u"Show line numbers",
     .status = u"Show or hide the line numbers",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kToggleIndentationGuides,
     .menu = M::View,
     .text = u"Show indentation guides",
     .status = u"Show or hide the indentation guides",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kToggleWhitespace,
     .menu = M::View,
     .text = u"Show whitespace",
     .status = u"Show or hide blanks and tabs",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kToggleLineEndings,
     .menu = M::View,
     .text = u"Show line endings",
     .status = u"Show or hide the line ending characters",
     .kind = K::Check,
     .glue = LEnablingGlue::ViewCommands},
    {.id = cmd::kCollapseLine,
     .menu = M::View,
     .separatorBefore = true,
     .text = u"Collapse line",
     .status = u"Collapse the fold at the caret",
     .accelerator = u"Alt+KP_Subtract",
     .enabled = kFold},
    {.id = cmd::kExpandLine,
     .menu = M::View,
     .text = u"Expand line",
     .status = u"Expand the fold at the caret",
     .accelerator = u"Alt+KP_Add",
     .enabled = kFold},
    {.id = cmd::kCollapseLineAndChildren,
     .menu = M::View,
     .text = u"Collapse line and children",
     .status = u"Collapse the fold at the caret and every fold inside it",
     .accelerator = u"Alt+KP_Divide",
     .enabled = kFold},
    {.id = cmd::kExpandLineAndChildren,
     .menu = M::View,
     .text = u"Expand line and children",
     .status = u"Expand the fold at the caret and every fold inside it",
     .accelerator = u"Alt+KP_Multiply",
     .enabled = kFold},
    {.id = cmd::kExpandAll,
     .menu = M::View,
     .text = u"Expand All",
     .status = u"Expand every fold of the document",
     .enabled = when::EditorView && !when::InLargeFileView}, // the large-file view has no folds
};

} // namespace

// Hands out the table as a read-only view over the static array, so the 17 rows stay valid for the
// whole run and a caller may keep the span. Its length comes from the array's type, so a row added
// to or taken from kRows needs no change here. Go to line is the only Edit row. Its rule accepts
// either the editor in text view or the Large File Viewer page with a file open, so the grid view
// and an empty viewer leave it disabled.
std::span<const LCommandInfo> ViewCommandRows() {
    return kRows;
}
