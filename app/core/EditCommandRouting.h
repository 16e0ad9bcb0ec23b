// Where the standard edit commands (copy, cut, paste, select all, undo, ...) go, and whether
// they are enabled, from what the main window shows and which control has the focus. Tried in
// order: the File Explorer's list (select all only: its rows), the Large File Viewer's text
// (copy only), the Editor's active document, the XPath pane's expression editor, then a focused
// text entry. Where none of them takes it (the focus on a button or a check box of the Find
// pane, in a list, nowhere), the Editor's active document does from outside: Undo and Redo
// wherever the focus is (a text entry's own Undo first), the clipboard commands and Select All
// when the focus is in no text entry and no list (a list's keys are its own).
#pragma once

#include "app/core/MainWindowLayout.h"

struct LEditFocusState {
    LMainTabPage page = LMainTabPage::FileExplorer;
    bool explorerListFocused = false; // the File Explorer's list has the focus
    bool viewerTextFocused = false;   // the Large File Viewer's text window has the focus
    // The Editor's active document takes the command (asked only on the Editor page).
    bool documentHandles = false;
    bool xpathEditorFocused = false;
    bool textEntryFocused = false; // a single- or multi-line text entry has the focus
    bool textEntryHasSelection = false;
    bool textEntryCanUndo = false;
    bool textEntryEditable = true;
    bool listFocused = false; // a list of rows (the Results pane's, another page's) has the focus
    // The Editor's active document takes the command with the focus outside it (asked only on
    // the Editor page).
    bool documentTakesUnfocused = false;
};

// DocumentUnfocused: the active document, the focus being elsewhere.
enum class LEditTarget {
    None,
    ExplorerList,
    LargeFileViewer,
    Document,
    XPathPane,
    TextEntry,
    DocumentUnfocused
};

struct LEditDecision {
    LEditTarget target = LEditTarget::None;
    // For the update handler: the state the command shows. With the Document, DocumentUnfocused
    // or XPathPane target the receiver decides and this is not used.
    bool enabled = false;
};

bool IsEditCommand(int id);
LEditDecision RouteEditCommand(const LEditFocusState& state, int id);
