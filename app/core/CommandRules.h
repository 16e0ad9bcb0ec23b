// The tests a command row's rule is made of, each over the main window's state
// (LDocumentCommandState), and the rules many rows share. A row joins them with &&, || and !:
//   .enabled = when::EditorDocument && !when::InLargeFileView || when::ExplorerFiles
// A test names one fact; what a page shows is read only together with that page's test.
#pragma once

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"

namespace when {

using S = LDocumentCommandState;

inline constexpr LRule Always{[](const S&) { return true; }, LRule::Nothing};

// The selected page.
inline constexpr LRule OnEditor{[](const S& s) { return s.page == LMainTabPage::Editor; }, LRule::State};
inline constexpr LRule OnLargeFileViewer{[](const S& s) { return s.page == LMainTabPage::LargeFileViewer; },
                                         LRule::State};
inline constexpr LRule OnExplorer{[](const S& s) { return s.page == LMainTabPage::FileExplorer; },
                                  LRule::Explorer};
// Without page commands of its own a page's checks, Reload and "Open current path" would do
// nothing.
inline constexpr LRule PageHasOwnCommands{[](const S& s) { return s.pageHasOwnCommands; }, LRule::State};

// The Editor page's active document, and what the rest of its tests read of it.
inline constexpr LRule EditorDocument{
    [](const S& s) { return s.page == LMainTabPage::Editor && s.hasActiveDocument; }, LRule::State};
inline constexpr LRule HasView{[](const S& s) { return s.hasView; }, LRule::State};
inline constexpr LRule InTextView{[](const S& s) { return s.viewKind == LViewKind::Text; }, LRule::State};
inline constexpr LRule InGridView{[](const S& s) { return s.viewKind == LViewKind::Grid; }, LRule::State};
inline constexpr LRule InJSONSchemaView{[](const S& s) { return s.viewKind == LViewKind::JSONSchema; },
                                        LRule::State};
inline constexpr LRule InLargeFileView{[](const S& s) { return s.viewKind == LViewKind::LargeFile; },
                                       LRule::State};
inline constexpr LRule LargeFileEditing{[](const S& s) { return s.largeFileEditMode; }, LRule::State};
inline constexpr LRule XMLContent{[](const S& s) { return s.contentFormat == LContentFormat::XML; },
                                  LRule::State};
inline constexpr LRule JSONContent{[](const S& s) { return s.contentFormat == LContentFormat::JSON; },
                                   LRule::State};
// XML by its extension's record: the JSON menu has nothing to act on (a .txt of JSON is XML by
// its name alone).
inline constexpr LRule XMLByRecord{
    [](const S& s) { return s.contentFormat == LContentFormat::XML && s.formatFromRecord; }, LRule::State};
inline constexpr LRule SchemaAssigned{[](const S& s) { return s.hasJSONSchemaPath; }, LRule::State};
inline constexpr LRule MarkedAsSchema{[](const S& s) { return s.isJSONSchema; }, LRule::State};
inline constexpr LRule JSONLDExtension{[](const S& s) { return s.extensionIsJSONLD; }, LRule::State};
inline constexpr LRule GridHoldsJSON{[](const S& s) { return s.gridHoldsJSON; }, LRule::State};
inline constexpr LRule GridHasSelection{[](const S& s) { return s.gridHasSelection; }, LRule::State};
inline constexpr LRule PointerInStatus{[](const S& s) { return s.jsonPointerInStatus; }, LRule::State};
inline constexpr LRule FoldAtSelection{[](const S& s) { return s.canFoldAtSelection; }, LRule::State};
inline constexpr LRule ResultsShown{[](const S& s) { return s.resultsShown; }, LRule::State};

// The Large File Viewer page.
inline constexpr LRule ViewerHasFile{[](const S& s) { return s.largeFileViewerHasFile; }, LRule::State};

// The File Explorer page's selection.
inline constexpr LRule NothingSelected{[](const S& s) { return s.selectedCount == 0; }, LRule::Explorer};
inline constexpr LRule AnySelected{[](const S& s) { return s.selectedCount > 0; }, LRule::Explorer};
inline constexpr LRule OneSelected{[](const S& s) { return s.selectedCount == 1; }, LRule::Explorer};
inline constexpr LRule SelectionHasFile{[](const S& s) { return s.selectionHasFile; }, LRule::Explorer};
inline constexpr LRule SelectionHasFolder{[](const S& s) { return s.selectionHasFolder; }, LRule::Explorer};
inline constexpr LRule SelectionHasDrive{[](const S& s) { return s.selectionHasDrive; }, LRule::Explorer};
inline constexpr LRule ExplorerRunGoing{[](const S& s) { return s.explorerRunGoing; }, LRule::State};
inline constexpr LRule ListingRuns{[](const S& s) { return s.directoryListingRunning; }, LRule::Explorer};

// ---- rules many rows share ----------------------------------------------------------------

// ... of XML content, not a large-file view editing in place.
inline constexpr LRule XMLDocument = EditorDocument && XMLContent && !LargeFileEditing;
// ... in the grid view, holding JSON.
inline constexpr LRule JSONGrid = EditorDocument && InGridView && GridHoldsJSON;
// The File Explorer shows a selection holding a file.
inline constexpr LRule ExplorerFiles = OnExplorer && AnySelected && SelectionHasFile;
inline constexpr LRule ExplorerOneFile = OnExplorer && OneSelected && SelectionHasFile;
inline constexpr LRule ExplorerOneFolder = OnExplorer && OneSelected && SelectionHasFolder;
// A selection of files only (no folder, no drive).
inline constexpr LRule ExplorerOnlyFiles =
    OnExplorer && AnySelected && !SelectionHasFolder && !SelectionHasDrive;
// An editor document with its view: what the View menu's commands act on.
inline constexpr LRule EditorView = EditorDocument && HasView;
// An editor document outside the large-file view.
inline constexpr LRule EditorDocumentNotLarge = EditorDocument && !InLargeFileView;
// An editor document a check reads: the large-file view checks only while it does not edit.
inline constexpr LRule CheckableDocument = EditorDocument && !(InLargeFileView && LargeFileEditing);
// What the XML checks read: the document, the viewer's file (none: nothing to check), or the File
// Explorer's selection holding a file, one folder, or nothing (the folder shown), through the
// page's own commands.
inline constexpr LRule XMLCheckTarget =
    PageHasOwnCommands && (CheckableDocument || (OnLargeFileViewer && ViewerHasFile) ||
                           (OnExplorer && (NothingSelected || SelectionHasFile)) || ExplorerOneFolder);
// An editor document the JSON menu acts on (the large-file view has no JSON tools).
inline constexpr LRule JSONMenuDocument = EditorDocumentNotLarge && !XMLByRecord;

} // namespace when
