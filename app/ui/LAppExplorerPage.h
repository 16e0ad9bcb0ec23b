// The File Explorer page's commands: its LPageCommands (F8, F7, F10 on the selected files, or
// "Find invalid XML" on one selected folder; the selected file's results in the Results pane;
// Reload; "Open current path"), Open, Select all, Invert selection, "Find invalid XML...",
// "Create XML directory structure" of the list or the selection, and the external tools
// ("Run with Tool...", filled when its menu opens). Long runs show "Running" with Cancel and
// pump events; they work on a copy of the selection, and the window does not close meanwhile.
// The tool buttons under the list run their tools; the Results pane follows the list's
// selection, and a double click on a message there opens the file at it.
// It is every two-form command's LExplorerRunHost: what a command acts on (by the page shown),
// the one copy of the selection, and the run's guard, pump, status bar, report and settings.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/DirectoryStructure.h"
#include "app/core/DocumentServices.h"
#include "app/core/LExplorerRunScope.h"
#include "app/core/LExplorerRuns.h"
#include "app/core/LPageCommands.h"
#include "editor/ui/LReportCtrlValidatorWnd.h"
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"

class CMainFrame;
class CTool;
class CToolsCollection;
class LDocumentOpening;
class LFileAssociationStore;
class LFileExtensionList;
class LAppFileExplorer;
class LAppReports;
class LAppSettingsData;
class LBackgroundJob;
class LBackgroundJobs;
class LCancelTaskDlg;
class LPumpedWork;
class LFolderListingJob;
class LNotificationHub;
class LNotifyEvent;
class LXMLCatalog;
class WSFileRecord;
class wxCloseEvent;
class wxCommandEvent;
class wxContextMenuEvent;
class wxMenu;
class wxMenuEvent;
class wxUpdateUIEvent;
class wxWindowDisabler;
struct LAppGlueContext;

class LAppExplorerPage : public LPageCommands,
                         public LExplorerRunHost,
                         private LExplorerPageHandler,
                         private LReportCtrlValidatorWndParentInterface,
                         private LExplorerRunPump,
                         private LExplorerRunStatus,
                         private LExplorerRunReport {
public:
    LAppExplorerPage(const LAppGlueContext& context, LAppFileExplorer& explorer, LDocumentOpening& opening,
                     LFileAssociationStore& associations, LAppReports& reports, LPageCommandsRegistry& pages);
    ~LAppExplorerPage() override;
    LAppExplorerPage(const LAppExplorerPage&) = delete;
    LAppExplorerPage& operator=(const LAppExplorerPage&) = delete;

    // Binds the commands and registers the page's commands. Null: the window is going.
    void Attach(CMainFrame* frame);
    // The "Running" dialog a run shows (tests press its Cancel); made when first asked for, so
    // that the start makes no hidden dialog.
    LCancelTaskDlg* GetRunningDialog();
    // The list's context menu: menu 143 and "Run with Tool..." with the tools; the caller owns it.
    wxMenu* BuildListContextMenu();
    // Runs the tool on the selection.
    void RunTool(const CTool& tool);
    // Who runs the XSL tools (LAppEngineCommands while it is attached); unset: they say they
    // cannot run.
    using XSLToolRunner = std::function<void(const CTool& tool, const std::vector<std::u16string>& paths)>;
    void SetXSLToolRunner(XSLToolRunner runner) { m_xslToolRunner = std::move(runner); }

    // LExplorerRunHost
    LCommandTarget GetCommandTarget() const override;
    LExplorerSelection CopySelection(LSelectionRows rows) const override;
    LPumpedRunGuard& GetRunGuard() override { return m_guard; }
    LExplorerRunPump& GetRunPump() override { return *this; }
    LExplorerRunStatus& GetRunStatus() override { return *this; }
    LExplorerRunReport& GetRunReport() override { return *this; }
    LExplorerRunSettings GetRunSettings() const override;
    // The copied rows alone (all rows when none is selected and allWhenNone).
    std::vector<LExplorerRunItem> CopySelection(bool allWhenNone) const {
        return CopySelection(allWhenNone ? LSelectionRows::AllWhenNone : LSelectionRows::Selected).items;
    }

    // LPageCommands
    void RunCheck(LCheckKind kind) override;
    void FillCommandState(LDocumentCommandState& state) override;
    LPageResults GetShownResults() override;
    void Reload() override;
    void OpenCurrentPath() override;

private:
    void FindInvalid(const std::u16string& folder, bool wellFormed);

    void OnOpen(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnInvertSelection(wxCommandEvent& event);
    void OnFindInvalid(wxCommandEvent& event);
    void OnDirectoryStructure(wxCommandEvent& event);
    // "Selected folder and subfolders": the tree is listed on a job, saved when it is done.
    void OnDirectoryStructureFolder(wxCommandEvent& event);
    void OnDirectoryStructureDone(const LNotifyEvent& event);
    void OnDirectoryStructureEnded(const LNotifyEvent& event);
    void StopDirectoryListing();
    void OnToolCommand(wxCommandEvent& event);
    void OnUpdateToolCommand(wxUpdateUIEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnClose(wxCloseEvent& event);
    void FillToolsMenu(wxMenu* menu);
    void OnListContextMenu(wxContextMenuEvent& event);
    bool IsExplorerPageShown() const;
    const WSFileRecord* SingleSelectedRecord() const;
    // The selection's part of the command state: a pass over the rows.
    struct SelectionState {
        int count = 0;
        bool hasFile = false;
        bool hasFolder = false;
        bool hasDrive = false;
    };
    SelectionState ReadSelectionState() const;
    // What a run gathered since the window was last served: the status text, the reports.
    void ShowRunProgress();

    // LExplorerPageHandler
    void RunToolOfButton(const CTool& tool) override;
    void OnListSelectionChanged(long row, bool selected) override;
    void OnListItemClick(long row) override;
    // LReportCtrlValidatorWndParentInterface: a double click on a message of the Results pane.
    void OnMessageDoubleClicked(int row, std::intptr_t itemData) override;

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
    LDocumentOpening& m_opening;
    LFileAssociationStore& m_associations;
    const LFileExtensionList& m_fileExtensions;
    LAppReports& m_reports;
    LPageCommandsRegistry& m_pages;
    CMainFrame* m_frame = nullptr;
    wxMenu* m_toolsMenu = nullptr;
    LCancelTaskDlg* m_running = nullptr;
    std::unique_ptr<wxWindowDisabler> m_disabler;
    // While "Running" is up the window takes no input and the rows stay as they are: the
    // selection read as the run began answers the updates that follow each file.
    std::optional<SelectionState> m_runSelection;
    std::chrono::steady_clock::time_point m_nextPump; // when a run's pump next serves the window
    // The run pumps events: the session's end asks it to stop at its next pump.
    std::unique_ptr<LPumpedWork> m_pumpedWork;
    bool m_stopAsked = false;
    std::optional<std::u16string> m_runStatus;                   // a run's status text not shown yet
    std::vector<std::unique_ptr<LValidateResults>> m_runReports; // for the Reports tab
    LPumpedRunGuard m_guard;
    LNotificationHub* m_hub;
    LBackgroundJobs* m_jobs;
    LDirectoryStructureJobs m_directoryJobs;
    std::shared_ptr<LFolderListingJob> m_directoryListing;
    std::shared_ptr<LBackgroundJob> m_directoryEntry; // in the application's background jobs
    std::function<void(const CTool&, const std::vector<std::u16string>&)> m_xslToolRunner;
};
