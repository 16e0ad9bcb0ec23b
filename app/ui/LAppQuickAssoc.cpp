/*
 * Keeps the Quick Associations pane in step with the Editor page's active document and routes the
 * pane's edits and buttons back. Attach binds the browse and open commands and registers a window
 * maker, so GetPane builds the pane lazily and fills it with the active document's record.
 * Document and tab events go through Refresh, which asks PlanQuickAssocRefresh whether to keep,
 * show or clear the fields; these updates pass false to SetAssociations, unlike the user's browse
 * result. User edits arrive in OnAssociationsChanged and are written into the active document. A
 * null frame resets both m_frame and m_pane, so every handler checks them first.
 */
#include "app/ui/LAppQuickAssoc.h"

#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinQuickAssocPane.h"
#include "platform/UiHooks.h"

LAppQuickAssoc::LAppQuickAssoc(LEditorDocuments& documents, LDocumentOpening& opening,
                               LDocumentEvents& events)
    : m_documents(documents), m_opening(opening), m_subscription(events.Subscribe(*this)) {}

LAppQuickAssoc::~LAppQuickAssoc() = default;

void LAppQuickAssoc::Attach(CMainFrame* frame) {
    // Unhooks the old pane's fields from this object before the pointer is forgotten, so that pane
    // no longer reaches OnAssociationsChanged.
    if (m_pane)
        m_pane->GetFields().m_events = nullptr;
    // The maker is cleared only when a frame is being dropped; a new frame gets its own at the
    // end.
    if (m_frame && !frame)
        m_frame->SetWindowMaker(LPane::QuickAssoc, nullptr);
    m_frame = frame;
    m_pane = nullptr;
    if (!frame)
        return;
    for (int id : {cmd::kBrowseStylesheet, cmd::kBrowseSchematron, cmd::kBrowseJSONSchema})
        frame->BindCommand(id, &LAppQuickAssoc::OnBrowse, this);
    for (int id :
         {cmd::kOpenAssociatedStylesheet, cmd::kOpenAssociatedSchematron, cmd::kOpenAssociatedJSONSchema})
        frame->BindCommand(id, &LAppQuickAssoc::OnOpen, this);
    frame->SetWindowMaker(LPane::QuickAssoc, [this] { GetPane(); });
}

LQuorvinQuickAssocPane* LAppQuickAssoc::GetPane() {
    // Returns null without a frame, and the existing pane unchanged once made.
    if (m_pane || !m_frame)
        return m_pane;
    m_pane = new LQuorvinQuickAssocPane(m_frame->GetPaneParent(LPane::QuickAssoc), m_frame);
    m_pane->SetEnabler([this](int id) { return IsEnabled(id); });
    m_pane->GetFields().m_events = this;
    m_frame->SetPaneWindow(LPane::QuickAssoc, m_pane);
    // What the pane would show had it followed the documents from the start: the active
    // document's record (other pages keep the fields they had), none without one.
    const LQuorvinDocument* document = m_documents.GetActiveDocument();
    m_pane->SetAssociations(document ? document->GetAssociations() : LFileAssociation{}, false);
    return m_pane;
}

bool LAppQuickAssoc::IsEnabled(int id) const {
    if (!m_frame)
        return false;
    // The state starts without a document; the editor-page flag and the active document's record
    // feed IsQuickAssocControlEnabled, which decides per command id.
    LQuickAssocState state;
    state.editorPage = m_frame->GetSelectedPage() == LMainTabPage::Editor;
    if (const LQuorvinDocument* document = m_documents.GetActiveDocument()) {
        state.hasDocument = true;
        state.association = document->GetAssociations();
    }
    return IsQuickAssocControlEnabled(id, state);
}

