/*
 * Places the Results pane and the Reports tab, made on first need, in the main frame. The pane
 * shows what the selected page answers through GetShownResults; that page is found in the
 * page-commands registry by the frame's selected page. Document events drive it. A change of
 * active document, a pane refresh or a main-tab change reshows the pane. Results of the active
 * document may also move its caret to the first result and bring the pane forward. Published
 * results of any document are added to the Reports tab. WindowsDestroyed must run when the frame
 * goes, so that no pointer to its windows stays.
 */
#include "app/ui/LAppReports.h"

#include <wx/aui/auibook.h>

#include "app/core/LDocumentOpener.h"
#include "app/ui/CMainFrame.h"
#include "editor/core/LDocumentInterface.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "grid/ui/ToolkitStartup.h"

LAppReports::LAppReports(const LAppSettingsData& settings, LDocumentEvents& events, OpenFile openFile)
    : m_settings(settings), m_openFile(std::move(openFile)), m_subscription(events.Subscribe(*this)) {}

LAppReports::~LAppReports() {
    // Takes this object out of the registry, so the registry keeps no pointer to it after
    // destruction.
    AttachPageCommands(nullptr, nullptr);
}

void LAppReports::CreateWindows(CMainFrame& frame) {
    m_frame = &frame;
    m_pane = new LQuorvinResultsPane(frame.GetPaneParent(LPane::Results));
    frame.SetPaneWindow(LPane::Results, m_pane);
    // The frame calls this maker when the Reports page needs its window, so the tab is created on
    // demand by GetReportsTab.
    frame.SetWindowMaker(LMainTabPage::Reports, [this] { GetReportsTab(); });
}

