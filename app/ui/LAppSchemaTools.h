// The schema tools on the File Explorer's selection: "Generate Schema documentation" (the
// selected schemas, or every schema below one selected folder, through the xs3p stylesheet) and
// "Add to Schema catalog for validation". Both copy the selection before any dialog; the
// documentation of a folder is an explorer run ("Running" with Cancel, each schema in the status
// bar).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/LExplorerRunScope.h"
#include "app/core/SchemaTools.h"

class CMainFrame;
class LAppSettingsData;
class LXMLCatalog;
class LXSLEngine;
class QuorvinSchemaDocTargetDlg;
class wxCommandEvent;
struct LAppGlueContext;

class LAppSchemaTools {
public:
    LAppSchemaTools(const LAppGlueContext& context, LExplorerRunHost& runHost);
    ~LAppSchemaTools();
    LAppSchemaTools(const LAppSchemaTools&) = delete;
    LAppSchemaTools& operator=(const LAppSchemaTools&) = delete;

    // Binds the commands. Null: the window is going.
    void Attach(CMainFrame* frame);

    void GenerateSchemaDoc();
    void AddToSchemaCatalog();

    // Tests: the target dialog once it stands, before it runs; what opens a documentation file
    // (the desktop's opener by default).
    void SetDialogHook(std::function<void(QuorvinSchemaDocTargetDlg&)> hook) {
        m_dialogHook = std::move(hook);
    }
    void SetOpener(std::function<bool(const std::u16string&)> opener) { m_opener = std::move(opener); }

private:
    void DocumentFolder(LXS3PSchemaDocTask& task, const std::u16string& folder);
    void DocumentFiles(LXS3PSchemaDocTask& task, const std::vector<LExplorerRunItem>& selection);

    const LAppSettingsData& m_settings;
    LXMLCatalog* m_catalog;
    std::function<std::shared_ptr<LXSLEngine>()> m_xslEngine;
    LExplorerRunHost& m_runHost;
    CMainFrame* m_frame = nullptr;
    std::function<void(QuorvinSchemaDocTargetDlg&)> m_dialogHook;
    std::function<bool(const std::u16string&)> m_opener;
};