void LAppQuickAssoc::OnAssociationsChanged() {
    // Edits are written only while the Editor page is selected, the page whose active document the
    // pane follows.
    if (!m_frame || !m_pane || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return;
    // The pane hears the document's change too; its fields are the same, so its edits stay.
    document->SetAssociations(m_pane->GetAssociations());
}

void LAppQuickAssoc::Refresh(LQuickAssocEvent event, bool eventDocumentIsActive) {
    if (!m_frame || !m_pane)
        return;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuickAssocRefreshInput input;
    input.event = event;
    input.editorPage = m_frame->GetSelectedPage() == LMainTabPage::Editor;
    input.hasDocument = document != nullptr;
    input.eventDocumentIsActive = eventDocumentIsActive;
    // The ShowDocument branch dereferences document, so it relies on the plan choosing it only
    // with hasDocument set.
    switch (PlanQuickAssocRefresh(input)) {
    case LQuickAssocRefresh::Keep:
        break;
    case LQuickAssocRefresh::ShowDocument:
        m_pane->SetAssociations(document->GetAssociations(), false);
        break;
    case LQuickAssocRefresh::Clear:
        m_pane->SetAssociations({}, false);
        break;
    }
}

void LAppQuickAssoc::OnActiveDocumentChanged(LDocumentInterface*) {
    Refresh(LQuickAssocEvent::ActiveDocumentChanged, false);
}

void LAppQuickAssoc::OnRefreshPanes(LDocumentInterface*) {
    Refresh(LQuickAssocEvent::PanesRefreshed, false);
}

void LAppQuickAssoc::OnDocumentAssociationsChanged(LDocumentInterface& document) {
    const LQuorvinDocument* active = m_documents.GetActiveDocument();
    // eventDocumentIsActive is true only when the changed document is the active one; another
    // document's change passes false.
    Refresh(LQuickAssocEvent::AssociationsSet,
            active && static_cast<const LDocumentInterface*>(active) == &document);
}

void LAppQuickAssoc::OnMainTabChanged(LMainTabPage) {
    Refresh(LQuickAssocEvent::MainTabChanged, false);
}

void LAppQuickAssoc::OnBrowse(wxCommandEvent& event) {
    const std::optional<LAssociationKind> kind = BrowseButtonKind(FromWxId(event.GetId()));
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    // The id must map to a browse kind and be enabled before any dialog opens; GetPane may create
    // the pane here.
    if (!kind || !IsEnabled(FromWxId(event.GetId())) || !document || !GetPane())
        return;
    LFileAssociation fields = m_pane->GetAssociations();
    // The dialog starts from the field's current path, as BrowseProposedPath proposes it from that
    // path and the document's path.
    std::u16string path = BrowseProposedPath(AssociationPath(fields, *kind), document->GetPath());
    if (!qv::GetUiHooks().ShowOpenFileDialog(BrowseDialogRequest(*kind), path) || path.empty())
        return;
    // The pane may be gone, or another document in front, once the dialog returns.
    if (!m_pane || m_documents.GetActiveDocument() != document)
        return;
    // The fields are read again after the dialog so edits made meanwhile are kept; only the
    // browsed kind's path is replaced.
    fields = m_pane->GetAssociations();
    AssociationPath(fields, *kind) = path;
    // Told as the user's own change: the document takes the new record through the pane.
    m_pane->SetAssociations(fields, true);
}

void LAppQuickAssoc::OnOpen(wxCommandEvent& event) {
    const std::optional<LAssociationKind> kind = OpenButtonKind(FromWxId(event.GetId()));
    if (!kind || !IsEnabled(FromWxId(event.GetId())) || !GetPane())
        return;
    // Opens the path as it stands in the pane's fields, which may differ from the document's
    // stored record.
    OpenAssociatedFile(m_pane->GetFields().GetPath(*kind));
}

void LAppQuickAssoc::OpenAssociatedFile(const std::u16string& path) {
    const LQuorvinDocument* document = m_documents.GetActiveDocument();
    // A relative value is resolved against the active document's path; without an active document
    // an empty base is passed.
    const std::u16string file =
        ResolveAssociatedPath(path, document ? document->GetPath() : std::u16string());
    // An empty resolved path opens nothing.
    if (file.empty())
        return;
    // A file that cannot be read (gone, a folder) is told by the editor with its path and why.
    m_opening.OpenDocument(file, nullptr, -1);
}
