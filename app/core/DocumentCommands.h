// The document commands of the File menu and the explorer: the templates of the New commands,
// the main window's state the rows' enabling rules read (selected page, active document,
// explorer selection) and their evaluation.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/core/AppCommands.h"
#include "app/core/MainWindowLayout.h"
#include "editor/core/DocumentKinds.h"
#include "grid/core/CommandIds.h"

// What a New command opens: the display name, the text (empty: the view's own template for the
// format) and the content format.
struct LNewDocumentTemplate {
    int commandId;
    std::u16string_view displayName;
    std::u16string_view text;
    LContentFormat contentFormat;
    bool isJSONSchema;  // the document is marked as a JSON schema
    bool caretInBraces; // the caret goes to the empty line before the closing brace, column 2
};
// The line (1-based) of that empty line: the one before the text's last.
int TemplateCaretLine(const LNewDocumentTemplate& entry);
std::span<const LNewDocumentTemplate> GetNewDocumentTemplates();
// Null for another command.
const LNewDocumentTemplate* FindNewDocumentTemplate(int commandId);

// The main window's state as the enabling rules read it.
struct LDocumentCommandState {
    LMainTabPage page = LMainTabPage::FileExplorer;
    // The page has page commands of its own. Without them its checks, Reload and "Open current
    // path" would do nothing, so they are disabled there.
    bool pageHasOwnCommands = true;

    // Editor page: the active document, when there is one.
    bool hasActiveDocument = false;
    LViewKind viewKind = LViewKind::Text;               // of the active document
    bool largeFileEditMode = false;                     // the large-file view edits in place
    bool hasJSONSchemaPath = false;                     // a JSON schema is assigned
    bool isJSONSchema = false;                          // the document is marked as a JSON schema
    bool extensionIsJSONLD = false;                     // its extension record has type 4
    bool gridHasSelection = false;                      // grid view: at least one box selected
    bool gridHoldsJSON = false;                         // grid view: of a JSON document
    bool jsonPointerInStatus = false;                   // the application's toggle
    LContentFormat contentFormat = LContentFormat::XML; // of the active document
    // Its extension's record decided that format (else its name's extension, which calls any
    // unknown one XML: a .txt holding JSON).
    bool formatFromRecord = false;
    bool hasView = false; // it shows its view: the View menu's commands have one to act on
    // Its view reports a fold at the selection (the text view: the selection starts on a fold
    // header line).
    bool canFoldAtSelection = false;

    // The Results pane holds results (what "Copy results as XML" copies).
    bool resultsShown = false;

    // Large File Viewer page.
    bool largeFileViewerHasFile = false;

    // File Explorer page: the selection, counted under the list's lock.
    int selectedCount = 0;
    bool selectionHasFile = false;
    bool selectionHasFolder = false;
    bool selectionHasDrive = false;
    bool directoryListingRunning = false;
    // A run over the explorer's files goes on (the run guard): no command starts another.
    bool explorerRunGoing = false;
};

struct LDocumentCommandUpdate {
    bool change = true; // false: leave the item's state as it is
    bool enabled = false;
    std::optional<bool> checked; // set: the item's check mark
};

// What a row's rules say in this state: its enabling, and its check mark where it states one;
// none for a row its glue decides and a number without a row. The main window's update
// dispatcher asks this, and a command that comes anyway (an accelerator) is checked against it.
std::optional<LDocumentCommandUpdate> UpdateByRule(int commandId, const LDocumentCommandState& state);
// The same for a row found already.
std::optional<LDocumentCommandUpdate> UpdateByRule(const LCommandInfo& row,
                                                   const LDocumentCommandState& state);
// One rule's answer; none for a rule not stated.
std::optional<LDocumentCommandUpdate> UpdateByRule(const LRule& rule, const LDocumentCommandState& state);
