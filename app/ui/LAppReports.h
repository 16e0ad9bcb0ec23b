// The application's side of the report windows: it puts the Results pane and the Reports tab
// into the main window, shows results there, copies them, and shows the report dialog (also
// for the command-line validation, before any main window exists). It gives the Reports page
// its page commands: the Results pane shows nothing for that page, and the page has nothing to
// check, reload or open.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/LPageCommands.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/QuorvinGantryReportDlg.h"

class CMainFrame;
class LAppSettingsData;
class LQuorvinResultsPane;
class LValidateResults;
class LReportCtrlValidatorWndParentInterface;
class wxWindow;

class LAppReports : public LQuorvinGantryReportDlgInterface, public LPageCommands {
public:
    // Opens a results object's file in the editor with those results (the report dialog's
    // "View file").
    using OpenFile = std::function<void(const LValidateResults& results)>;

    LAppReports(const LAppSettingsData& settings, OpenFile openFile)
        : m_settings(settings), m_openFile(std::move(openFile)) {}
    ~LAppReports() override;
    LAppReports(const LAppReports&) = delete;
    LAppReports& operator=(const LAppReports&) = delete;

    // Creates the Results pane; the Reports tab page's window comes when the page first shows,
    // a report is added or the window has been drawn (the start draws no page it does not show).
    void CreateWindows(CMainFrame& frame);
    // What the Reports tab's "Open" does with the report text (kept for a window made later).
    void SetReportsOpenText(LQuorvinReportsParentWnd::OpenText openText);
    // Registers the Reports page's commands (null: takes them back).
    void AttachPageCommands(LPageCommandsRegistry* pages);
    // The window is going away (the pane and the page go with it).
    void WindowsDestroyed();

    LQuorvinResultsPane* GetResultsPane() const { return m_pane; }
    // The Reports tab's window, made now if it was not yet (null without a main window).
    LQuorvinReportsParentWnd* GetReportsTab();

    // Shows the results (null: empties the pane) with the display limit (below 1: all).
    void UpdateResultsPane(const LValidateResults* results, std::int32_t displayLimit, bool focusFiles,
                           LReportCtrlValidatorWndParentInterface* parentInterface);
    // A copy of the results goes to the Reports tab.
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
    void ShowResults(bool focusFiles, bool goToFirst) override;
    void Reload() override {}
    void OpenCurrentPath() override {}

private:
    const LAppSettingsData& m_settings;
    OpenFile m_openFile;
    LPageCommandsRegistry* m_pages = nullptr;
    CMainFrame* m_frame = nullptr;
    LQuorvinReportsParentWnd::OpenText m_openText;
    LQuorvinResultsPane* m_pane = nullptr;
    LQuorvinReportsParentWnd* m_reportsTab = nullptr;
};
