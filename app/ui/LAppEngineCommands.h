// The engine commands in the main window: "Transform XSL..." (the active document into a new
// ".output" document, or the selected files into files through "Transform with XSL"),
// "Validate against a specific Schema...", "Validate W3C Schema", "Validate with Schematron"
// (F9), the two Schematron outputs, and the File Explorer's XSL tools. The decisions are
// app/core's (EngineCommands, LEngineRuns); the explorer forms run over a copy of the selection
// with the File Explorer page's "Running" dialog and Cancel.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/EngineCommands.h"
#include "app/core/LEngineRuns.h"

class CMainFrame;
class CTool;
class LCommandStateSource;
class LExplorerRunHost;
class LPageChecks;
class LDocumentOpenerServices;
class LDocumentOpening;
class LEditorDocuments;
class LStylesheetDocuments;
class LAppFileExplorer;
class LAppReports;
class LAppSettingsData;
class LQuorvinDB;
class LTransformWithXSLDlg;
class LXMLCatalog;
class LXSLEngine;
class QuorvinValidateSelectSchemaDlg;
class wxCommandEvent;
struct LAppGlueContext;

class LAppEngineCommands : private LTransformRunHost {
public:
    LAppEngineCommands(const LAppGlueContext& context, LEditorDocuments& documents,
                       LDocumentOpenerServices& opener, LExplorerRunHost& explorerPage,
                       LAppFileExplorer& explorer, LPageChecks& checks, LAppReports& reports);
    ~LAppEngineCommands() override;
    LAppEngineCommands(const LAppEngineCommands&) = delete;
    LAppEngineCommands& operator=(const LAppEngineCommands&) = delete;

    // Binds the commands. Null: the window is going.
    void Attach(CMainFrame* frame);

    void TransformXSL();
    void ValidateWithSchema();
    void Schematron();
    void SchematronOutput(bool preprocessed);
    void RunXSLTool(const CTool& tool, const std::vector<std::u16string>& selectedPaths);

    // The last stylesheet chosen in "Transform with XSL" (the dialog starts with it).
    const std::u16string& GetLastStylesheet() const { return m_lastStylesheet; }

    // Window tests drive the dialogs: called once one stands, before it runs.
    void SetTransformDialogHook(std::function<void(LTransformWithXSLDlg&)> hook) {
        m_transformHook = std::move(hook);
    }
    void SetSchemaDialogHook(std::function<void(QuorvinValidateSelectSchemaDlg&)> hook) {
        m_schemaHook = std::move(hook);
    }
    // Where outputs for the standard application go; unset: the desktop's default program.
    void SetStandardApplication(std::function<void(const std::u16string&)> open) {
        m_openStandard = std::move(open);
    }

private:
    void OnCommand(wxCommandEvent& event);
    void TransformActiveDocument();
    void TransformSelection();
    LXSLEngine* Engine() const;
    // The text of a file open in the editor (its unsaved edits).
    LOpenTextLookup OpenTextLookup() const;

    // LTransformRunHost
    void OpenInStandardApplication(const std::u16string& path) override;
    void OpenInEditor(const std::u16string& path) override;

    LAppSettingsData& m_settings;
    LQuorvinDB* m_database;
    LXMLCatalog* m_catalog;
    std::function<std::shared_ptr<LXSLEngine>()> m_engine;
    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LStylesheetDocuments& m_stylesheets;
    LExplorerRunHost& m_explorerPage;
    LAppFileExplorer& m_explorer;
    LPageChecks& m_checks;
    LAppReports& m_reports;
    CMainFrame* m_frame = nullptr;
    std::u16string m_lastStylesheet;
    std::function<void(LTransformWithXSLDlg&)> m_transformHook;
    std::function<void(QuorvinValidateSelectSchemaDlg&)> m_schemaHook;
    std::function<void(const std::u16string&)> m_openStandard;
};
