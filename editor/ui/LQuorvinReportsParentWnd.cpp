/*
 * Lays out the Reports tab: a report list above an "Open report" button at the left and a "Clear
 * all reports" button at the right, placed by hand in OnSize. m_kept owns the shared results and
 * m_results holds the same raw pointers for the list window; AddReports and DeleteResults keep the
 * two in step. The list, given this window as its parent interface, can call
 * OnFilesSelectionChanged, which sets both buttons from its model; OpenReport builds a report log
 * from the selected results and hands it to m_openText.
 */
#include "editor/ui/LQuorvinReportsParentWnd.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "editor/core/LReportButtons.h"
#include "editor/core/LReportLog.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

namespace {
constexpr int kReportWindowId = 217;
}

LQuorvinReportsParentWnd::LQuorvinReportsParentWnd(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_report = new LReportCtrlValidatorWnd(this, kReportWindowId, &m_results, this, true);
    m_open = new wxButton(this, kOpenReportCommand, "Open report", FromDIP(wxPoint(2, 4)), wxDefaultSize);
    m_clear = new wxButton(this, kClearAllReportsCommand, "Clear all reports", FromDIP(wxPoint(2, 4)),
                           wxDefaultSize);
    // Disabled until the list has something to open or clear.
    m_open->Disable();
    m_clear->Disable();
    m_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenReport(); });
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearAllReports(); });
    Bind(wxEVT_SIZE, &LQuorvinReportsParentWnd::OnSize, this);
    m_report->Refresh(true, false);
}

// The parent interface is cleared first, so clearing the list cannot call back into this window,
// and the list lets go of the results before they are dropped.
LQuorvinReportsParentWnd::~LQuorvinReportsParentWnd() {
    m_report->SetParentInterface(nullptr);
    m_report->Clear();
    DeleteResults();
}

void LQuorvinReportsParentWnd::DeleteResults() {
    m_results.clear();
    m_kept.clear();
}

void LQuorvinReportsParentWnd::AddReport(std::shared_ptr<const LValidateResults> results) {
    std::vector<std::shared_ptr<const LValidateResults>> reports;
    reports.push_back(std::move(results));
    AddReports(std::move(reports));
}

// take moves the next non-null report into m_kept and its pointer into m_results, skipping nulls.
// The first report into an empty tab refreshes the whole list; the rest go in one AddFilesRows
// call. For {null, A, B} on an empty tab, A refreshes the list and B becomes the one added row.
void LQuorvinReportsParentWnd::AddReports(std::vector<std::shared_ptr<const LValidateResults>> reports) {
    auto next = reports.begin();
    auto take = [&] {
        for (; next != reports.end(); ++next)
            if (*next) {
                m_results.push_back(next->get());
                // The move is made before next advances, so the next call resumes after this
                // report.
                m_kept.push_back(std::move(*next++));
                return true;
            }
        return false;
    };
    if (m_results.empty()) {
        // The first report shows its messages too.
        if (!take())
            return;
        m_report->Refresh(true, false);
        OnFilesSelectionChanged();
    }
    const std::size_t before = m_results.size();
    while (take()) {
    }
    // Nothing beyond the first report, or only nulls.
    if (m_results.size() == before)
        return;
    m_report->AddFilesRows(std::vector<const LValidateResults*>(m_results.begin() + before, m_results.end()),
                           true);
    // New rows come unselected, so "Open report" stays as it is; asking the model would look at
    // every row, once for each of a run's many files.
    m_clear->Enable(m_report->GetModel().HasFileRows());
}

void LQuorvinReportsParentWnd::ClearAllReports() {
    m_report->Clear();
    DeleteResults();
    m_report->Refresh(true, false);
    OnFilesSelectionChanged();
}

bool LQuorvinReportsParentWnd::OpenReport() {
    std::vector<const LValidateResults*> selected;
    m_report->GetSelectedResults(selected);
    if (selected.empty())
        return false;
    std::u16string text;
    std::u16string error;
    if (!BuildReportLog(selected, text, error)) {
        wxMessageBox(wxString::FromUTF8(qv::Utf16ToUtf8(error)), "Reports", wxOK | wxICON_ERROR, this);
        return false;
    }
    // An empty log or no opener gives false even after a successful build.
    if (text.empty() || !m_openText)
        return false;
    m_openText(text, u"reports.xml");
    return true;
}

void LQuorvinReportsParentWnd::OnFilesSelectionChanged() {
    const LReportsTabButtons buttons = GetReportsTabButtons(m_report->GetModel());
    m_open->Enable(buttons.m_openReport);
    m_clear->Enable(buttons.m_clearAllReports);
}

void LQuorvinReportsParentWnd::OnSize(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    // The bar under the list fits the buttons as the theme draws them, 4 pixels above and below.
    const int buttonHeight = std::max(m_open->GetSize().y, m_clear->GetSize().y);
    const int gap = FromDIP(4);
    // With a client height of 300, buttons 28 high and a gap of 4, the list gets 300 - 28 - 8 =
    // 264; it never goes below 0.
    m_report->SetSize(0, 0, client.x, std::max(0, client.y - buttonHeight - 2 * gap));
    // In that example the buttons' top is 300 - 28 - 4 = 268.
    const int top = client.y - buttonHeight - gap;
    m_open->Move(FromDIP(2), top);
    // Right-aligned, 4 pixels in from the right edge.
    m_clear->Move(client.x - FromDIP(4) - m_clear->GetSize().x, top);
    event.Skip();
}
