// The Reports tab page: collects the results of every check, lists them as files and opens the
// selected ones as one report XML document.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "editor/ui/LReportCtrlValidatorWnd.h"

class wxButton;

class LQuorvinReportsParentWnd : public wxPanel, public LReportCtrlValidatorWndParentInterface {
public:
    static constexpr int kOpenReportCommand = 1033;
    static constexpr int kClearAllReportsCommand = 1034;

    // Opens the report text as a new document with the given name.
    using OpenText = std::function<void(const std::u16string& text, const std::u16string& name)>;

    explicit LQuorvinReportsParentWnd(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~LQuorvinReportsParentWnd() override;

    void SetOpenText(OpenText openText) { m_openText = std::move(openText); }

    // Keeps the results (shared with whoever published them; nobody changes them); null is
    // ignored.
    void AddReport(std::shared_ptr<const LValidateResults> results);
    // Several at once, in their order: the list is laid out once for them all.
    void AddReports(std::vector<std::shared_ptr<const LValidateResults>> reports);
    void ClearAllReports();
    // The report XML of the selected files, opened as "reports.xml"; false when nothing was
    // selected or it could not be built.
    bool OpenReport();

    std::size_t GetReportCount() const { return m_results.size(); }
    LReportCtrlValidatorWnd* GetReportWindow() const { return m_report; }
    wxButton* GetOpenReportButton() const { return m_open; }
    wxButton* GetClearAllReportsButton() const { return m_clear; }

    void OnFilesSelectionChanged() override;

private:
    void DeleteResults();
    void OnSize(wxSizeEvent& event);

    std::vector<std::shared_ptr<const LValidateResults>> m_kept; // in the order added
    LReportCtrlValidatorWnd::ResultsList m_results;              // m_kept's, for the report window
    LReportCtrlValidatorWnd* m_report = nullptr;
    wxButton* m_open = nullptr;
    wxButton* m_clear = nullptr;
    OpenText m_openText;
};
