/*
 * Connects the editor window in the main frame's Editor page to the rest of the application. It
 * forwards document queries and commands to that window, passes each document event on to
 * LDocumentEvents, and answers the documents' service requests from the glue context (settings,
 * lists, database associations, view factories). Attach creates the editor window. With no frame
 * or no editor, queries return null or empty and commands do nothing. Background work is kept in a
 * map by job id: RunInBackground adds an entry, the worker's completion notice comes back through
 * the notification hub, and OnBackgroundWorkDone removes the entry, waits for the thread and runs
 * the done callback.
 */
#include "app/ui/LAppEditor.h"

#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/LAppExit.h"
#include "app/core/LBackgroundJobs.h"
#include "app/core/LDocumentEvents.h"
#include "app/core/LQuorvinDB.h"
#include "app/core/LRecoverySnapshot.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/LBackgroundJob.h"

LAppEditor::LAppEditor(const LAppGlueContext& context, LDocumentEvents& events, OpenResultFile openResultFile)
    : m_context(context), m_settings(context.settings), m_events(events),
      m_openResultFile(std::move(openResultFile)),
      m_loader(context.settings, [this](const std::u16string& path, std::u16string& text) {
          // The loader's lookup takes a path's text from a document open in the editor, so a file
          // being edited is read as its current text. It returns whether an open document supplied
          // the text, and it leaves text untouched when there is no frame, no editor or no
          // document with that path.
          LQuorvinDocument* document = m_frame && m_editor ? m_editor->FindDocumentByPath(path) : nullptr;
          if (document)
              document->GetText(text);
          return document != nullptr;
      }) {
    // Without a hub no completion notice can arrive, which is why RunInBackground falls back to
    // the base class then. With one, the kEditorWorkDone notice carries the job id that
    // OnBackgroundWorkDone looks up.
    if (m_context.hub)
        m_context.hub->Register(notify::kEditorWorkDone, [this](const LNotifyEvent& event) {
            OnBackgroundWorkDone(event.GetJobId());
        });
}

// Stops in two passes: every entered job is asked to stop first, so all workers wind down
// together, and only then is each one waited for, up to kStopBound, and taken out of the program's
// job list. The done callbacks of work still entered are not run.
LAppEditor::~LAppEditor() {
    // Unregistering first means the handler that captures this is no longer registered with the
    // hub while the object is torn down.
    if (m_context.hub)
        m_context.hub->Unregister(notify::kEditorWorkDone);
    // The work owns what it uses; a worker that does not end in time is left to finish alone.
    for (auto& [id, work] : m_backgroundWork)
        work.job->RequestStop();
    for (auto& [id, work] : m_backgroundWork) {
        work.job->WaitForEnd(LBackgroundJobs::kStopBound);
        if (m_context.jobs)
            m_context.jobs->Remove(work.job.get());
    }
}

void LAppEditor::Attach(CMainFrame* frame) {
    m_frame = frame;
    // Cleared before the frame check, so a null frame never leaves m_editor pointing into a window
    // that is gone, and every forwarding method below becomes a no-op.
    m_editor = nullptr;
    if (!frame)
        return;
    // The editor window is created as a child of the main tabs, takes the Editor page's id and is
    // given this object, then placed as that page's window.
    m_editor = new LQuorvinEditorParentWnd(frame->GetMainTabs(),
                                           frame->GetPage(LMainTabPage::Editor)->GetId(), this);
    frame->SetPageWindow(LMainTabPage::Editor, m_editor);
}

// ---- the editor's documents ---------------------------------------------------------------

LQuorvinDocument* LAppEditor::GetActiveDocument() const {
    return m_editor ? m_editor->GetActiveDocument() : nullptr;
}

LQuorvinDocument* LAppEditor::FindDocumentByPath(const std::u16string& path) {
    return m_editor ? m_editor->FindDocumentByPath(path) : nullptr;
}

LQuorvinDocument* LAppEditor::FindDocument(const LDocumentInterface* document) const {
    return m_editor ? m_editor->FindDocument(document) : nullptr;
}

// The pointers stay valid only while the editor keeps the documents. A window already being
// deleted yields an empty list rather than documents in teardown.
std::vector<LQuorvinDocument*> LAppEditor::ListDocuments() const {
    std::vector<LQuorvinDocument*> documents;
    if (!m_editor || m_editor->IsBeingDeleted())
        return documents;
    for (const auto& document : m_editor->Documents())
        documents.push_back(document.get());
    return documents;
}

void LAppEditor::ActivateDocument(LQuorvinDocument* document, bool setFocus) {
    if (m_editor)
        m_editor->ActivateDocument(document, setFocus);
}

// This and GetResultRows hand out the editor window itself through an interface it implements, so
// both are null before Attach or after Attach(nullptr).
LOpenDocuments* LAppEditor::GetOpenDocuments() {
    return m_editor;
}

LReportCtrlValidatorWndParentInterface* LAppEditor::GetResultRows() {
    return m_editor;
}

