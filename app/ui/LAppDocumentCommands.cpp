#include "app/ui/LAppDocumentCommands.h"

#include <chrono>

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "app/core/AppCommands.h"
#include "app/core/LAppExit.h"
#include "app/core/LBackgroundJobs.h"
#include "app/core/LDocumentEvents.h"
#include "app/core/LPageCommands.h"
#include "app/core/LQuorvinDB.h"
#include "app/core/LRecoverySnapshot.h"
#include "app/core/SessionEnvironment.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppChecks.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/util/LBackgroundJob.h"
#include "engine/util/TextFiles.h"
#include "platform/UiHooks.h"

namespace {} // namespace

LAppDocumentCommands::LAppDocumentCommands(const LAppGlueContext& context, LDocumentEvents& events,
                                           LPageCommandsRegistry& pages, LAppReports& reports,
                                           LAppChecks& checks)
    : m_context(context), m_settings(context.settings), m_events(events), m_pages(pages), m_reports(reports),
      m_checks(checks), m_loader(context.settings, [this](const std::u16string& path, std::u16string& text) {
          return GetOpenText(path, text);
      }) {
    if (m_context.hub)
        m_context.hub->Register(notify::kEditorWorkDone, [this](const LNotifyEvent& event) {
            OnBackgroundWorkDone(event.GetJobId());
        });
}

LAppDocumentCommands::~LAppDocumentCommands() {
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

void LAppDocumentCommands::RunInBackground(const std::u16string& name,
                                           std::function<void(const std::atomic<bool>& stop)> work,
                                           std::function<void()> done) {
    if (!m_context.hub) {
        LEditorAppServices::RunInBackground(name, std::move(work), std::move(done));
        return;
    }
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
}

void LAppDocumentCommands::OnBackgroundWorkDone(std::uint64_t jobId) {
    const auto it = m_backgroundWork.find(jobId);
    if (it == m_backgroundWork.end())
        return;
    BackgroundWork work = std::move(it->second);
    m_backgroundWork.erase(it);
    // The worker posted its last word: its thread ends at once.
    work.job->WaitForEnd(LBackgroundJobs::kStopBound);
    if (m_context.jobs)
        m_context.jobs->Remove(work.job.get());
    if (work.done)
        work.done();
}

std::unique_ptr<LDocumentLoader> LAppDocumentCommands::SnapshotDocumentLoader() {
    // Unmodified documents are read from their files, as they are on disk.
    std::vector<LSnapshotDocumentLoader::Text> texts;
    if (m_frame && m_editor)
        for (LDocumentInterface* open : m_editor->GetDocuments()) {
            LQuorvinDocument* document = m_editor->FindDocument(open);
            if (!document || document->GetPath().empty() || !document->IsModified(false))
                continue;
            LSnapshotDocumentLoader::Text entry{document->GetPath(), {}};
            document->GetText(entry.text);
            texts.push_back(std::move(entry));
        }
    return std::make_unique<LSnapshotDocumentLoader>(m_settings, std::move(texts));
}

void LAppDocumentCommands::Attach(CMainFrame* frame) {
    m_frame = frame;
    m_editor = nullptr;
    if (!frame)
        return;
    m_editor = new LQuorvinEditorParentWnd(frame->GetMainTabs(),
                                           frame->GetPage(LMainTabPage::Editor)->GetId(), this);
    frame->SetPageWindow(LMainTabPage::Editor, m_editor);
    m_recent.Load(m_context.store);
    m_recent.Attach(frame->GetMenuBar());
    for (const LNewDocumentTemplate& entry : GetNewDocumentTemplates())
        frame->BindCommand(entry.commandId, &LAppDocumentCommands::OnNew, this);
    frame->BindCommand(cmd::kFileOpen, &LAppDocumentCommands::OnOpen, this);
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnRecentFile, this, ToWxId(cmd::kFirstRecentFile),
                ToWxId(cmd::kLastRecentFile));
    frame->BindCommand(cmd::kFileSave, &LAppDocumentCommands::OnSave, this);
    frame->BindCommand(cmd::kFileSaveAs, &LAppDocumentCommands::OnSave, this);
    frame->BindCommand(cmd::kFileClose, &LAppDocumentCommands::OnClose, this);
    frame->BindCommand(cmd::kFileCloseAll, &LAppDocumentCommands::OnCloseAll, this);
    frame->BindCommand(cmd::kFileReload, &LAppDocumentCommands::OnReload, this);
    frame->BindCommand(cmd::kOpenCurrentPath, &LAppDocumentCommands::OnOpenCurrentPath, this);
    frame->BindCommand(cmd::kOpenAssignedSchema, &LAppDocumentCommands::OnOpenAssignedSchema, this);
    frame->SetCommandStateSource(this);
    frame->SetEnabler(LEnablingGlue::FileCommands, &LAppDocumentCommands::OnUpdateFileCommand, this);
    frame->SetEnabler(LEnablingGlue::DocumentCommands, &LAppDocumentCommands::OnUpdateDocumentCommand, this);
}

