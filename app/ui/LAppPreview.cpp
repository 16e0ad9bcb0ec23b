#include "app/ui/LAppPreview.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/LAppDocumentCommands.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinPreviewPane.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"

LAppPreview::LAppPreview(LAppDocumentCommands& documents, LDocumentEvents& events)
    : m_documents(documents), m_subscription(events.Subscribe(*this)),
      m_files(LPreviewFiles::FolderIn(qv::DataFolder())) {}

LAppPreview::~LAppPreview() {
    m_files.ForgetAll();
}

void LAppPreview::Attach(CMainFrame* frame) {
    if (LQuorvinEditorParentWnd* editor = m_documents.GetEditor()) {
        if (frame)
            editor->SetPreviewForgetter([this](LQuorvinDocument* document) { Forget(document); });
        else
            editor->SetPreviewForgetter({});
    }
    m_frame = frame;
    m_pane = nullptr;
    if (!frame) {
        // The documents went with the window: so do their previews.
        m_files.ForgetAll();
        return;
    }
    m_pane = new LQuorvinPreviewPane(frame->GetPaneParent(LPane::Preview), m_files);
    m_pane->SetRefreshHandler([this] { RefreshPreview(); });
    m_pane->SetHasActiveDocument([this] { return m_documents.GetActiveDocument() != nullptr; });
    frame->SetPaneWindow(LPane::Preview, m_pane);
    Follow();
}

bool LAppPreview::EnsurePreviewFile(LQuorvinDocument& document) {
    if (!m_pane)
        return false;
    const bool known = m_files.Find(&document) != nullptr;
    // An HTML file is its own preview; everything else gets a generated file.
    std::u16string path = IsHTMLDisplayName(document.GetPath()) ? document.GetPath() : std::u16string();
    LPreviewFileEntry entry;
    m_pane->CreatePreviewFile(&document, path, entry);
    document.SetPreviewFile(entry);
    return !known;
}

void LAppPreview::Follow() {
    if (!m_pane)
        return;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document) {
        m_pane->ClearPreview();
        return;
    }
    if (EnsurePreviewFile(*document) && m_documents.GetSettings().m_GeneratePreviewOnOpen) {
        std::u16string error;
        if (!document->GeneratePreview(error)) {
            m_pane->ShowPreview(nullptr);
            return;
        }
    }
    if (!m_pane->ShowPreview(document))
        m_pane->ClearPreview();
}

void LAppPreview::RefreshPreview(bool tellFailure) {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!m_pane || !document)
        return;
    EnsurePreviewFile(*document);
    std::u16string error;
    if (document->GeneratePreview(error) && m_pane->ShowPreview(document))
        return;
    m_pane->ClearPreview();
    if (tellFailure && !error.empty())
        qv::GetUiHooks().ShowMessage(error, u"", qv::MessageKind::Information);
}

void LAppPreview::Forget(LQuorvinDocument* document) {
    if (m_pane)
        m_pane->ForgetDocument(document);
    else
        m_files.Forget(document);
}

void LAppPreview::OnActiveDocumentChanged(LDocumentInterface*) {
    Follow();
}

void LAppPreview::OnRefreshPanes(LDocumentInterface*) {
    Follow();
}

void LAppPreview::OnDocumentClosed(LDocumentInterface& document) {
    // Also for documents closed without the close hook (the window going).
    if (m_pane)
        m_pane->ForgetDocument(&document);
    else
        m_files.Forget(&document);
}
