// The editor's entry helpers in the main window: "Reload entry-helpers from schema" reads
// again the schema the active document names, for its completion lists and call tips; a call
// tip (a window over every other) closes when a menu opens, another page shows or the main
// window loses the focus to a dialog or another program.
// The schema lookups behind completion and call tips are editor/core's (LEntryHelperSchema,
// SchemaEntryLookup, LXMLCompletion); a schema is compiled on a worker with its own validator and
// pool (LEditorAppServices::RunInBackground, a copy of the modified open documents) and adopted on
// the GUI thread unless the document went or reloaded meanwhile. The XML grid's name suggestions
// come through LookupGridSchemaNames.
#pragma once

class CMainFrame;
class LEditorDocuments;
class wxActivateEvent;
class wxAuiNotebookEvent;
class wxCommandEvent;
class wxMenuEvent;

class LAppEntryHelpers {
public:
    explicit LAppEntryHelpers(LEditorDocuments& documents) : m_documents(documents) {}
    LAppEntryHelpers(const LAppEntryHelpers&) = delete;
    LAppEntryHelpers& operator=(const LAppEntryHelpers&) = delete;

    // Binds the command (its enabling is the document commands'). Null: the window is gone.
    void Attach(CMainFrame* frame);
    // Reloads the active document's entry helpers on the Editor page; false when there is none.
    bool ReloadActiveDocument();

    // Closes every document's call tip.
    void CancelCallTips();

private:
    void OnReload(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);

    LEditorDocuments& m_documents;
    CMainFrame* m_frame = nullptr;
};
