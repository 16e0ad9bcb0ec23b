// The editor's XML commands in the main window: Pretty-print XML on the active document, Copy
// XPath (full and simplified) of the caret's node, and Create XML from Schema with its dialog.
#pragma once

#include <functional>

#include "editor/core/XMLCommands.h"

class CMainFrame;
class LAppSettingsData;
class LDocumentCheckServices;
class LDocumentOpenerServices;
class LDocumentOpening;
class LEditorDocuments;
class QuorvinCreateXMLFromSchemaDlg;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppXMLCommands {
public:
    // opener: the documents it makes and the check after Pretty-print.
    LAppXMLCommands(LEditorDocuments& documents, LDocumentOpenerServices& opener, LAppSettingsData& settings);
    ~LAppXMLCommands();
    LAppXMLCommands(const LAppXMLCommands&) = delete;
    LAppXMLCommands& operator=(const LAppXMLCommands&) = delete;

    // Binds the commands. Null: the window is gone.
    void Attach(CMainFrame* frame);

    void PrettyPrintXML();
    // False when no path could be made (the user was told why).
    bool CopyXPathToClipboard(bool simplified);
    void CreateXMLFromSchema();

    // Window tests drive the dialog: called once it stands, before it runs.
    void SetDialogHook(std::function<void(QuorvinCreateXMLFromSchemaDlg&)> hook) {
        m_dialogHook = std::move(hook);
    }

private:
    void OnCommand(wxCommandEvent& event);

    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LDocumentCheckServices& m_documentChecks;
    LAppSettingsData& m_settings;
    CMainFrame* m_frame = nullptr;
    std::function<void(QuorvinCreateXMLFromSchemaDlg&)> m_dialogHook;
};
