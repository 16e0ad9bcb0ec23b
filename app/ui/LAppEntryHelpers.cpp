/*
 * Wires the main window's reload command to reloading the active editor document's entry helpers,
 * and closes every open document's call tip when a menu opens, the main window deactivates or the
 * main notebook changes page. Attach must run first: each handler goes through m_frame, and with a
 * null frame CancelCallTips and ReloadActiveDocument do nothing.
 */
#include "app/ui/LAppEntryHelpers.h"

#include <wx/aui/auibook.h>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinTextView.h"

void LAppEntryHelpers::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    frame->BindCommand(cmd::kReloadEntryHelpers, &LAppEntryHelpers::OnReload, this);
    frame->Bind(wxEVT_MENU_OPEN, &LAppEntryHelpers::OnMenuOpen, this);
    frame->Bind(wxEVT_ACTIVATE, &LAppEntryHelpers::OnActivate, this);
    if (wxAuiNotebook* tabs = frame->GetMainTabs())
        tabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LAppEntryHelpers::OnPageChanged, this);
}

void LAppEntryHelpers::CancelCallTips() {
    // While the frame is being deleted its documents' views may already be going, so no tip is
    // touched then.
    if (!m_frame || m_frame->IsBeingDeleted())
        return;
    for (LQuorvinDocument* document : m_documents.ListDocuments())
        document->GetTextView().CancelCallTip();
}

void LAppEntryHelpers::OnMenuOpen(wxMenuEvent& event) {
    // Skip lets the other handlers bound to the same window events still run after this one.
    event.Skip();
    CancelCallTips();
}

void LAppEntryHelpers::OnActivate(wxActivateEvent& event) {
    event.Skip();
    // Only the loss of activation closes the tips; becoming active again leaves them as they are.
    if (!event.GetActive())
        CancelCallTips();
}

void LAppEntryHelpers::OnPageChanged(wxAuiNotebookEvent& event) {
    event.Skip();
    CancelCallTips();
}

bool LAppEntryHelpers::ReloadActiveDocument() {
    // Off the Editor page the command does nothing and reports false, even when a document is
    // active.
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return false;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return false;
    document->ReloadEntryHelpers();
    return true;
}

void LAppEntryHelpers::OnReload(wxCommandEvent&) {
    ReloadActiveDocument();
}