void LAppEditor::SetPreviewForgetter(std::function<void(LQuorvinDocument*)> forget) {
    if (m_editor)
        m_editor->SetPreviewForgetter(std::move(forget));
}

void LAppEditor::ApplyFontToAllDocuments(const LEditorFont& font) {
    if (m_editor)
        m_editor->ApplyFontToAllDocuments(font);
}

void LAppEditor::ApplyGridCompactMode(bool compact) {
    if (m_editor)
        m_editor->ApplyGridCompactMode(compact);
}

bool LAppEditor::CloseDocument(LQuorvinDocument* document, bool noPrompt) {
    // False with no editor, so a caller reads it as "not closed"; otherwise the free function
    // decides.
    if (!m_editor)
        return false;
    return ::CloseDocument(*m_editor, document, noPrompt);
}

bool LAppEditor::CloseAllDocuments() {
    // The opposite default to CloseDocument: with no frame or editor nothing is open to refuse
    // closing, so it reports true. Only the free function can return false.
    return !m_frame || !m_editor || ::CloseAllDocuments(*m_editor, false);
}

void LAppEditor::CloseDocument(LQuorvinDocument* document) {
    // The same as the two-argument overload with noPrompt false.
    CloseDocument(document, false);
}

void LAppEditor::ActivateDocumentFromTab(LQuorvinDocument* document) {
    // Unlike ActivateDocument, this needs a frame as well, and it always gives the document focus.
    if (m_frame && m_editor)
        m_editor->ActivateDocument(document, true);
}

LQuorvinDocument* LAppEditor::OpenDocumentWithResults(const std::u16string& path,
                                                      const LValidateResults& results, LViewKind) {
    // The view kind is ignored. The result is null when no opener function was given.
    return m_openResultFile ? m_openResultFile(path, results) : nullptr;
}

// ---- work on workers ----------------------------------------------------------------------

std::shared_ptr<LBackgroundJob>
LAppEditor::RunInBackground(const std::u16string& name,
                            std::function<void(const std::atomic<bool>& stop)> work,
                            std::function<void()> done) {
    // Without a hub the base class runs the work (at once, per the header), and none of this
    // object's bookkeeping is used.
    if (!m_context.hub)
        return LEditorAppServices::RunInBackground(name, std::move(work), std::move(done));
    // The worker runs the work and then posts kEditorWorkDone through the hub's callback whenever
    // work returns, whether or not stop was set.
    auto job = std::make_shared<LThreadJob>(
        name, m_context.hub->GetNotifyCallback(),
        [work = std::move(work)](const std::atomic<bool>& stop, const LThreadJob::Notify& notify) {
            work(stop);
            notify(notify::kEditorWorkDone);
        });
    // The end is handled on this thread, so after the entry is made.
    m_backgroundWork[job->GetJobId()] = BackgroundWork{job, std::move(done)};
    if (m_context.jobs)
        m_context.jobs->Add(job);
    return job;
}

void LAppEditor::OnBackgroundWorkDone(std::uint64_t jobId) {
    const auto it = m_backgroundWork.find(jobId);
    // A notice for an id not in the map, such as one already handled, is ignored.
    if (it == m_backgroundWork.end())
        return;
    // The entry is moved out and erased before done runs, so done can start new background work
    // without meeting its own stale entry.
    BackgroundWork work = std::move(it->second);
    m_backgroundWork.erase(it);
    // The worker posted its last word: its thread ends at once.
    work.job->WaitForEnd(LBackgroundJobs::kStopBound);
    if (m_context.jobs)
        m_context.jobs->Remove(work.job.get());
    if (work.done)
        work.done();
}

std::unique_ptr<LDocumentLoader>
LAppEditor::SnapshotDocumentLoader(const LQuorvinDocument* taken,
                                   std::shared_ptr<const std::string> takenText) {
    // Unmodified documents are read from their files, as they are on disk.
    std::vector<LSnapshotDocumentLoader::Text> texts;
    // Each modified document that has a path gives its path and text. The document named by taken
    // uses takenText when that is non-null, so it matches the text the caller captured. Path-less
    // documents are left out, having no file to stand for.
    if (m_frame && m_editor)
        for (LDocumentInterface* open : m_editor->GetDocuments()) {
            LQuorvinDocument* document = m_editor->FindDocument(open);
            if (!document || document->GetPath().empty() || !document->IsModified(false))
                continue;
            texts.push_back({document->GetPath(),
                             document == taken && takenText ? takenText : document->ShareTextUtf8()});
        }
    return std::make_unique<LSnapshotDocumentLoader>(m_settings, std::move(texts));
}

// ---- settings, lists, associations --------------------------------------------------------

LAppSettingsData& LAppEditor::GetSettings() {
    return m_settings;
}

const LFileExtensionList& LAppEditor::GetFileExtensions() {
    return m_context.fileExtensions;
}

LColorTable& LAppEditor::GetColorTable() {
    return m_context.colorTable;
}

const LEditorFont& LAppEditor::GetEditorFont() {
    return m_context.editorFont;
}