void LAppDocumentCommands::SaveRecentFiles() {
    m_recent.Save(m_context.store);
}

LQuorvinDocument* LAppDocumentCommands::GetActiveDocument() const {
    return m_editor ? m_editor->GetActiveDocument() : nullptr;
}

LQuorvinDocument* LAppDocumentCommands::Find(LDocumentInterface* document) const {
    return m_editor ? m_editor->FindDocument(document) : nullptr;
}

// ---- opening ------------------------------------------------------------------------------

LQuorvinDocument* LAppDocumentCommands::OpenDocument(const std::u16string& path,
                                                     const LValidateResults* results, int resultIndex) {
    return Find(::OpenDocument(*this, m_settings, path, results, resultIndex));
}

LQuorvinDocument* LAppDocumentCommands::CreateDocumentFromText(const std::u16string& displayName,
                                                               const std::u16string* text,
                                                               LContentFormat contentFormat, LViewKind view) {
    if (!m_editor)
        return nullptr;
    LQuorvinDocument* document = m_editor->OpenDocument(u"", displayName, text, contentFormat, nullptr, view);
    if (!document)
        return nullptr;
    ShowDocument(document);
    document->ReloadEntryHelpers();
    return document;
}

LQuorvinDocument* LAppDocumentCommands::OpenOutputDocument(const std::u16string& displayName,
                                                           const std::u16string& text,
                                                           LContentFormat contentFormat, LViewKind view) {
    LQuorvinDocument* document = CreateDocumentFromText(displayName, &text, contentFormat, view);
    if (!document)
        return nullptr;
    document->SetTextNotOnDisk();
    m_editor->MarkDocumentModified(document);
    return document;
}

void LAppDocumentCommands::NewDocument(int commandId) {
    const LNewDocumentTemplate* entry = FindNewDocumentTemplate(commandId);
    if (!entry)
        return;
    const std::u16string text(entry->text);
    LQuorvinDocument* document =
        CreateDocumentFromText(std::u16string(entry->displayName), text.empty() ? nullptr : &text,
                               entry->contentFormat, LViewKind::None);
    if (!document)
        return;
    if (entry->isJSONSchema) {
        LFileAssociation association = document->GetAssociations();
        association.m_isJSONSchema = true;
        document->SetAssociations(association);
    }
    if (entry->caretInBraces)
        if (auto* positions = document->GetActiveCapability<LViewTextPositions>())
            positions->GoToPosition(TemplateCaretLine(*entry), 2, 0);
}

bool LAppDocumentCommands::HasEditor() {
    return m_editor != nullptr;
}

bool LAppDocumentCommands::GetOpenText(const std::u16string& path, std::u16string& text) const {
    LQuorvinDocument* document = m_frame && m_editor ? m_editor->FindDocumentByPath(path) : nullptr;
    if (document)
        document->GetText(text);
    return document != nullptr;
}