LQuorvinReportsParentWnd* LAppReports::GetReportsTab() {
    if (!m_reportsTab && m_frame) {
        m_reportsTab = new LQuorvinReportsParentWnd(m_frame->GetMainTabs());
        // An open-text handler set before the tab existed is handed over here.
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

void LAppReports::AttachPageCommands(LPageCommandsRegistry* pages, CMainFrame* frame) {
    if (m_pages)
        m_pages->Unregister(LMainTabPage::Reports, this);
    m_pages = pages;
    // The frame is followed only while registered; with null pages no selected page is looked up.
    m_tabs = pages ? frame : nullptr;
    if (m_pages)
        m_pages->Register(LMainTabPage::Reports, this);
}

void LAppReports::RunCheck(LCheckKind kind) {
    // Only JSON checks have an effect: they reshow the selected page's results. With Reports
    // selected, GetShownResults is empty, so the pane is cleared.
    if (kind == LCheckKind::JSONSyntax || kind == LCheckKind::JSONSchema)
        PageResultsChanged();
}

void LAppReports::WindowsDestroyed() {
    if (m_frame)
        m_frame->SetWindowMaker(LMainTabPage::Reports, nullptr);
    m_frame = nullptr;
    m_pane = nullptr;
    m_reportsTab = nullptr;
}

void LAppReports::ShowPageResults(const LPageResults& shown) {
    if (!m_pane)
        return;
    // The limit is set again on each show, because ShowStartupMessages sets it to 0.
    m_pane->SetDisplayLimit(m_settings.m_MaxCountDisplayResults);
    m_pane->ShowResults(shown.results, false, shown.rows);
}

void LAppReports::EmptyResultsPane() {
    if (m_pane)
        m_pane->ShowResults(nullptr, false, nullptr);
}

const LValidateResults* LAppReports::ShowSelectedPageResults() {
    // When no page is found (no frame, no registry, or no commands for that page), the pane is
    // left as it was.
    LPageCommands* page = m_tabs && m_pages ? m_pages->For(m_tabs->GetSelectedPage()) : nullptr;
    if (!page)
        return nullptr;
    const LPageResults shown = page->GetShownResults();
    ShowPageResults(shown);
    return shown.results;
}

void LAppReports::PageResultsChanged(LResultsForward forward) {
    ShowSelectedPageResults();
    // The results read back from the pane, which are what the page just answered, decide WhenAny
    // and WhenTheySaySomething.
    if (m_pane)
        BringResultsPaneForward(forward, m_pane->GetResults());
}

void LAppReports::BringResultsPaneForward(LResultsForward forward, const LValidateResults* results) {
    switch (forward) {
    case LResultsForward::Stay:
        return;
    case LResultsForward::Always:
        break;
    case LResultsForward::WhenAny:
        if (!results)
            return;
        break;
    case LResultsForward::WhenTheySaySomething:
        // Messages behind another pane's tab would leave the user with a moved caret and no word.
        if (!ResultsSaySomething(results))
            return;
        break;
    }
    // The pane shares its place with others: the outcome of a check the user asked for must not
    // stay behind one of them.
    if (!m_frame || !m_pane)
        return;
    // The pane's parent may be a notebook shared with other panes; without a notebook, being shown
    // counts as being in front.
    const auto* group = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    const bool inFront = m_frame->IsPaneShown(LPane::Results) &&
                         (!group || group->GetCurrentPage() == m_frame->GetPaneWindow(LPane::Results));
    if (!inFront)
        m_frame->ShowPane(LPane::Results, true);
}

void LAppReports::OnActiveDocumentChanged(LDocumentInterface* document) {
    m_activeDocument = document;
    ShowSelectedPageResults();
}

void LAppReports::OnDocumentClosed(LDocumentInterface& document) {
    if (m_activeDocument == &document)
        m_activeDocument = nullptr;
}

void LAppReports::OnResultsChanged(LDocumentInterface& document, const LResultsPublish& how) {
    // Any document's published results join the Reports page, before the pane shows the change.
    if (how.published)
        AddToReportsTab(how.published);
    // Another document's results show when it becomes the active one.
    if (&document != m_activeDocument)
        return;
    const LValidateResults* shown = ShowSelectedPageResults();
    // Only where the pane shows them (the Editor page's answer is the active document's).
    if (how.goToFirst && shown && shown == document.GetResults())
        document.GoToFirstResult();
    // The pane is brought forward on the document's own results, even when the selected page shows
    // something else.
    BringResultsPaneForward(how.forward, document.GetResults());
}

void LAppReports::OnRefreshPanes(LDocumentInterface*) {
    ShowSelectedPageResults();
}

void LAppReports::OnMainTabChanged(LMainTabPage) {
    ShowSelectedPageResults();
}

void LAppReports::AddToReportsTab(std::shared_ptr<const LValidateResults> results) {
    // Null results create no tab, so an empty publish makes nothing.
    if (LQuorvinReportsParentWnd* tab = results ? GetReportsTab() : nullptr)
        tab->AddReport(std::move(results));
}

void LAppReports::AddToReportsTab(const LValidateResults& results) {
    AddToReportsTab(std::shared_ptr<const LValidateResults>(results.Clone(-1)));
}

void LAppReports::AddToReportsTab(std::vector<std::unique_ptr<LValidateResults>> results) {
    if (LQuorvinReportsParentWnd* tab = GetReportsTab())
        tab->AddReports({std::make_move_iterator(results.begin()), std::make_move_iterator(results.end())});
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
    // The root row counts as a selected row. A selected root plus one file gives 2, so
    // ActionResults returns null and the action is disabled.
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
    // With several rows selected, the last selected file row's results are kept here, but the
    // count below turns the answer into null.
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
    // Returns true in every case, so the caller always takes enable as the answer; without shown
    // results the action stays disabled.
    if (!window || !window->GetCurrentResults())
        return true;
    // Without a file list there is nothing to choose from, and ActionResults falls back to the
    // current results.
    if (!window->IsFilesListShown()) {
        enable = true;
        return true;
    }
    enable = SelectedRows(window->GetModel()) == 1;
    return true;
}

bool LAppReports::ShowsResults() const {
    return m_pane && m_pane->HasResults();
}

int LAppReports::ResultIndexOfRow(int row) const {
    if (!m_pane)
        return -1;
    return static_cast<int>(m_pane->GetReportWindow()->GetMessagesList()->GetItemData(row));
}

void LAppReports::ReleaseRows(const LReportCtrlValidatorWndParentInterface* rows) {
    // The report window's parent is cleared only while it is still the one given, so releasing old
    // rows does not detach a newer owner.
    if (m_pane && m_pane->GetReportWindow()->GetParentInterface() == rows)
        m_pane->GetReportWindow()->SetParentInterface(nullptr);
}
