// The Results pane: shows one results object at a time (a copy, cut to the display limit) in a
// report window; its right-click menu copies the results as XML or clears them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/defs.h>
#include <wx/panel.h>

#include "editor/ui/LReportCtrlValidatorWnd.h"

class LValidateResults;

class LQuorvinResultsPane : public wxPanel {
public:
    // The menu's commands ("Copy results to clipboard", "Clear results").
    static constexpr int kCopyResultsCommand = wxID_COPY;
    static constexpr int kClearResultsCommand = wxID_CLEAR;
    static constexpr int kDefaultDisplayLimit = 50;

    explicit LQuorvinResultsPane(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~LQuorvinResultsPane() override;

    // Below 1: every message.
    void SetDisplayLimit(std::int32_t limit) { m_displayLimit = limit; }

    // Shows a copy of the results (null empties the pane); the caller keeps its own object.
    // parentInterface hears the report window's notifications until the next show.
    void ShowResults(const LValidateResults* results, bool focusFiles,
                     LReportCtrlValidatorWndParentInterface* parentInterface);
    void DeleteResults();
    bool HasResults() const { return !m_results.empty(); }
    // The shown copy, or null.
    const LValidateResults* GetResults() const { return m_shown.get(); }
    // The shown results as report XML on the clipboard; false when there are none or it failed.
    bool CopyResultsToClipboard();
    // "Clear results": the list, the copy, and the owner's OnResultsCleared.
    void ClearResults();

    LReportCtrlValidatorWnd* GetReportWindow() const { return m_report; }
    // The right-click menu with its entries enabled as they would be now.
    std::unique_ptr<wxMenu> CreateMenu() const;
    // Runs a command of the menu.
    void RunMenuCommand(int id);

private:
    void ShowMenu(const wxPoint& position);

    // The pane's own copy: cut to the display limit, with a row saying so.
    std::unique_ptr<LValidateResults> m_shown;
    LReportCtrlValidatorWnd::ResultsList m_results; // m_shown, for the report window
    std::int32_t m_displayLimit = kDefaultDisplayLimit;
    LReportCtrlValidatorWnd* m_report = nullptr;
    LReportCtrlValidatorWndParentInterface* m_parentInterface = nullptr;
};
