#include "app/ui/LAppDocumentCommands.h"

#include <wx/aui/auibook.h>
#include <wx/event.h>
#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/LAppExit.h"
#include "app/core/LQuorvinDB.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppReports.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/util/LFileStamp.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "platform/UiHooks.h"

namespace {

constexpr int kCommandsOfFileRules[] = {cmd::kFileSave, cmd::kFileSaveAs, cmd::kFileClose, cmd::kFileCloseAll,
                                        cmd::kFileReload};

} // namespace

LAppDocumentCommands::LAppDocumentCommands(const LAppDocumentContext& context)
    : m_context(context), m_settings(context.settings) {}

LAppDocumentCommands::~LAppDocumentCommands() = default;

void LAppDocumentCommands::Attach(CMainFrame* frame) {
    if (m_frame && !frame)
        m_frame->SetEditReceiver(LEditTarget::Document, nullptr);
    m_frame = frame;
    m_editor = nullptr;
    if (!frame)
        return;
    m_editor = new LQuorvinEditorParentWnd(frame->GetMainTabs(),
                                           frame->GetPage(LMainTabPage::Editor)->GetId(), this);
    frame->SetPageWindow(LMainTabPage::Editor, m_editor);
    frame->SetEditReceiver(LEditTarget::Document, this);
    m_recent.Load(m_context.store);
    m_recent.Attach(frame->GetMenuBar());
    for (const LNewDocumentTemplate& entry : GetNewDocumentTemplates())
        frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnNew, this, ToWxId(entry.commandId));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnOpen, this, ToWxId(cmd::kFileOpen));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnRecentFile, this, ToWxId(cmd::kFirstRecentFile),
                ToWxId(cmd::kLastRecentFile));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnSave, this, ToWxId(cmd::kFileSave));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnSave, this, ToWxId(cmd::kFileSaveAs));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnClose, this, ToWxId(cmd::kFileClose));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnCloseAll, this, ToWxId(cmd::kFileCloseAll));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnReload, this, ToWxId(cmd::kFileReload));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnOpenCurrentPath, this, ToWxId(cmd::kOpenCurrentPath));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnOpenAssignedSchema, this,
                ToWxId(cmd::kOpenAssignedSchema));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnPromptReloadChanged, this,
                ToWxId(cmd::kPromptReloadChanged));
    for (int id :
         {cmd::kValidate, cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed, cmd::kValidateJSONSchema})
        frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnCheckCommand, this, ToWxId(id));
    frame->Bind(wxEVT_MENU, &LAppDocumentCommands::OnCopyResultsAsXML, this, ToWxId(cmd::kCopyResultsAsXML));
    frame->GetMainTabs()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LAppDocumentCommands::OnMainPageChanged,
                               this);
    for (int id : kCommandsOfFileRules)
        frame->Bind(wxEVT_UPDATE_UI, &LAppDocumentCommands::OnUpdateFileCommand, this, ToWxId(id));
    // Only the handler's commands that the window has: others bind their own.
    for (const LCommandInfo& info : GetCommandTable())
        if (IsDocumentUpdateCommand(info.id))
            frame->Bind(wxEVT_UPDATE_UI, &LAppDocumentCommands::OnUpdateDocumentCommand, this,
                        ToWxId(info.id));
}

void LAppDocumentCommands::SaveRecentFiles() {
    m_recent.Save(m_context.store);
}

LQuorvinDocument* LAppDocumentCommands::ActiveDocument() const {
    return m_editor ? m_editor->GetActiveDocument() : nullptr;
}

// ---- opening ------------------------------------------------------------------------------

LQuorvinDocument* LAppDocumentCommands::OpenDocument(const std::u16string& path,
                                                     const LValidateResults* results, int resultIndex) {
    return ::OpenDocument(*this, m_settings, path, results, resultIndex);
}

LQuorvinDocument* LAppDocumentCommands::CreateDocumentFromText(const std::u16string& displayName,
                                                               const std::u16string* text, int contentFormat,
                                                               int view) {
    if (!m_editor)
        return nullptr;
    LQuorvinDocument* document = m_editor->OpenDocument(u"", displayName, text, contentFormat, nullptr, view);
    if (!document)
        return nullptr;
    ShowDocument(document);
    document->ReloadEntryHelpers();
    return document;
}

void LAppDocumentCommands::NewDocument(int commandId) {
    const LNewDocumentTemplate* entry = FindNewDocumentTemplate(commandId);
    if (!entry)
        return;
    const std::u16string text(entry->text);
    LQuorvinDocument* document = CreateDocumentFromText(
        std::u16string(entry->displayName), text.empty() ? nullptr : &text, entry->contentFormat, kViewNone);
    if (!document)
        return;
    if (entry->isJSONSchema) {
        LFileAssociation association = document->GetAssociations();
        association.m_isJSONSchema = true;
        document->SetAssociations(association);
    }
    if (entry->caretInBraces)
        if (LQuorvinViewBase* view = document->GetActiveView())
            view->GoToPosition(2, 2, 0);
}

