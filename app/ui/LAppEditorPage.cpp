/*
 * Routes the Editor page's page commands and edit commands to whichever document is active in
 * LEditorDocuments, and does nothing when none is. Attach registers the page with the page-command
 * registry and installs two edit receivers on the frame: this object for commands while the
 * document's view has focus, and the nested Unfocused for commands given with the focus elsewhere.
 * Both funnel into EditCommandState, each with its own LEditReach. Attaching a null frame clears
 * those receivers from the old frame and unregisters the page.
 */
#include "app/ui/LAppEditorPage.h"

#include "editor/ui/LQuorvinView.h"

#include "editor/core/DocumentRules.h"

#include "app/core/DocumentServices.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppReports.h"
#include "editor/ui/LQuorvinDocument.h"
#include "engine/util/PathUtils.h"
#include "platform/UiHooks.h"

LAppEditorPage::LAppEditorPage(LEditorDocuments& documents, LAppReports& reports,
                               LPageCommandsRegistry& pages, LXMLCatalog* catalog)
    : m_documents(documents), m_reports(reports), m_pages(pages), m_catalog(catalog) {}

LAppEditorPage::~LAppEditorPage() {
    // Unregisters here too, so the registry keeps no pointer to a destroyed page even when
    // Attach(nullptr) never ran.
    m_pages.Unregister(LMainTabPage::Editor, this);
}

void LAppEditorPage::Attach(CMainFrame* frame) {
    // Receivers are cleared only when a frame was attached before, since that old frame is the one
    // holding pointers to this and m_unfocused.
    if (m_frame && !frame) {
        m_frame->SetEditReceiver(LEditTarget::Document, nullptr);
        m_frame->SetEditReceiver(LEditTarget::DocumentUnfocused, nullptr);
    }
    m_frame = frame;
    if (!frame) {
        m_pages.Unregister(LMainTabPage::Editor, this);
        return;
    }
    m_pages.Register(LMainTabPage::Editor, this);
    frame->SetEditReceiver(LEditTarget::Document, this);
    frame->SetEditReceiver(LEditTarget::DocumentUnfocused, &m_unfocused);
}

// ---- page commands ------------------------------------------------------------------------

void LAppEditorPage::RunCheck(LCheckKind kind) {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return;
    // A check the user asked for: its results in front, the document at the first of them.
    const LResultsPublish how{.forward = LResultsForward::Always, .goToFirst = true};
    // Only schema validation gets the XML catalog, the wait cursor and an emptied Results pane;
    // other kinds run with a null catalog.
    if (kind == LCheckKind::Validate) {
        qv::WaitCursor wait;
        // The old results go before the check starts, so they do not stand for the new one.
        m_reports.EmptyResultsPane();
        document->RunCheck(kind, m_catalog, {}, how);
        return;
    }
    document->RunCheck(kind, nullptr, {}, how);
}

void LAppEditorPage::FillCommandState(LDocumentCommandState& state) {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    // With no active document, state keeps whatever values the caller gave it.
    if (!document)
        return;
    state.hasActiveDocument = true;
    state.viewKind = document->GetViewKind();
    state.contentFormat = document->GetContentFormat();
    state.formatFromRecord = ContentFormatFromRecord(document->LookupFileExtension()).has_value();
    LQuorvinView* view = document->GetActiveView();
    state.hasView = view != nullptr;
    // Large-file edit mode needs both the LargeFile view kind and a view that reports itself
    // editable.
    state.largeFileEditMode = state.viewKind == LViewKind::LargeFile && view && view->IsEditable();
    if (auto* text = view ? view->Capability<LViewTextEditing>() : nullptr)
        state.canFoldAtSelection = text->CanFoldAtSelection();
    // The grid fields are set only in the Grid view with a grid-editing capability; otherwise they
    // stay as given.
    if (state.viewKind == LViewKind::Grid)
        if (auto* grid = view ? view->Capability<LViewGridEditing>() : nullptr) {
            state.gridHasSelection = grid->HasSelectedBoxes();
            state.gridHoldsJSON = grid->HoldsJSON();
        }
    const LFileAssociation& association = document->GetAssociations();
    state.hasJSONSchemaPath = !association.m_jsonSchemaPath.empty();
    state.isJSONSchema = association.m_isJSONSchema;
    state.extensionIsJSONLD = IsJSONLDRecord(document->LookupFileExtension());
}

LPageResults LAppEditorPage::GetShownResults() {
    const LQuorvinDocument* document = m_documents.GetActiveDocument();
    // Empty results and no rows when no document is active.
    if (!document)
        return {};
    return {.results = document->GetResults(), .rows = m_documents.GetResultRows()};
}

void LAppEditorPage::Reload() {
    if (LQuorvinDocument* document = m_documents.GetActiveDocument())
        document->Reload();
}

void LAppEditorPage::OpenCurrentPath() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return;
    const std::u16string folder = GetParentFolder(document->GetPath());
    // When the path yields no parent folder, nothing opens.
    if (!folder.empty())
        OpenOnDesktop(folder, u"the folder", u"Open current path");
}

// ---- edit commands ------------------------------------------------------------------------

bool LAppEditorPage::EditCommandState(int id, LEditReach reach, bool& enabled) {
    // Asks the document's update handler with a scratch LCommandUpdate carrying the id. The return
    // says whether the document takes the command at this reach, and enabled gets the update's
    // flag. With no active document the answer is false and enabled is left as it was.
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    if (!document)
        return false;
    LCommandUpdate update;
    update.m_id = id;
    const bool takes = document->OnUpdateEditCommand(update, reach);
    enabled = update.m_enabled;
    return takes;
}

bool LAppEditorPage::TakesEditCommand(int id) {
    bool enabled = false;
    return EditCommandState(id, LEditReach::FocusedView, enabled);
}

bool LAppEditorPage::IsEditCommandEnabled(int id) {
    bool enabled = false;
    // A flag of true counts only when the document also takes the command.
    return EditCommandState(id, LEditReach::FocusedView, enabled) && enabled;
}

void LAppEditorPage::DoEditCommand(int id) {
    if (LQuorvinDocument* document = m_documents.GetActiveDocument())
        document->OnEditCommand(id, LEditReach::FocusedView);
}

// The Unfocused three mirror the focused ones with LEditReach::Unfocused, reaching the page's
// private members through m_page.
bool LAppEditorPage::Unfocused::TakesEditCommand(int id) {
    bool enabled = false;
    return m_page.EditCommandState(id, LEditReach::Unfocused, enabled);
}

bool LAppEditorPage::Unfocused::IsEditCommandEnabled(int id) {
    bool enabled = false;
    return m_page.EditCommandState(id, LEditReach::Unfocused, enabled) && enabled;
}

void LAppEditorPage::Unfocused::DoEditCommand(int id) {
    if (LQuorvinDocument* document = m_page.m_documents.GetActiveDocument())
        document->OnEditCommand(id, LEditReach::Unfocused);
}
