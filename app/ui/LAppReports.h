// The application's side of the report windows: it puts the Results pane and the Reports tab
// into the main window, shows results there, copies them, and shows the report dialog (also
// for the command-line validation, before any main window exists).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/ui/QuorvinGantryReportDlg.h"

class CMainFrame;
class LQuorvinResultsPane;
class LQuorvinReportsParentWnd;
class LValidateResults;
class LReportCtrlValidatorWndParentInterface;
class wxWindow;

class LAppReports : public LQuorvinGantryReportDlgInterface {
public:
    // Opens a results object's file in the editor with those results (the report dialog's
    // "View file").
    using OpenFile = std::function<void(const LValidateResults& results)>;

    explicit LAppReports(OpenFile openFile) : m_openFile(std::move(openFile)) {}

    // Creates the Results pane and the Reports tab page in the window.
    void CreateWindows(CMainFrame& frame);
    // The window is going away (the pane and the page go with it).
    void WindowsDestroyed();

    LQuorvinResultsPane* GetResultsPane() const { return m_pane; }
    LQuorvinReportsParentWnd* GetReportsTab() const { return m_reportsTab; }

    // Shows the results (null: empties the pane) with the display limit (below 1: all).
    void UpdateResultsPane(const LValidateResults* results, std::int32_t displayLimit, bool focusFiles,
                           LReportCtrlValidatorWndParentInterface* parentInterface);
    // A copy of the results goes to the Reports tab.
    void AddToReportsTab(const LValidateResults& results);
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

private:
    OpenFile m_openFile;
    LQuorvinResultsPane* m_pane = nullptr;
    LQuorvinReportsParentWnd* m_reportsTab = nullptr;
};