bool LAppDocumentCommands::HasEditor() {
    return m_editor != nullptr;
}

LQuorvinDocument* LAppDocumentCommands::FindDocumentByPath(const std::u16string& path) {
    return m_editor ? m_editor->FindDocumentByPath(path) : nullptr;
}

bool LAppDocumentCommands::QueryFileSize(const std::u16string& path, std::uint64_t& size) {
    return ::QueryFileSize(path, size);
}

bool LAppDocumentCommands::ShowLargeFileInfoDialog() {
    LLargeFileViewInfoDlg dialog(m_frame);
    dialog.ShowModal();
    return dialog.m_dontShowAgain != 0;
}

LQuorvinDocument* LAppDocumentCommands::OpenInEditor(const std::u16string& path,
                                                     const LValidateResults* results) {
    qv::WaitCursor wait;
    return m_editor->OpenDocument(path, u"", nullptr, 3, results, kViewNone);
}

void LAppDocumentCommands::ReloadEntryHelpers(LQuorvinDocument* document) {
    document->ReloadEntryHelpers();
}

void LAppDocumentCommands::AddToRecentFiles(const std::u16string& path) {
    m_recent.Add(path);
}

void LAppDocumentCommands::ShowDocument(LQuorvinDocument* document) {
    m_editor->ShowDocument(document);
}

void LAppDocumentCommands::RefreshPanes() {
    UpdateResultsPane(false, false);
}

void LAppDocumentCommands::MoveCaretToLine(LQuorvinDocument* document, int line) {
    if (LQuorvinViewBase* view = document->GetActiveView())
        view->GoToPosition(line, 1, 0);
}

int LAppDocumentCommands::GetExtensionFormat(LQuorvinDocument* document) {
    const LFileExtensionRecord* record = document->LookupFileExtension();
    return record ? record->m_format : -1;
}

int LAppDocumentCommands::GetContentFormat(LQuorvinDocument* document) {
    return document->GetContentFormat();
}

std::uint64_t LAppDocumentCommands::GetDocumentSize(LQuorvinDocument* document) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(document->GetFileStamp().m_size, 0));
}

bool LAppDocumentCommands::HasResults(LQuorvinDocument* document) {
    return document->GetResults() != nullptr;
}

void LAppDocumentCommands::GoToResult(LQuorvinDocument* document, int index) {
    bool openedElsewhere = false;
    document->GoToResult(index, openedElsewhere);
}

void LAppDocumentCommands::CheckJSONWellFormed() {
    OnCheckJSON(false);
}