void LAppDocumentCommands::PlaceTransformResults(LQuorvinDocument& document, const LValidateResults* results,
                                                 bool inStylesheet, const std::u16string& stylesheetPath,
                                                 const LResultsPublish& how) {
    if (!results)
        return;
    if (!inStylesheet) {
        document.PublishResults(results, how);
        return;
    }
    // The stylesheet comes forward first: the pane shows the active document's results.
    LQuorvinDocument* stylesheet = m_editor ? m_editor->FindDocumentByPath(stylesheetPath) : nullptr;
    if (stylesheet)
        m_editor->ActivateDocument(stylesheet, true);
    else
        // Opened with the results, so that no check on opening stands in for them.
        stylesheet = OpenDocument(stylesheetPath, results, -1);
    if (stylesheet)
        stylesheet->PublishResults(results, how);
}

LDocumentInterface* LAppDocumentCommands::FindDocumentByPath(const std::u16string& path) {
    return m_editor ? m_editor->FindDocumentByPath(path) : nullptr;
}

bool LAppDocumentCommands::QueryFileSize(const std::u16string& path, std::uint64_t& size) {
    return ::QueryFileSize(path, size);
}

namespace {

// Until the server has mapped the window (bounded): a dialog mapped before its owner is put
// under it by a window manager, and the window looks hung. Only drawing is handled meanwhile;
// input waits, and a session's end stops the wait.
void WaitUntilMapped(wxWindow* window) {
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    if (!widget || !window->IsShown())
        return;
    // While the program starts no loop runs yet.
    wxEventLoopGuarantor loop;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        GdkWindow* gdk = gtk_widget_get_window(widget);
        if (!gdk || !(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN) || IsSessionEnding() ||
            std::chrono::steady_clock::now() >= end)
            return;
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI);
        wxMilliSleep(10);
    }
}

} // namespace

bool LAppDocumentCommands::ShowLargeFileInfoDialog() {
    WaitUntilMapped(m_frame);
    if (IsSessionEnding())
        return false;
    LLargeFileViewInfoDlg dialog(m_frame);
    dialog.ShowModal();
    return dialog.m_dontShowAgain != 0;
}

LDocumentInterface* LAppDocumentCommands::OpenInEditor(const std::u16string& path,
                                                       const LValidateResults* results) {
    qv::WaitCursor wait;
    return m_editor->OpenDocument(path, u"", nullptr, LContentFormat::Other, results, LViewKind::None);
}

void LAppDocumentCommands::ReloadEntryHelpers(LDocumentInterface* document) {
    if (LQuorvinDocument* open = Find(document))
        open->ReloadEntryHelpers();
}

void LAppDocumentCommands::AddToRecentFiles(const std::u16string& path) {
    m_recent.Add(path);
}

void LAppDocumentCommands::ShowDocument(LDocumentInterface* document) {
    m_editor->ShowDocument(document);
}

void LAppDocumentCommands::RefreshPanes() {
    m_events.RefreshPanes(GetActiveDocument());
}

void LAppDocumentCommands::MoveCaretToLine(LDocumentInterface* document, int line) {
    LQuorvinDocument* open = Find(document);
    if (auto* positions = open ? open->GetActiveCapability<LViewTextPositions>() : nullptr)
        positions->GoToPosition(line, 1, 0);
}

std::optional<LContentFormat> LAppDocumentCommands::GetExtensionFormat(LDocumentInterface* document) {
    LQuorvinDocument* open = Find(document);
    return open ? ContentFormatFromRecord(open->LookupFileExtension()) : std::nullopt;
}

LContentFormat LAppDocumentCommands::GetContentFormat(LDocumentInterface* document) {
    return document->GetContentFormat();
}

std::u16string LAppDocumentCommands::GetTextStart(LDocumentInterface* document, std::size_t length) {
    std::u16string text;
    document->GetTextStart(text, length);
    return text;
}

std::uint64_t LAppDocumentCommands::GetDocumentSize(LDocumentInterface* document) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(document->GetFileStamp().m_size, 0));
}

bool LAppDocumentCommands::HasResults(LDocumentInterface* document) {
    return document->GetResults() != nullptr;
}

void LAppDocumentCommands::GoToResult(LDocumentInterface* document, int index) {
    bool openedElsewhere = false;
    if (LQuorvinDocument* open = Find(document))
        open->GoToResult(index, openedElsewhere);
}

void LAppDocumentCommands::CheckJSONWellFormed() {
    LQuorvinDocument* document = GetActiveDocument();
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor || !document) {
        m_checks.RunCheck(LCheckKind::JSONSyntax);
        return;
    }
    CheckOnOpen(document, LCheckKind::JSONSyntax);
}

