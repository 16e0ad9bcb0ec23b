// The View and Edit menus' commands on the editor area and the active document's view: split
// and move, switching the view, the text view's display toggles, folding and "Go to line".
// The toggles' enabling and check marks as a pure function of the state their menu items read
// (the other rows state their rule in the command table).
#pragma once

#include <string_view>

#include "app/core/DocumentCommands.h"
#include "app/core/MainWindowLayout.h"
#include "editor/core/DocumentKinds.h"
#include "grid/core/CommandIds.h"

// What the view toggles' menu items read of the main window.
struct LViewCommandState {
    LMainTabPage page = LMainTabPage::FileExplorer;
    bool split = false; // the editor shows its right tab group

    // Editor page: the active document, when there is one.
    bool hasActiveDocument = false;
    LViewKind viewKind = LViewKind::Text;
    LContentFormat contentFormat = LContentFormat::XML;
    // The active view's display options (the text view's; other views report them off).
    bool wordWrap = false;
    bool lineNumbers = false;
    bool indentationGuides = false;
    bool whitespace = false;
    bool lineEndings = false;
};

// The toggles OnUpdateViewCommand decides (split, the three view switches, the display options).
bool IsViewCommand(int commandId);
LDocumentCommandUpdate OnUpdateViewCommand(const LViewCommandState& state, int commandId);

// The view kind a switch command asks for; None for another command.
LViewKind ViewKindOfCommand(int commandId);
// The warning shown when the document would not switch to the command's view; empty when the
// command has none (the text view always takes the text).
std::u16string_view ViewSwitchFailureMessage(int commandId);