void LAppDocumentCommands::CheckXMLWellFormed(LQuorvinDocument* document) {
    if (!document)
        return;
    document->CheckXMLWellFormed();
    UpdateResultsPane(false, true);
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

bool LAppDocumentCommands::LoadDocumentText(const std::u16string& path, std::u16string& text,
                                            std::u16string& errorText, bool openDocumentsOnly,
                                            std::int32_t sizeLimit) {
    return ::LoadDocumentText(
        [this](const std::u16string& p, std::u16string& t) {
            LQuorvinDocument* document = m_frame ? FindDocumentByPath(p) : nullptr;
            if (document)
                document->GetText(t);
            return document != nullptr;
        },
        m_settings, path, text, errorText, openDocumentsOnly, sizeLimit);
}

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

void LAppDocumentCommands::OnDocumentFileChanged(LQuorvinDocument*) {
    // The explorer's folder watcher follows the active document once the explorer exists.
}

void LAppDocumentCommands::OnActiveDocumentChanged() {
    RefreshPanes();
    if (LQuorvinDocument* document = ActiveDocument())
        CheckDocumentChangedOnDisk(document);
    if (m_frame)
        m_frame->SetStatusMessage(wxString());
}

void LAppDocumentCommands::ActivateDocumentFromTab(LQuorvinDocument* document) {
    if (m_frame && m_editor)
        m_editor->ActivateDocument(document, true);
}

LQuorvinDocument* LAppDocumentCommands::OpenDocumentWithResults(const std::u16string& path,
                                                                const LValidateResults& results,
                                                                std::int32_t) {
    return OpenDocument(path, &results, 0);
}

void LAppDocumentCommands::CloseDocument(LQuorvinDocument* document) {
    CloseDocument(document, false);
}

void LAppDocumentCommands::ShowEditorPage() {
    if (m_frame)
        m_frame->SelectPage(LMainTabPage::Editor);
}

void LAppDocumentCommands::ShowPositionStatus(const std::u16string& text) {
    if (!m_frame || text == m_positionText)
        return;
    m_positionText = text;
    // The text view reports from inside its paint handler; the status bar repaints at once
    // when its text changes, and painting inside painting crashes GTK. So it waits a moment.
    CMainFrame* frame = m_frame;
    frame->CallAfter([frame, label = ToWx(text)] { frame->SetStatusText(label, 2); });
}

void LAppDocumentCommands::ShowEditorContextMenu(wxWindow* window, const wxPoint& point) {
    if (!window)
        return;
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    if (menu)
        window->PopupMenu(menu.get(), point);
}

void LAppDocumentCommands::UpdateResultsPane() {
    UpdateResultsPane(false, false);
}

void LAppDocumentCommands::AddToReportsTab(const LValidateResults& results) {
    if (m_frame && m_context.reports)
        m_context.reports->AddToReportsTab(results);
}

// ---- checks -------------------------------------------------------------------------------

void LAppDocumentCommands::OnValidate() {
    if (!m_frame)
        return;
    switch (m_frame->GetSelectedPage()) {
    case LMainTabPage::Editor: {
        LQuorvinDocument* document = ActiveDocument();
        if (!document)
            return;
        qv::WaitCursor wait;
        // The old results go before the check starts, so they do not stand for the new one.
        if (m_context.reports)
            m_context.reports->UpdateResultsPane(nullptr, 0, false, nullptr);
        document->ValidateXML(m_context.catalog, nullptr);
        UpdateResultsPane(false, true);
        BringResultsPaneForward();
        return;
    }
    case LMainTabPage::Reports:
        return;
    case LMainTabPage::FileExplorer:
    case LMainTabPage::LargeFileViewer:
        // The explorer and the Large File Viewer check their own files once they exist.
        UpdateResultsPane(false, false);
        return;
    }
}

void LAppDocumentCommands::OnCheckWellFormed() {
    if (!m_frame)
        return;
    switch (m_frame->GetSelectedPage()) {
    case LMainTabPage::Editor:
        if (LQuorvinDocument* document = ActiveDocument()) {
            CheckXMLWellFormed(document);
            BringResultsPaneForward();
        }
        return;
    case LMainTabPage::Reports:
        return;
    case LMainTabPage::FileExplorer:
    case LMainTabPage::LargeFileViewer:
        UpdateResultsPane(false, false);
        return;
    }
}

void LAppDocumentCommands::OnCheckJSON(bool withSchema) {
    if (!m_frame)
        return;
    if (m_frame->GetSelectedPage() == LMainTabPage::Editor) {
        {
            qv::WaitCursor wait;
            if (LQuorvinDocument* document = ActiveDocument())
                document->ValidateJSON(withSchema);
        }
        UpdateResultsPane(false, true);
        if (ActiveDocument())
            BringResultsPaneForward();
        return;
    }
    UpdateResultsPane(false, false);
}

void LAppDocumentCommands::BringResultsPaneForward() {
    // The pane shares its place with others: the outcome of a check the user asked for must not
    // stay behind one of them.
    if (!m_frame || !m_context.reports)
        return;
    const auto* group = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    const bool inFront = m_frame->IsPaneShown(LPane::Results) &&
                         (!group || group->GetCurrentPage() == m_frame->GetPaneWindow(LPane::Results));
    if (!inFront)
        m_frame->ShowPane(LPane::Results, true);
}

bool LAppDocumentCommands::CopyResultsAsXML() {
    return m_frame && m_context.reports && m_context.reports->CopyResultsAsXML();
}

void LAppDocumentCommands::UpdateResultsPane(bool focusFiles, bool goToFirst) {
    LAppReports* reports = m_context.reports;
    if (!m_frame || !reports)
        return;
    const std::int32_t limit = m_settings.m_MaxCountDisplayResults;
    LQuorvinDocument* document =
        m_frame->GetSelectedPage() == LMainTabPage::Editor ? ActiveDocument() : nullptr;
    if (!document) {
        reports->UpdateResultsPane(nullptr, limit, focusFiles, nullptr);
        return;
    }
    reports->UpdateResultsPane(document->GetResults(), limit, false, m_editor);
    if (goToFirst && document->GetResults()) {
        bool openedElsewhere = false;
        document->GoToResult(0, openedElsewhere);
    }
}

void LAppDocumentCommands::CheckDocumentChangedOnDisk(LQuorvinDocument* document) {
    const std::u16string path = document->GetPath();
    if (path.empty())
        return;
    LFileStamp disk;
    if (!LFileStamp::Take(path, disk) || disk.m_modifiedNs <= document->GetFileStamp().m_modifiedNs)
        return;
    // A path already waiting has its prompt on the way.
    if (m_changed.Add(path) && m_frame)
        wxQueueEvent(m_frame, new wxCommandEvent(wxEVT_MENU, ToWxId(cmd::kPromptReloadChanged)));
}

void LAppDocumentCommands::PromptReloadChangedDocuments() {
    if (m_frame)
        m_changed.PromptReload(*this);
}

bool LAppDocumentCommands::AskReload(const std::u16string& question) {
    return qv::GetUiHooks().AskYesNo(question, u"", false);
}

void LAppDocumentCommands::Reload(LQuorvinDocument* document) {
    document->Reload();
}

void LAppDocumentCommands::OpenAssignedSchema() {
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    LQuorvinDocument* document = ActiveDocument();
    if (!document)
        return;
    const std::u16string schema = document->GetAssignedSchemaPath();
    if (!schema.empty())
        OpenDocument(schema);
    else
        qv::GetUiHooks().ShowMessage(u"Unable to detect an assigned schema.", u"",
                                     qv::MessageKind::Information);
}

// ---- edit commands ------------------------------------------------------------------------

bool LAppDocumentCommands::TakesEditCommand(int id) {
    LQuorvinDocument* document = ActiveDocument();
    if (!document)
        return false;
    LCommandUpdate update;
    update.m_id = id;
    return document->OnUpdateEditCommand(update);
}

bool LAppDocumentCommands::IsEditCommandEnabled(int id) {
    LQuorvinDocument* document = ActiveDocument();
    if (!document)
        return false;
    LCommandUpdate update;
    update.m_id = id;
    return document->OnUpdateEditCommand(update) && update.m_enabled;
}

void LAppDocumentCommands::DoEditCommand(int id) {
    if (LQuorvinDocument* document = ActiveDocument())
        document->OnEditCommand(id);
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
    if (LQuorvinDocument* document = ActiveDocument())
        document->Save(FromWxId(event.GetId()) == cmd::kFileSaveAs);
}

void LAppDocumentCommands::OnClose(wxCommandEvent&) {
    if (m_frame && m_frame->GetSelectedPage() == LMainTabPage::Editor)
        CloseDocument(ActiveDocument(), false);
}

void LAppDocumentCommands::OnCloseAll(wxCommandEvent&) {
    CloseAllDocuments();
}

void LAppDocumentCommands::OnReload(wxCommandEvent&) {
    if (!m_frame)
        return;
    switch (m_frame->GetSelectedPage()) {
    case LMainTabPage::Editor:
        if (LQuorvinDocument* document = ActiveDocument())
            document->Reload();
        break;
    case LMainTabPage::FileExplorer:
    case LMainTabPage::LargeFileViewer:
    case LMainTabPage::Reports:
        // The explorer and the Large File Viewer reload themselves once they exist.
        break;
    }
}

void LAppDocumentCommands::OnOpenCurrentPath(wxCommandEvent&) {
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor)
        return;
    LQuorvinDocument* document = ActiveDocument();
    if (!document)
        return;
    const std::u16string folder = GetParentFolder(document->GetPath());
    if (!folder.empty())
        OpenWithDefaultVerb(folder);
}

