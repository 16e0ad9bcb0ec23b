// The File Explorer page's commands: its LPageCommands (F8, F7, F10 on the selected files, or
// "Find invalid XML" on one selected folder; the selected file's results in the Results pane;
// Reload; "Open current path"), Open, Select all, Invert selection, "Find invalid XML...",
// "Create XML directory structure" of the list or the selection, and the external tools
// ("Run with Tool...", filled when its menu opens). Long runs show "Running" with Cancel and
// pump events; they work on a copy of the selection, and the window does not close meanwhile.
#pragma once

#include <memory>
#include <vector>

#include "app/core/LExplorerRuns.h"
#include "app/core/LPageCommands.h"

class CMainFrame;
class CTool;
class CToolsCollection;
class LAppChecks;
class LAppDocumentCommands;
class LAppFileExplorer;
class LAppReports;
class LAppSettingsData;
class LCancelTaskDlg;
class LXMLCatalog;
class wxCloseEvent;
class wxCommandEvent;
class wxContextMenuEvent;
class wxMenu;
class wxMenuEvent;
class wxUpdateUIEvent;
class wxWindowDisabler;
struct LAppGlueContext;

class LAppExplorerPage : public LPageCommands,
                         private LExplorerRunPump,
                         private LExplorerRunStatus,
                         private LExplorerRunReport {
public:
    LAppExplorerPage(const LAppGlueContext& context, LAppFileExplorer& explorer,
                     LAppDocumentCommands& documents, LAppChecks& checks, LAppReports& reports,
                     LPageCommandsRegistry& pages);
    ~LAppExplorerPage() override;
    LAppExplorerPage(const LAppExplorerPage&) = delete;
    LAppExplorerPage& operator=(const LAppExplorerPage&) = delete;

    // Binds the commands and registers the page's commands. Null: the window is going.
    void Attach(CMainFrame* frame);
    LPumpedRunGuard& GetRunGuard() { return m_guard; }
    // The "Running" dialog while a run shows it (tests press its Cancel).
    LCancelTaskDlg* GetRunningDialog() const { return m_running; }
    // The list's context menu: menu 143 and "Run with Tool..." with the tools; the caller owns it.
    wxMenu* BuildListContextMenu();
    // Runs the tool on the selection.
    void RunTool(const CTool& tool);

    // LPageCommands
    void RunCheck(LCheckKind kind) override;
    void FillCommandState(LDocumentCommandState& state) override;
    void ShowResults(bool focusFiles, bool goToFirst) override;
    void Reload() override;
    void OpenCurrentPath() override;

private:
    std::vector<LExplorerRunItem> CopySelection(bool allWhenNone) const;
    LExplorerRunSettings RunSettings() const;
    void FindInvalid(const std::u16string& folder, bool wellFormed);

    void OnOpen(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnInvertSelection(wxCommandEvent& event);
    void OnFindInvalid(wxCommandEvent& event);
    void OnDirectoryStructure(wxCommandEvent& event);
    void OnToolCommand(wxCommandEvent& event);
    void OnUpdateToolCommand(wxUpdateUIEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnClose(wxCloseEvent& event);
    void FillToolsMenu(wxMenu* menu);
    void OnListContextMenu(wxContextMenuEvent& event);

    // LExplorerRunPump, LExplorerRunStatus, LExplorerRunReport
    void Begin(const std::u16string& text) override;
    bool PumpAndCheckCancel() override;
    void End() override;
    void SetStatusText(const std::u16string& text) override;
    void StoreResults(const LExplorerRunItem& item, std::unique_ptr<LValidateResults> results) override;
    void ShowReport(const std::u16string& caption, const std::vector<const LValidateResults*>& results,
                    bool alwaysShowFiles) override;
    void AddToReportsPage(const LValidateResults& results) override;
    void ShowMessage(const std::u16string& text) override;

    LAppSettingsData& m_settings;
    LXMLCatalog* m_catalog;
    const CToolsCollection* m_tools;
    LAppFileExplorer& m_explorer;
    LAppDocumentCommands& m_documents;
    LAppChecks& m_checks;
    LAppReports& m_reports;
    LPageCommandsRegistry& m_pages;
    CMainFrame* m_frame = nullptr;
    wxMenu* m_toolsMenu = nullptr;
    LCancelTaskDlg* m_running = nullptr;
    std::unique_ptr<wxWindowDisabler> m_disabler;
    LPumpedRunGuard m_guard;
};
