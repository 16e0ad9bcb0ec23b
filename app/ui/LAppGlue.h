// The application's glue: one object per feature that places the feature's windows in the main
// window and binds its commands (the editor, opening files, the File commands, the Editor page,
// checks, the Results pane's owner, changed files, the File Explorer page, grid documents), with
// what they share: the document events, the page commands and the recent files. The application
// object owns one; window tests make their own. A new feature adds its glue object here, hands it
// the narrow services it calls, and attaches it with the others.
#pragma once

#include "app/core/LDocumentEvents.h"
#include "app/core/LPageCommands.h"
#include "app/ui/LAppBatch.h"
#include "app/ui/LAppCertificateToolbar.h"
#include "app/ui/LAppChangedOnDisk.h"
#include "app/ui/LAppChecks.h"
#include "app/ui/LAppConversions.h"
#include "app/ui/LAppDocumentCommands.h"
#include "app/ui/LAppDocumentOpener.h"
#include "app/ui/LAppEditor.h"
#include "app/ui/LAppEditorPage.h"
#include "app/ui/LAppEngineCommands.h"
#include "app/ui/LAppEntryHelpers.h"
#include "app/ui/LAppExplorerFileCommands.h"
#include "app/ui/LAppExplorerPage.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppFindReplace.h"
#include "app/ui/LAppGridDocuments.h"
#include "app/ui/LAppHelpAndExamples.h"
#include "app/ui/LAppHelpLinks.h"
#include "app/ui/LAppJSONSchemaView.h"
#include "app/ui/LAppLargeFileViewer.h"
#include "app/ui/LAppOptions.h"
#include "app/ui/LAppPreview.h"
#include "app/ui/LAppQuickAssoc.h"
#include "app/ui/LAppRecoverySnapshot.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LAppSchemaTools.h"
#include "app/ui/LAppSignatures.h"
#include "app/ui/LAppToolbars.h"
#include "app/ui/LAppUpdateCheck.h"
#include "app/ui/LAppViewCommands.h"
#include "app/ui/LAppXMLCommands.h"
#include "app/ui/LAppXPath.h"
#include "app/ui/LRecentFilesMenu.h"

class wxAuiNotebookEvent;

class LAppGlue {
public:
    explicit LAppGlue(const LAppGlueContext& context);
    ~LAppGlue();
    LAppGlue(const LAppGlue&) = delete;
    LAppGlue& operator=(const LAppGlue&) = delete;

    // Attaches every feature to the window, in order; the report windows are made before, by
    // GetReports().CreateWindows (they take part in the window's restored layout). Null: the
    // window is going (at exit), everything lets go of it.
    void Attach(CMainFrame* frame);
    CMainFrame* GetMainFrame() const { return m_frame; }

    LDocumentEvents& GetEvents() { return m_events; }
    LPageCommandsRegistry& GetPageCommands() { return m_pages; }
    LAppReports& GetReports() { return m_reports; }
    LAppEditor& GetEditor() { return m_editor; }
    LAppDocumentOpener& GetOpener() { return m_opener; }
    LAppDocumentCommands& GetDocumentCommands() { return m_documentCommands; }
    LAppChangedOnDisk& GetChangedOnDisk() { return m_changedOnDisk; }
    LAppFindReplace& GetFindReplace() { return m_findReplace; }
    LAppXPath& GetXPath() { return m_xpath; }
    LAppXMLCommands& GetXMLCommands() { return m_xmlCommands; }
    LAppEngineCommands& GetEngineCommands() { return m_engineCommands; }
    LAppQuickAssoc& GetQuickAssoc() { return m_quickAssoc; }
    LAppGridDocuments& GetGridDocuments() { return m_gridDocuments; }
    LAppFileExplorer& GetFileExplorer() { return m_fileExplorer; }
    LAppExplorerPage& GetExplorerPage() { return m_explorerPage; }
    LAppSchemaTools& GetSchemaTools() { return m_schemaTools; }
    LAppBatch& GetBatch() { return m_batch; }
    LAppLargeFileViewer& GetLargeFileViewer() { return m_largeFileViewer; }
    LAppSignatures& GetSignatures() { return m_signatures; }
    LAppCertificateToolbar& GetCertificateToolbar() { return m_certificateToolbar; }
    LAppConversions& GetConversions() { return m_conversions; }
    LAppOptions& GetOptions() { return m_options; }
    LAppToolbars& GetToolbars() { return m_toolbars; }
    LAppHelpLinks& GetHelpLinks() { return m_helpLinks; }
    LAppUpdateCheck& GetUpdateCheck() { return m_updateCheck; }
    LAppExplorerFileCommands& GetExplorerFileCommands() { return m_explorerFileCommands; }
    LAppHelpAndExamples& GetHelpAndExamples() { return m_helpAndExamples; }
    LAppPreview& GetPreview() { return m_preview; }
    LAppRecoverySnapshot& GetRecoverySnapshot() { return m_recoverySnapshot; }

private:
    void OnMainPageChanged(wxAuiNotebookEvent& event);

    // First: the features subscribe to it and register with it.
    LDocumentEvents m_events;
    LPageCommandsRegistry m_pages;
    LRecentFilesMenu m_recentFiles;
    LAppReports m_reports;
    LAppChecks m_checks;
    LAppEditor m_editor;
    LAppDocumentOpener m_opener;
    LAppDocumentCommands m_documentCommands;
    LAppEditorPage m_editorPage;
    LAppChangedOnDisk m_changedOnDisk;
    LAppGridDocuments m_gridDocuments;
    LAppViewCommands m_viewCommands;
    LAppJSONSchemaView m_jsonSchemaView;
    LAppHelpLinks m_helpLinks;
    LAppFileExplorer m_fileExplorer;
    LAppExplorerPage m_explorerPage;
    LAppFindReplace m_findReplace;
    LAppXPath m_xpath;
    LAppXMLCommands m_xmlCommands;
    LAppLargeFileViewer m_largeFileViewer;
    LAppQuickAssoc m_quickAssoc;
    LAppSchemaTools m_schemaTools;
    LAppBatch m_batch;
    LAppEngineCommands m_engineCommands;
    LAppCertificateToolbar m_certificateToolbar;
    LAppSignatures m_signatures;
    LAppConversions m_conversions;
    LAppOptions m_options;
    LAppToolbars m_toolbars;
    LAppEntryHelpers m_entryHelpers;
    LAppUpdateCheck m_updateCheck;
    LAppExplorerFileCommands m_explorerFileCommands;
    LAppHelpAndExamples m_helpAndExamples;
    LAppPreview m_preview;
    LAppRecoverySnapshot m_recoverySnapshot;
    CMainFrame* m_frame = nullptr;
};