void LAppDocumentCommands::OnOpenAssignedSchema(wxCommandEvent&) {
    OpenAssignedSchema();
}

void LAppDocumentCommands::OnPromptReloadChanged(wxCommandEvent&) {
    PromptReloadChangedDocuments();
}

void LAppDocumentCommands::OnCheckCommand(wxCommandEvent& event) {
    switch (FromWxId(event.GetId())) {
    case cmd::kValidate:
        OnValidate();
        break;
    case cmd::kCheckXMLWellFormed:
        OnCheckWellFormed();
        break;
    case cmd::kCheckJSONWellFormed:
        OnCheckJSON(false);
        break;
    case cmd::kValidateJSONSchema:
        OnCheckJSON(true);
        break;
    default:
        break;
    }
}

void LAppDocumentCommands::OnCopyResultsAsXML(wxCommandEvent&) {
    CopyResultsAsXML();
}

void LAppDocumentCommands::OnMainPageChanged(wxAuiNotebookEvent& event) {
    event.Skip();
    // The editor's own tab groups tell their changes through the active document.
    if (m_frame && event.GetEventObject() == m_frame->GetMainTabs())
        UpdateResultsPane(false, false);
}

LDocumentCommandState LAppDocumentCommands::GetCommandState() const {
    LDocumentCommandState state;
    if (!m_frame)
        return state;
    state.page = m_frame->GetSelectedPage();
    if (LQuorvinDocument* document = ActiveDocument()) {
        state.hasActiveDocument = true;
        state.viewKind = document->GetViewKind();
        const LFileAssociation& association = document->GetAssociations();
        state.hasJSONSchemaPath = !association.m_jsonSchemaPath.empty();
        state.isJSONSchema = association.m_isJSONSchema;
        const LFileExtensionRecord* record = document->LookupFileExtension();
        state.extensionIsJSONLD = record && record->m_type == 4;
    }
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
