// The editor's entry helpers in the main window: "Reload entry-helpers from schema" (33040) reads
// again the schema the active document names, for its completion lists and call tips.
#pragma once

class CMainFrame;
class LAppDocumentCommands;
class wxCommandEvent;

class LAppEntryHelpers {
public:
    explicit LAppEntryHelpers(LAppDocumentCommands& documents) : m_documents(documents) {}
    LAppEntryHelpers(const LAppEntryHelpers&) = delete;
    LAppEntryHelpers& operator=(const LAppEntryHelpers&) = delete;

    // Binds the command (its enabling is the document commands'). Null: the window is gone.
    void Attach(CMainFrame* frame);
    // Reloads the active document's entry helpers on the Editor page; false when there is none.
    bool ReloadActiveDocument();

private:
    void OnReload(wxCommandEvent& event);

    LAppDocumentCommands& m_documents;
    CMainFrame* m_frame = nullptr;
};