void LAppDocumentCommands::CheckXMLWellFormed(LDocumentInterface* document) {
    if (LQuorvinDocument* open = Find(document))
        CheckOnOpen(open, LCheckKind::WellFormed);
}

void LAppDocumentCommands::CheckOnOpen(LQuorvinDocument* document, LCheckKind kind) {
    document->RunCheck(kind, nullptr, {},
                       {.forward = LResultsForward::WhenTheySaySomething, .goToFirst = true});
}

// ---- closing ------------------------------------------------------------------------------

bool LAppDocumentCommands::CloseDocument(LQuorvinDocument* document, bool noPrompt) {
    if (!m_editor)
        return false;
    return ::CloseDocument(*m_editor, document, noPrompt);
}

bool LAppDocumentCommands::CloseAllDocuments() {
    return !m_frame || !m_editor || ::CloseAllDocuments(*m_editor, false);
}

// ---- services -----------------------------------------------------------------------------

// ---- the editor's services ----------------------------------------------------------------

LAppSettingsData& LAppDocumentCommands::GetSettings() {
    return m_settings;
}

const LFileExtensionList& LAppDocumentCommands::GetFileExtensions() {
    return m_context.fileExtensions;
}

LColorTable& LAppDocumentCommands::GetColorTable() {
    return m_context.colorTable;
}

const LEditorFont& LAppDocumentCommands::GetEditorFont() {
    return m_context.editorFont;
}

bool LAppDocumentCommands::LoadFileAssociation(const std::u16string& path, LFileAssociation& association) {
    if (!m_context.database)
        return false;
    return m_context.database->LoadFileAssociation(path, association.m_schematronPath,
                                                   association.m_stylesheetPath, association.m_jsonSchemaPath,
                                                   association.m_isJSONSchema);
}

void LAppDocumentCommands::SaveFileAssociation(const std::u16string& path,
                                               const LFileAssociation& association) {
    if (m_context.database)
        m_context.database->SaveFileAssociation(path, association.m_schematronPath,
                                                association.m_stylesheetPath, association.m_jsonSchemaPath,
                                                association.m_isJSONSchema);
}

void LAppDocumentCommands::OnDocumentFileChanged(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentFileChanged(*document);
}

void LAppDocumentCommands::OnActiveDocumentChanged() {
    LQuorvinDocument* document = GetActiveDocument();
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
    ShowPositionStatus(position);
}

void LAppDocumentCommands::OnDocumentSaved(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentSaved(*document);
}

std::function<void()> LAppDocumentCommands::TakeSaveLandedWork(LQuorvinDocument* document) {
    // The save's copy goes as the save lands: an end before the GUI thread hears of it must
    // not offer the saved text as lost edits.
    LRecoverySnapshot* snapshot = m_context.recoverySnapshot;
    if (!snapshot || !document)
        return {};
    const LDocumentInterface* landed = document;
    return [snapshot, landed, path = document->GetPath()] { snapshot->SaveLanded(landed, path); };
}

void LAppDocumentCommands::OnDocumentEdited(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentEdited(*document);
}

void LAppDocumentCommands::OnDocumentClosed(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentClosed(*document);
}

void LAppDocumentCommands::OnResultsPublished(LQuorvinDocument* document,
                                              const std::shared_ptr<const LValidateResults>& results) {
    if (document)
        m_events.ResultsPublished(*document, results);
}

void LAppDocumentCommands::OnResultsChanged(LQuorvinDocument* document, const LResultsPublish& how) {
    if (document)
        m_events.ResultsChanged(*document, how);
}

void LAppDocumentCommands::OnAssociationsChanged(LQuorvinDocument* document) {
    if (document)
        m_events.DocumentAssociationsChanged(*document);
}

void LAppDocumentCommands::SetViewFactory(LViewKind kind, LQuorvinViewFactory* factory) {
    const auto index = static_cast<std::size_t>(kind);
    if (kind != LViewKind::Text && index < m_viewFactories.size())
        m_viewFactories[index] = factory;
}

