#include "app/ui/LAppChecks.h"

#include <wx/aui/auibook.h>
#include <wx/event.h>

#include "app/core/DocumentCommands.h"
#include "app/core/LDocumentOpener.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppReports.h"
#include "editor/core/LDocumentInterface.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "engine/settings/LAppSettingsData.h"

namespace {

constexpr struct {
    int id;
    LCheckKind kind;
} kCheckCommands[] = {
    {cmd::kValidate, LCheckKind::Validate},
    {cmd::kCheckXMLWellFormed, LCheckKind::WellFormed},
    {cmd::kCheckJSONWellFormed, LCheckKind::JSONSyntax},
    {cmd::kValidateJSONSchema, LCheckKind::JSONSchema},
};

} // namespace

LAppChecks::LAppChecks(const LAppSettingsData& settings, LAppReports& reports, LPageCommandsRegistry& pages,
                       LDocumentEvents& events)
    : m_settings(settings), m_reports(reports), m_pages(pages), m_subscription(events.Subscribe(*this)) {}

LAppChecks::~LAppChecks() {
    if (m_frame)
        m_pages.SetFallback(nullptr);
}

void LAppChecks::Attach(CMainFrame* frame) {
    m_frame = frame;
    m_pages.SetFallback(frame ? &m_noPage : nullptr);
    if (!frame)
        return;
    for (const auto& check : kCheckCommands)
        frame->BindCommand(check.id, &LAppChecks::OnCheckCommand, this);
    frame->BindCommand(cmd::kCopyResultsAsXML, &LAppChecks::OnCopyResultsAsXML, this);
}

LPageCommands* LAppChecks::SelectedPage() const {
    return m_frame ? m_pages.For(m_frame->GetSelectedPage()) : nullptr;
}

void LAppChecks::RunCheck(LCheckKind kind) {
    if (LPageCommands* page = SelectedPage())
        page->RunCheck(kind);
}

void LAppChecks::ShowResults(bool focusFiles, bool goToFirst) {
    if (LPageCommands* page = SelectedPage())
        page->ShowResults(focusFiles, goToFirst);
}

void LAppChecks::ShowResultsOf(const LValidateResults* results, bool focusFiles,
                               LReportCtrlValidatorWndParentInterface* parentInterface) {
    if (m_frame)
        m_reports.UpdateResultsPane(results, m_settings.m_MaxCountDisplayResults, focusFiles,
                                    parentInterface);
}

void LAppChecks::PageResultsChanged(LResultsForward forward) {
    ShowResults(false, false);
    if (const LQuorvinResultsPane* pane = m_reports.GetResultsPane())
        BringResultsPaneForward(forward, pane->GetResults());
}

void LAppChecks::BringResultsPaneForward(LResultsForward forward, const LValidateResults* results) {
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
        if (!CheckOnOpenShowsResults(results))
            return;
        break;
    }
    // The pane shares its place with others: the outcome of a check the user asked for must not
    // stay behind one of them.
    if (!m_frame || !m_reports.GetResultsPane())
        return;
    const auto* group = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    const bool inFront = m_frame->IsPaneShown(LPane::Results) &&
                         (!group || group->GetCurrentPage() == m_frame->GetPaneWindow(LPane::Results));
    if (!inFront)
        m_frame->ShowPane(LPane::Results, true);
}

bool LAppChecks::CopyResultsAsXML() {
    return m_frame && m_reports.CopyResultsAsXML();
}

void LAppChecks::OnActiveDocumentChanged(LDocumentInterface* document) {
    m_activeDocument = document;
    ShowResults(false, false);
}

void LAppChecks::OnDocumentClosed(LDocumentInterface& document) {
    if (m_activeDocument == &document)
        m_activeDocument = nullptr;
}

void LAppChecks::OnResultsChanged(LDocumentInterface& document, const LResultsPublish& how) {
    // Another document's results show when it becomes the active one.
    if (&document != m_activeDocument)
        return;
    ShowResults(false, how.goToFirst);
    BringResultsPaneForward(how.forward, document.GetResults());
}

void LAppChecks::OnRefreshPanes(LDocumentInterface*) {
    ShowResults(false, false);
}

void LAppChecks::OnMainTabChanged(LMainTabPage) {
    ShowResults(false, false);
}

void LAppChecks::OnCheckCommand(wxCommandEvent& event) {
    const int id = FromWxId(event.GetId());
    for (const auto& check : kCheckCommands)
        if (check.id == id)
            RunCheck(check.kind);
}

void LAppChecks::OnCopyResultsAsXML(wxCommandEvent&) {
    CopyResultsAsXML();
}
