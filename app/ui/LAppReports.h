// The Results pane's owner: it puts the Results pane and the Reports tab into the main window and
// is the one that shows results there. Results come one way: a document's from its events (the
// pane shows the selected page's results, which for the Editor page are the active document's;
// published results go to the Reports tab as they are), a page's own from the page
// (PageResultsChanged, ShowPageResults, AddToReportsTab). It copies the pane's results as XML and
// shows the report dialog (also for the command-line validation, before any main window
// exists). It gives the Reports page its page commands: the Results pane shows nothing for that
// page, and the page has nothing to check, reload or open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/LDocumentEvents.h"
#include "app/core/LPageCommands.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/QuorvinGantryReportDlg.h"

class CMainFrame;
class LAppSettingsData;
class LQuorvinResultsPane;
class LValidateResults;
class LReportCtrlValidatorWndParentInterface;
class wxWindow;

class LAppReports : public LQuorvinGantryReportDlgInterface,
                    public LPageCommands,
                    public LDocumentEventsListener {
public:
    // Opens a results object's file in the editor with those results (the report dialog's
    // "View file").
    using OpenFile = std::function<void(const LValidateResults& results)>;

    LAppReports(const LAppSettingsData& settings, LDocumentEvents& events, OpenFile openFile);
    ~LAppReports() override;
    LAppReports(const LAppReports&) = delete;
    LAppReports& operator=(const LAppReports&) = delete;

    // Creates the Results pane; the Reports tab page's window comes when the page first shows,
    // a report is added or the window has been drawn (the start draws no page it does not show).
    void CreateWindows(CMainFrame& frame);
    // What the Reports tab's "Open" does with the report text (kept for a window made later).
    void SetReportsOpenText(LQuorvinReportsParentWnd::OpenText openText);
    // Registers the Reports page's commands and follows the window's selected page (null: takes
    // them back).
    void AttachPageCommands(LPageCommandsRegistry* pages, CMainFrame* frame);
    // The window is going away (the pane and the page go with it).
    void WindowsDestroyed();

    LQuorvinResultsPane* GetResultsPane() const { return m_pane; }
    // The Results pane stands (it does from CreateWindows until the window goes).
    bool HasResultsPane() const { return m_pane != nullptr; }
    // The Results pane shows results (false without a pane).
    bool ShowsResults() const;
    // What the pane's row stands for: its result's index in the results shown, negative for a row
    // of none (a headline); -1 without a pane.
    int ResultIndexOfRow(int row) const;
    // The pane's rows lead nowhere any more when rows handed them (with ShowPageResults).
    void ReleaseRows(const LReportCtrlValidatorWndParentInterface* rows);
    // The Reports tab's window, made now if it was not yet (null without a main window).
    LQuorvinReportsParentWnd* GetReportsTab();

    // The selected page's own results changed (a run over the explorer's files, a large-file
    // check): the pane shows what the page answers and comes forward as asked.
    void PageResultsChanged(LResultsForward forward = LResultsForward::Stay);
    // A page shows these results now (null: nothing), within the display limit.
    void ShowPageResults(const LPageResults& shown);
    // The pane shows nothing until the next results (a check about to run).
    void EmptyResultsPane();
    // The Reports tab keeps the results (shared, unchanged).
    void AddToReportsTab(std::shared_ptr<const LValidateResults> results);
    // A copy of results the caller keeps goes to the Reports tab.
    void AddToReportsTab(const LValidateResults& results);
    // Results taken over by the Reports tab, in their order, laid out once.
    void AddToReportsTab(std::vector<std::unique_ptr<LValidateResults>> results);
    // The Results pane's results as report XML on the clipboard.
    bool CopyResultsAsXML();
    // The start-up messages in the Results pane, the file list focused.
    void ShowStartupMessages(const LValidateResults& messages);

    // The report dialog over the results; host: this object ("View file") or none.
    static void ShowReportDialog(const std::vector<const LValidateResults*>& results, wxWindow* parent,
                                 const std::u16string& caption, bool showFilesList,
                                 LQuorvinGantryReportDlgInterface* host);

    std::u16string GetActionCaption() override { return u"View file"; }
    void OnReportAction(LReportCtrlValidatorWnd* window) override;
    bool IsActionEnabled(LReportCtrlValidatorWnd* window, bool& enable) override;

    // LPageCommands of the Reports page. Its checks do nothing, except that a JSON check empties
    // the Results pane as every page without a document does.
    void RunCheck(LCheckKind kind) override;
    void FillCommandState(LDocumentCommandState&) override {}
    LPageResults GetShownResults() override { return {}; }
    void Reload() override {}
    void OpenCurrentPath() override {}

    // LDocumentEventsListener: the pane follows the active document, its results and the
    // selected page; the Reports tab keeps what documents publish.
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnDocumentClosed(LDocumentInterface& document) override;
    void OnResultsChanged(LDocumentInterface& document, const LResultsPublish& how) override;
    void OnRefreshPanes(LDocumentInterface* document) override;
    void OnMainTabChanged(LMainTabPage page) override;

private:
    // The pane shows what the selected page answers; returns the results shown (null: none).
    const LValidateResults* ShowSelectedPageResults();
    // The pane comes to the front of the panes it shares its place with when forward asks it for
    // these results.
    void BringResultsPaneForward(LResultsForward forward, const LValidateResults* results);

    const LAppSettingsData& m_settings;
    OpenFile m_openFile;
    LPageCommandsRegistry* m_pages = nullptr;
    CMainFrame* m_frame = nullptr;
    LQuorvinReportsParentWnd::OpenText m_openText;
    LQuorvinResultsPane* m_pane = nullptr;
    LQuorvinReportsParentWnd* m_reportsTab = nullptr;
    CMainFrame* m_tabs = nullptr; // whose selected page the pane follows
    // The Editor page's active document: only its results are shown.
    const LDocumentInterface* m_activeDocument = nullptr;
    LDocumentEvents::Subscription m_subscription;
};