LQuorvinViewFactory* LAppDocumentCommands::GetViewFactory(LViewKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return index < m_viewFactories.size() ? m_viewFactories[index] : nullptr;
}

void LAppDocumentCommands::ActivateDocumentFromTab(LQuorvinDocument* document) {
    if (m_frame && m_editor)
        m_editor->ActivateDocument(document, true);
}

LQuorvinDocument* LAppDocumentCommands::OpenDocumentWithResults(const std::u16string& path,
                                                                const LValidateResults& results, LViewKind) {
    return OpenDocument(path, &results, 0);
}

void LAppDocumentCommands::CloseDocument(LQuorvinDocument* document) {
    CloseDocument(document, false);
}

void LAppDocumentCommands::ShowEditorPage() {
    if (m_frame)
        m_frame->SelectPage(LMainTabPage::Editor);
}

bool LAppDocumentCommands::SetStatusMessage(const std::u16string& text) {
    if (!m_frame)
        return false;
    m_frame->SetStatusMessage(ToWx(text));
    return true;
}

std::uint64_t LAppDocumentCommands::GetStatusMessageSerial() {
    return m_frame ? m_frame->GetStatusMessageSerial() : 0;
}

void LAppDocumentCommands::ShowPositionStatus(const std::u16string& text) {
    if (!m_frame)
        return;
    // Reported on every move of the caret or the selection, for the active document only.
    if (LQuorvinDocument* document = GetActiveDocument())
        m_events.SelectionChanged(*document);
    // The Editor page's caret field; it shows while that page does.
    m_frame->SetPositionStatus(LMainTabPage::Editor, ToWx(text));
}

void LAppDocumentCommands::ShowEditorContextMenu(wxWindow* window, const wxPoint& point) {
    if (!window)
        return;
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    if (menu)
        window->PopupMenu(menu.get(), point);
}

void LAppDocumentCommands::OpenAssignedSchema() {
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    LQuorvinDocument* document = GetActiveDocument();
    if (!document)
        return;
    const std::u16string schema = document->GetAssignedSchemaPath();
    if (!schema.empty())
        OpenDocument(schema);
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
        OpenDocument(path);
}

void LAppDocumentCommands::OnRecentFile(wxCommandEvent& event) {
    const std::u16string path = m_recent.GetPath(FromWxId(event.GetId()));
    if (!path.empty() && !OpenDocument(path))
        m_recent.Remove(path);
}

void LAppDocumentCommands::OnSave(wxCommandEvent& event) {
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    if (LQuorvinDocument* document = GetActiveDocument())
        document->Save(FromWxId(event.GetId()) == cmd::kFileSaveAs);
}

void LAppDocumentCommands::OnClose(wxCommandEvent&) {
    if (m_frame && m_frame->GetSelectedPage() == LMainTabPage::Editor)
        CloseDocument(GetActiveDocument(), false);
}

void LAppDocumentCommands::OnCloseAll(wxCommandEvent&) {
    CloseAllDocuments();
}

void LAppDocumentCommands::OnReload(wxCommandEvent&) {
    if (!m_frame)
        return;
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
    if (!m_frame)
        return state;
    state.page = m_frame->GetSelectedPage();
    state.pageHasOwnCommands = m_pages.HasOwn(state.page);
    state.jsonPointerInStatus = m_jsonPointerInStatus;
    if (const LQuorvinResultsPane* pane = m_reports.GetResultsPane())
        state.resultsShown = pane->HasResults();
    if (LPageCommands* page = m_pages.For(state.page))
        page->FillCommandState(state);
    return state;
}

void LAppDocumentCommands::OnUpdateFileCommand(wxUpdateUIEvent& event) {
    event.Enable(IsFileCommandEnabled(GetCommandState(), FromWxId(event.GetId())));
}

void LAppDocumentCommands::OnUpdateDocumentCommand(wxUpdateUIEvent& event) {
    const LDocumentCommandUpdate update =
        ::OnUpdateDocumentCommand(GetCommandState(), FromWxId(event.GetId()));
    if (!update.change)
        return;
    event.Enable(update.enabled);
    if (update.checked)
        event.Check(*update.checked);
}
