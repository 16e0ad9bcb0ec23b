/*
 * Routes the check commands and "copy results as XML" from the main window to the selected page's
 * commands. Attach registers m_noPage as the page registry's fallback and binds the commands. A
 * page without commands of its own thus gets an object whose check only tells the reports pane
 * that results changed. The destructor clears that fallback when a frame is still attached.
 */
#include "app/ui/LAppChecks.h"

#include <wx/event.h>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppReports.h"

namespace {

// Maps each check command id to the check it runs. OnCheckCommand scans every entry, so an id
// listed twice would run twice.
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

LAppChecks::LAppChecks(LAppReports& reports, LPageCommandsRegistry& pages)
    : m_reports(reports), m_pages(pages) {}

LAppChecks::~LAppChecks() {
    // Only when attached: Attach(nullptr) has already cleared the fallback.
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
    // No frame means no selected page, so checks do nothing.
    return m_frame ? m_pages.For(m_frame->GetSelectedPage()) : nullptr;
}

void LAppChecks::RunCheck(LCheckKind kind) {
    if (LPageCommands* page = SelectedPage())
        page->RunCheck(kind);
}

void LAppChecks::NoPageCommands::RunCheck(LCheckKind) {
    // Only notifies the pane, which shows the empty results GetShownResults gives for this page.
    m_reports.PageResultsChanged();
}

bool LAppChecks::CopyResultsAsXML() {
    // False without a frame; otherwise the result LAppReports gives.
    return m_frame && m_reports.CopyResultsAsXML();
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