bool LAppEditor::LoadFileAssociation(const std::u16string& path, LFileAssociation& association) {
    if (!m_context.database)
        return false;
    return m_context.database->LoadFileAssociation(path, association.m_schematronPath,
                                                   association.m_stylesheetPath, association.m_jsonSchemaPath,
                                                   association.m_isJSONSchema);
}

void LAppEditor::SaveFileAssociation(const std::u16string& path, const LFileAssociation& association) {
    if (m_context.database)
        m_context.database->SaveFileAssociation(path, association.m_schematronPath,
                                                association.m_stylesheetPath, association.m_jsonSchemaPath,
                                                association.m_isJSONSchema);
}

void LAppEditor::SetViewFactory(LViewKind kind, LQuorvinViewFactory* factory) {
    const auto index = static_cast<std::size_t>(kind);
    // The Text kind has no settable factory. A call for it, or for a kind beyond the four slots,
    // is ignored, and null may be stored to clear a slot.
    if (kind != LViewKind::Text && index < m_viewFactories.size())
        m_viewFactories[index] = factory;
}

LQuorvinViewFactory* LAppEditor::GetViewFactory(LViewKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    // The slots start null and Text's slot is never set here, so Text and any out-of-range kind
    // read null.
    return index < m_viewFactories.size() ? m_viewFactories[index] : nullptr;
}

// ---- the documents' events ----------------------------------------------------------------

void LAppEditor::OnDocumentFileChanged(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentFileChanged(*document);
}

void LAppEditor::OnActiveDocumentChanged() {
    LQuorvinDocument* document = GetActiveDocument();
    // Listeners hear of the change before the status bar is updated.
    m_events.ActiveDocumentChanged(document);
    if (!m_frame)
        return;
    // The document in front says what stands for it (told while it opened, before it was in
    // front), else the idle text.
    std::u16string standing;
    if (auto* editing = document ? document->GetActiveCapability<LViewTextEditing>() : nullptr)
        standing = editing->GetStandingMessage();
    m_frame->SetStatusMessage(ToWx(standing));
    // The caret field follows the document in front at once, not at its next caret move.
    std::u16string position;
    if (auto* positions = document ? document->GetActiveCapability<LViewTextPositions>() : nullptr)
        positions->GetStatusText(position);
    // ShowPositionStatus also fires SelectionChanged for the active document, so a change of
    // document is reported as a selection change too.
    ShowPositionStatus(position);
}

void LAppEditor::OnDocumentSaved(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentSaved(*document);
}

std::function<void()> LAppEditor::TakeSaveLandedWork(LQuorvinDocument* document) {
    // The save's copy goes as the save lands: an end before the GUI thread hears of it must
    // not offer the saved text as lost edits.
    LRecoverySnapshot* snapshot = m_context.recoverySnapshot;
    // With no snapshot or no document this returns an empty std::function, which the caller must
    // not invoke.
    if (!snapshot || !document)
        return {};
    const LDocumentInterface* landed = document;
    // The path is copied now, at the save, not read when the work runs. The document goes to
    // SaveLanded only as its LDocumentInterface pointer.
    return [snapshot, landed, path = document->GetPath()] { snapshot->SaveLanded(landed, path); };
}

void LAppEditor::OnDocumentEdited(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentEdited(*document);
}

void LAppEditor::OnDocumentClosed(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentClosed(*document);
}

void LAppEditor::OnResultsChanged(LQuorvinDocument* document, const LResultsPublish& how) {
    if (document)
        m_events.ResultsChanged(*document, how);
}

void LAppEditor::OnAssociationsChanged(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentAssociationsChanged(*document);
}

// ---- the main window ----------------------------------------------------------------------

void LAppEditor::ShowEditorPage() {
    if (m_frame)
        m_frame->SelectPage(LMainTabPage::Editor);
}

bool LAppEditor::SetStatusMessage(const std::u16string& text) {
    // Returns whether the text was shown: false before Attach.
    if (!m_frame)
        return false;
    m_frame->SetStatusMessage(ToWx(text));
    return true;
}

void LAppEditor::ShowCheckStatus(const LQuorvinDocument* document, const std::u16string& text) {
    if (m_frame)
        m_frame->SetOwnStatusMessage(document, ToWx(text));
}

std::uint64_t LAppEditor::GetStatusMessageSerial() {
    // 0 when there is no frame to count messages.
    return m_frame ? m_frame->GetStatusMessageSerial() : 0;
}

void LAppEditor::ShowPositionStatus(const std::u16string& text) {
    if (!m_frame)
        return;
    // Reported on every move of the caret or the selection, for the active document only.
    if (LQuorvinDocument* document = GetActiveDocument())
        m_events.SelectionChanged(*document);
    // The Editor page's caret field; it shows while that page does.
    m_frame->SetPositionStatus(LMainTabPage::Editor, ToWx(text));
}

void LAppEditor::ShowEditorContextMenu(wxWindow* window, const wxPoint& point) {
    if (!window)
        return;
    // A null menu from the builder shows nothing. The unique_ptr frees the menu after PopupMenu
    // returns, once the menu has been dismissed.
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    if (menu)
        window->PopupMenu(menu.get(), point);
}
