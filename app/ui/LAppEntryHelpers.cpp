#include "app/ui/LAppEntryHelpers.h"

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppDocumentCommands.h"
#include "editor/ui/LQuorvinDocument.h"

void LAppEntryHelpers::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (frame)
        frame->BindCommand(cmd::kReloadEntryHelpers, &LAppEntryHelpers::OnReload, this);
}

bool LAppEntryHelpers::ReloadActiveDocument() {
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
