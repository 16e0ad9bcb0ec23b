// The Large File Viewer's glue: its window in the Large File Viewer page and the page's commands
// (F8, F7, F10 of the viewer's file, results that lead to their line, Reload, "Open current
// path"), "Open in Large File Viewer..." (242) and the explorer's 238, Copy and Go to line on the
// page, the find pane's search there, and the factory of the documents' large-file views. It
// is the windows' host: the scans run on workers in the background jobs and report through the
// notification hub to the status bar's gauge; a long search pumps events with only the find
// pane's Stop taking input, and the main window does not close meanwhile. The checks of a file
// run on a worker while the window shows "Running" with Cancel, as the File Explorer's runs do.
// Scans, edit mode's copies and saves are LLargeFileIndexJobs (app/core); the window is
// LQuorvinLineBasedParentWnd (explorer/ui), which reaches the program only through its
// LLargeFileViewerHost: this class for the page, the large-file view for a document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/core/LPageCommands.h"
#include "editor/ui/LQuorvinViewFactory.h"
#include "editor/ui/LReportCtrlValidatorWnd.h"
#include "explorer/ui/LQuorvinLineBasedParentWnd.h"

class CMainFrame;
class LViewFactoryRegistry;
class LAppFileExplorer;
class LAppReports;
class LBackgroundJobs;
class LExplorerRunHost;
class LPageSearchHost;
class LPumpedWork;
class LNotificationHub;
class LLargeFileIndexJobs;
class LValidateResults;
class LXMLCatalog;
class wxCloseEvent;
class wxCommandEvent;
struct LAppGlueContext;
struct LFindSettings;
struct LFindRequest;

class LAppLargeFileViewer : public LPageCommands,
                            public LQuorvinViewFactory,
                            public LLargeFileViewerHost,
                            public LReportCtrlValidatorWndParentInterface {
public:
    LAppLargeFileViewer(const LAppGlueContext& context, LViewFactoryRegistry& viewFactories,
                        LAppReports& reports, LAppFileExplorer& explorer, LExplorerRunHost& explorerPage,
                        LPageSearchHost& findReplace, LPageCommandsRegistry& pages);
    ~LAppLargeFileViewer() override;
    LAppLargeFileViewer(const LAppLargeFileViewer&) = delete;
    LAppLargeFileViewer& operator=(const LAppLargeFileViewer&) = delete;

    // Binds the commands, registers the page's commands and the views' factory; the page's
    // window comes once the main window has been drawn, or sooner when the page shows or opens
    // a file (the start draws no page it does not show). Null: the window is going; scans on
    // their way are stopped.
    void Attach(CMainFrame* frame);
    // The page's window, made now if it was not yet.
    LQuorvinLineBasedParentWnd* GetWindow();

    // Opens the file in the page (with results kept for it, null: none); the page comes to the
    // front once it is indexed.
    bool OpenInLargeFileViewer(const std::u16string& path, const LValidateResults* results);
    // The find pane's search on the page.
    void FindOnPage(const LFindSettings& settings, bool fromCaret);
    const LValidateResults* GetResults() const { return m_results.get(); }
    bool IsSearchRunning() const { return m_searchRuns > 0; }

    // LPageCommands
    void RunCheck(LCheckKind kind) override;
    void FillCommandState(LDocumentCommandState& state) override;
    LPageResults GetShownResults() override;
    void Reload() override;
    void OpenCurrentPath() override;

    // LQuorvinViewFactory
    std::unique_ptr<LQuorvinView> CreateView(LViewKind kind, LQuorvinDocument& document,
                                             wxWindow* parent) override;

    // LLargeFileViewerHost
    std::uint64_t StartFileWork(const std::u16string& title, std::uint64_t size, Work work,
                                WorkProgress progress, WorkEnded ended) override;
    void StopFileWork(std::uint64_t id) override;
    bool CancelFileWork(std::uint64_t id) override;
    bool FinishFileWork(std::uint64_t id, bool bounded) override;
    void ShowProgress(int percent) override;
    void SetStatusMessage(const std::u16string& text) override;
    void BeginSearchRun() override;
    bool PumpSearchRun(int percent) override;
    void EndSearchRun() override;
    void FindNext(LQuorvinLineBasedParentWnd& window) override;
    void ShowPositionStatus(LQuorvinLineBasedParentWnd& window, const std::u16string& text) override;
    void ShowContextMenu(LQuorvinLineBasedParentWnd& window, wxWindow* at, const wxPoint& point) override;
    bool TakeEditNotice() override { return false; }
    void OnFileOpened(LQuorvinLineBasedParentWnd& window, bool ok) override;
    void OnSaveRunning(LQuorvinLineBasedParentWnd&, bool) override {}
    void OnFileSaved(LQuorvinLineBasedParentWnd&) override {}
    // The checks of the page and of the documents' views, on a worker under the File Explorer
    // page's "Running" dialog and run guard: the window is disabled but Cancel, and stays shown.
    void RunFileCheck(LLargeFileCheck check, const CheckWork& work) override;

    // LReportCtrlValidatorWndParentInterface: a result row, clicked or selected by the keyboard,
    // leads to its line.
    void OnMessageSelected(LReportCtrlValidatorWnd* window, bool& allowDefault) override;
    void OnMessageClicked(int row, std::intptr_t itemData, bool& allowDefault) override;
    // Goes to the row's place and gives the text the keyboard.
    void OnMessageDoubleClicked(int row, std::intptr_t itemData) override;
    void OnResultsCleared() override;

private:
    class EditReceiver;
    class InputFilter;

    void OnOpenFromDialog(wxCommandEvent& event);
    void OnOpenFromExplorer(wxCommandEvent& event);
    void OnGoToLine(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    bool OnViewerPage() const;
    // The result's index in the kept results (a row's item data).
    void GoToResult(std::intptr_t index);

    LXMLCatalog* m_catalog;
    LNotificationHub* m_hub;
    LBackgroundJobs* m_jobs;
    LViewFactoryRegistry& m_viewFactories;
    LAppReports& m_reports;
    LAppFileExplorer& m_explorer;
    LExplorerRunHost& m_explorerPage;
    LPageSearchHost& m_findReplace;
    LPageCommandsRegistry& m_pages;
    CMainFrame* m_frame = nullptr;
    LQuorvinLineBasedParentWnd* m_window = nullptr;
    std::unique_ptr<LLargeFileIndexJobs> m_indexJobs;
    std::unique_ptr<EditReceiver> m_editReceiver;
    std::unique_ptr<InputFilter> m_inputFilter;
    std::unique_ptr<LPumpedWork> m_pumpedWork;
    std::shared_ptr<const LValidateResults> m_results;  // of the last check, or given with the file
    std::unique_ptr<LValidateResults> m_pendingResults; // given with a file still being indexed
    int m_searchRuns = 0;
    std::int64_t m_lastPump = 0;
};
