#include "app/ui/LAppReports.h"

#include <wx/aui/auibook.h>

#include "app/ui/CMainFrame.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "grid/ui/ToolkitStartup.h"

LAppReports::~LAppReports() {
    AttachPageCommands(nullptr);
}

void LAppReports::CreateWindows(CMainFrame& frame) {
    m_frame = &frame;
    m_pane = new LQuorvinResultsPane(frame.GetPaneParent(LPane::Results));
    frame.SetPaneWindow(LPane::Results, m_pane);
    frame.SetWindowMaker(LMainTabPage::Reports, [this] { GetReportsTab(); });
}

LQuorvinReportsParentWnd* LAppReports::GetReportsTab() {
    if (!m_reportsTab && m_frame) {
        m_reportsTab = new LQuorvinReportsParentWnd(m_frame->GetMainTabs());
        m_reportsTab->SetOpenText(m_openText);
        m_frame->SetPageWindow(LMainTabPage::Reports, m_reportsTab);
    }
    return m_reportsTab;
}

void LAppReports::SetReportsOpenText(LQuorvinReportsParentWnd::OpenText openText) {
    m_openText = std::move(openText);
    if (m_reportsTab)
        m_reportsTab->SetOpenText(m_openText);
}

void LAppReports::AttachPageCommands(LPageCommandsRegistry* pages) {
    if (m_pages)
        m_pages->Unregister(LMainTabPage::Reports, this);
    m_pages = pages;
    if (m_pages)
        m_pages->Register(LMainTabPage::Reports, this);
}

void LAppReports::RunCheck(LCheckKind kind) {
    if (kind == LCheckKind::JSONSyntax || kind == LCheckKind::JSONSchema)
        ShowResults(false, false);
}

void LAppReports::ShowResults(bool focusFiles, bool) {
    UpdateResultsPane(nullptr, m_settings.m_MaxCountDisplayResults, focusFiles, nullptr);
}

void LAppReports::WindowsDestroyed() {
    if (m_frame)
        m_frame->SetWindowMaker(LMainTabPage::Reports, nullptr);
    m_frame = nullptr;
    m_pane = nullptr;
    m_reportsTab = nullptr;
}

void LAppReports::UpdateResultsPane(const LValidateResults* results, std::int32_t displayLimit,
                                    bool focusFiles,
                                    LReportCtrlValidatorWndParentInterface* parentInterface) {
    if (!m_pane)
        return;
    m_pane->SetDisplayLimit(displayLimit);
    m_pane->ShowResults(results, focusFiles, parentInterface);
}

void LAppReports::AddToReportsTab(const LValidateResults& results) {
    if (LQuorvinReportsParentWnd* tab = GetReportsTab())
        tab->AddReport(results.Clone(-1));
}

bool LAppReports::CopyResultsAsXML() {
    return m_pane && m_pane->CopyResultsToClipboard();
}

void LAppReports::ShowStartupMessages(const LValidateResults& messages) {
    if (!m_pane)
        return;
    m_pane->SetDisplayLimit(0);
    m_pane->ShowResults(&messages, true, nullptr);
}

void LAppReports::ShowReportDialog(const std::vector<const LValidateResults*>& results, wxWindow* parent,
                                   const std::u16string& caption, bool showFilesList,
                                   LQuorvinGantryReportDlgInterface* host) {
    QuorvinGantryReportDlg dialog(results, parent, caption, host);
    dialog.SetShowFilesList(showFilesList);
    qv::ui::LayOutBeforeFirstShow(dialog);
    dialog.ShowModal();
}

namespace {

int SelectedRows(const LReportFilesModel& model) {
    int selected = model.IsRootSelected() ? 1 : 0;
    for (const LReportFileRow& row : model.GetFileRows())
        selected += row.m_selected ? 1 : 0;
    return selected;
}

// The one results object the action works on: the only selected file row's, or the shown
// results when no row is selected; null with several rows selected.
const LValidateResults* ActionResults(LReportCtrlValidatorWnd* window) {
    if (!window)
        return nullptr;
    const LReportFilesModel& model = window->GetModel();
    const LValidateResults* only = nullptr;
    for (const LReportFileRow& row : model.GetFileRows())
        if (row.m_selected)
            only = row.m_results;
    const int selected = SelectedRows(model);
    if (selected == 0)
        return model.GetCurrentResults();
    return selected == 1 ? only : nullptr;
}

} // namespace

void LAppReports::OnReportAction(LReportCtrlValidatorWnd* window) {
    const LValidateResults* results = ActionResults(window);
    if (results && m_openFile)
        m_openFile(*results);
}

bool LAppReports::IsActionEnabled(LReportCtrlValidatorWnd* window, bool& enable) {
    enable = false;
    if (!window || !window->GetCurrentResults())
        return true;
    if (!window->IsFilesListShown()) {
        enable = true;
        return true;
    }
    enable = SelectedRows(window->GetModel()) == 1;
    return true;
}
