// The File commands on the main window: New, Open..., the recent files, Save, Save as, Close,
// Close all, Reload and "Open current path" (each acting on the selected page through its page
// commands), "Open assigned schema", and the state the rows' enabling rules read
// (LCommandStateSource: the selected page fills its part). The decisions are the core's
// (DocumentCommands); this class gives it the editor's documents, the dialogs and the menus.
#pragma once

#include <string>

#include "app/core/DocumentCommands.h"
#include "app/core/DocumentServices.h"
#include "app/ui/EditorDocumentServices.h"

class CMainFrame;
class LAppReports;
class LPageCommandsRegistry;
class LRecentFilesMenu;
class wxCommandEvent;

namespace qv {
class RegistryStore;
}

class LAppDocumentCommands : public LCommandStateSource {
public:
    // store: where the recent files are kept.
    LAppDocumentCommands(LEditorDocuments& documents, LDocumentOpening& opening, LPageCommandsRegistry& pages,
                         LAppReports& reports, LRecentFilesMenu& recentFiles, qv::RegistryStore& store);
    LAppDocumentCommands(const LAppDocumentCommands&) = delete;
    LAppDocumentCommands& operator=(const LAppDocumentCommands&) = delete;

    // Binds the commands on the window and puts the recent files into its File menu. Null: the
    // window is gone (at exit).
    void Attach(CMainFrame* frame);
    LRecentFilesMenu& GetRecentFiles() { return m_recent; }
    // At exit, while the window still stands.
    void SaveRecentFiles();

    void NewDocument(int commandId);
    void OpenAssignedSchema();

    // LCommandStateSource
    LDocumentCommandState GetCommandState() const override;

private:
    void OnNew(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnClose(wxCommandEvent& event);
    void OnCloseAll(wxCommandEvent& event);
    void OnReload(wxCommandEvent& event);
    void OnOpenCurrentPath(wxCommandEvent& event);
    void OnOpenAssignedSchema(wxCommandEvent& event);

    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LPageCommandsRegistry& m_pages;
    LAppReports& m_reports;
    LRecentFilesMenu& m_recent;
    qv::RegistryStore& m_store;
    CMainFrame* m_frame = nullptr;
};
