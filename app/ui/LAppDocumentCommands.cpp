/*
 * Binds the File menu commands on the main window to handlers that act on the editor's active
 * document, hand off to the selected page's own commands through the page registry, or open files
 * through the document opening service. Attach has to run first, with a frame: until then nothing
 * is bound, and the handlers that read the selected page do nothing. The recent-file list is
 * loaded from the registry store during Attach and written back only by SaveRecentFiles.
 * GetCommandState gathers the page, the JSON Pointer toggle and the report flags, then lets the
 * page's commands add their part.
 */
#include "app/ui/LAppDocumentCommands.h"

#include <wx/event.h>
#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/LPageCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LRecentFilesMenu.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinView.h"
#include "platform/UiHooks.h"

LAppDocumentCommands::LAppDocumentCommands(LEditorDocuments& documents, LDocumentOpening& opening,
                                           LPageCommandsRegistry& pages, LAppReports& reports,
                                           LRecentFilesMenu& recentFiles, qv::RegistryStore& store)
    : m_documents(documents), m_opening(opening), m_pages(pages), m_reports(reports), m_recent(recentFiles),
      m_store(store) {}

// A null frame only clears the pointer and binds nothing. With a frame, the recent list is loaded
// from the store before it is put into the menu bar.
void LAppDocumentCommands::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    m_recent.Load(m_store);
    m_recent.Attach(frame->GetMenuBar());
    // Every new-document template has its own command id, and all of them go to OnNew, which looks
    // the template up again by that id.
    for (const LNewDocumentTemplate& entry : GetNewDocumentTemplates())
        frame->BindCommand(entry.commandId, &LAppDocumentCommands::OnNew, this);
    frame->BindCommand(cmd::kFileOpen, &LAppDocumentCommands::OnOpen, this);
    // The recent files use one contiguous id range, bound in a single call. OnRecentFile turns the
    // event id back into a path.
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnRecentFile, this, ToWxId(cmd::kFirstRecentFile),
                ToWxId(cmd::kLastRecentFile));
    frame->BindCommand(cmd::kFileSave, &LAppDocumentCommands::OnSave, this);
    // Save and Save As share one handler, which tells them apart by the event id.
    frame->BindCommand(cmd::kFileSaveAs, &LAppDocumentCommands::OnSave, this);
    frame->BindCommand(cmd::kFileClose, &LAppDocumentCommands::OnClose, this);
    frame->BindCommand(cmd::kFileCloseAll, &LAppDocumentCommands::OnCloseAll, this);
    frame->BindCommand(cmd::kFileReload, &LAppDocumentCommands::OnReload, this);
    frame->BindCommand(cmd::kOpenCurrentPath, &LAppDocumentCommands::OnOpenCurrentPath, this);
    frame->BindCommand(cmd::kOpenAssignedSchema, &LAppDocumentCommands::OnOpenAssignedSchema, this);
    // Makes this object the source that the window's enabling rules query.
    frame->SetCommandStateSource(this);
}

void LAppDocumentCommands::SaveRecentFiles() {
    m_recent.Save(m_store);
}

void LAppDocumentCommands::NewDocument(int commandId) {
    const LNewDocumentTemplate* entry = FindNewDocumentTemplate(commandId);
    // An unknown command id returns without creating anything.
    if (!entry)
        return;
    const std::u16string text(entry->text);
    // A template with empty text passes null, not a pointer to an empty string.
    LQuorvinDocument* document =
        m_opening.CreateDocumentFromText(std::u16string(entry->displayName), text.empty() ? nullptr : &text,
                                         entry->contentFormat, LViewKind::None);
    if (!document)
        return;
    if (entry->isJSONSchema) {
        // The association is copied, flagged as JSON Schema and set back on the document.
        LFileAssociation association = document->GetAssociations();
        association.m_isJSONSchema = true;
        document->SetAssociations(association);
    }
    // The caret is moved only for templates that ask for it, and only when the active view offers
    // text positions.
    if (entry->caretInBraces)
        if (auto* positions = document->GetActiveCapability<LViewTextPositions>())
            positions->GoToPosition(TemplateCaretLine(*entry), 2, 0);
}

void LAppDocumentCommands::OpenAssignedSchema() {
    // Acts only while the editor page is selected. If the active document has no assigned schema,
    // an information message is shown instead.
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return;
    const std::u16string schema = document->GetAssignedSchemaPath();
    if (!schema.empty())
        m_opening.OpenDocument(schema);
    else
        qv::GetUiHooks().ShowMessage(u"Unable to detect an assigned schema.", u"",
                                     qv::MessageKind::Information);
}

// ---- command handlers ---------------------------------------------------------------------

void LAppDocumentCommands::OnNew(wxCommandEvent& event) {
    NewDocument(FromWxId(event.GetId()));
}

void LAppDocumentCommands::OnOpen(wxCommandEvent&) {
    qv::FileDialogRequest request;
    request.title = u"Open file in editor";
    request.filterNames = {u"All files (*.*)"};
    request.filterPatterns = {u"*"};
    request.fileMustExist = true;
    std::u16string path;
    if (qv::GetUiHooks().ShowOpenFileDialog(request, path) && !path.empty())
        m_opening.OpenDocument(path);
}

void LAppDocumentCommands::OnRecentFile(wxCommandEvent& event) {
    const std::u16string path = m_recent.GetPath(FromWxId(event.GetId()));
    // A recent entry whose path does not open is removed from the list.
    if (!path.empty() && !m_opening.OpenDocument(path))
        m_recent.Remove(path);
}

void LAppDocumentCommands::OnSave(wxCommandEvent& event) {
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    // With no active document, nothing is saved.
    if (LQuorvinDocument* document = m_documents.GetActiveDocument())
        document->Save(FromWxId(event.GetId()) == cmd::kFileSaveAs);
}

void LAppDocumentCommands::OnClose(wxCommandEvent&) {
    // Close acts only on the editor page, on whichever document is active. Close all, below, runs
    // whatever page is selected.
    if (m_frame && m_frame->GetSelectedPage() == LMainTabPage::Editor)
        m_documents.CloseDocument(m_documents.GetActiveDocument(), false);
}

void LAppDocumentCommands::OnCloseAll(wxCommandEvent&) {
    m_documents.CloseAllDocuments();
}

void LAppDocumentCommands::OnReload(wxCommandEvent&) {
    if (!m_frame)
        return;
    // Reload and Open current path go to the selected page's commands. A page with no registered
    // commands gets nothing.
    if (LPageCommands* page = m_pages.For(m_frame->GetSelectedPage()))
        page->Reload();
}

void LAppDocumentCommands::OnOpenCurrentPath(wxCommandEvent&) {
    if (!m_frame)
        return;
    if (LPageCommands* page = m_pages.For(m_frame->GetSelectedPage()))
        page->OpenCurrentPath();
}

void LAppDocumentCommands::OnOpenAssignedSchema(wxCommandEvent&) {
    OpenAssignedSchema();
}

LDocumentCommandState LAppDocumentCommands::GetCommandState() const {
    LDocumentCommandState state;
    // Without a frame, the state is returned in its default form.
    if (!m_frame)
        return state;
    state.page = m_frame->GetSelectedPage();
    state.pageHasOwnCommands = m_pages.HasOwn(state.page);
    state.jsonPointerInStatus = m_documents.IsJSONPointerInStatus();
    state.resultsShown = m_reports.ShowsResults();
    // The page fills its part after the shared fields are set, so it sees them.
    if (LPageCommands* page = m_pages.For(state.page))
        page->FillCommandState(state);
    return state;
}
