/*
 * Makes a document's file viewable and editable through an embedded line-based window: the view
 * creates that window with itself as the window's host, then passes view, editing and position
 * calls on to it. Editing calls act only while the window's CanEdit holds, except Copy, which
 * needs only a selection. The well-formedness, JSON and validation checks all go through
 * RunFileCheck with a stop flag, to the program's host when there is one and otherwise to the base
 * class. During validation the document loader is wrapped so that document reads from a worker run
 * on the GUI thread. The window's open and save callbacks keep the document's file stamp and save
 * point in step with what is on disk.
 */
#include "explorer/ui/LQuorvinLargeFileView.h"

#include <future>
#include <limits>

#include <wx/app.h>
#include <wx/thread.h>

#include "editor/ui/LEditorAppServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LEditorFont.h"
#include "engine/validation/LDocumentLoader.h"
#include "explorer/core/LargeFileChecks.h"
#include "grid/ui/ClipboardQuestion.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

using namespace editcmd;

namespace {

// Converts through UTF-8 using the buffer's length, so a text holding NUL characters is not cut
// short; GetSelectionLength counts the UTF-16 units of this result.
std::u16string FromWx(const wxString& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    return qv::U16(std::string_view(bytes.data(), bytes.length()));
}

// The document loader reads the editor's open documents, which live on the GUI thread: a check
// on a worker asks there (the thread pumps events while the check runs) and waits.
class GuiThreadLoader : public LDocumentLoader {
public:
    // Holds only a reference: the wrapped loader must outlive this object, which Validate ensures
    // by keeping both alive until the check returns.
    explicit GuiThreadLoader(LDocumentLoader& loader) : m_loader(loader) {}
    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t sizeLimit) override {
        // Called on the GUI thread, or without an application object, the load runs directly,
        // because waiting on a call queued with CallAfter from the GUI thread would block the very
        // loop that has to run it.
        if (wxIsMainThread() || !wxTheApp)
            return m_loader.LoadDocumentText(path, text, errorText, openDocumentsOnly, sizeLimit);
        // The queued lambda captures path, text, errorText and the promise by reference; this
        // holds because loaded.get() below does not return until the lambda has set a value or an
        // exception.
        std::promise<bool> answer;
        std::future<bool> loaded = answer.get_future();
        wxTheApp->CallAfter([&] {
            try {
                answer.set_value(
                    m_loader.LoadDocumentText(path, text, errorText, openDocumentsOnly, sizeLimit));
            } catch (...) {
                // An exception thrown by the real loader on the GUI thread is carried over and
                // rethrown on the worker by loaded.get().
                answer.set_exception(std::current_exception());
            }
        });
        return loaded.get();
    }

private:
    LDocumentLoader& m_loader;
};

} // namespace

LQuorvinLargeFileView::LQuorvinLargeFileView(LQuorvinDocument& document, wxWindow* parent,
                                             LLargeFileViewerHost* host)
    : m_document(document), m_host(host) {
    // The window is created with this view as its LLargeFileViewerHost, so its scans, saves and
    // status reports come back through the private overrides further down; the destructor destroys
    // it.
    m_window = new LQuorvinLineBasedParentWnd(parent, LQuorvinLineBasedParentWnd::kWindowId, this, true);
    wxStyledTextCtrl* text = m_window->GetText();
    text->Bind(wxEVT_STC_SAVEPOINTLEFT, &LQuorvinLargeFileView::OnSavePointLeft, this);
    text->Bind(wxEVT_STC_SAVEPOINTREACHED, &LQuorvinLargeFileView::OnSavePointReached, this);
    // Typed edits change what the document keeps for a session's end.
    text->Bind(wxEVT_STC_MODIFIED, [this](wxStyledTextEvent& event) {
        event.Skip();
        // Only insertions and deletions count as edits; other modification notices, such as style
        // changes, leave the document alone.
        if (event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))
            m_document.OnTextChanged();
    });
    text->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        m_document.OnViewFocused();
    });
}

LQuorvinLargeFileView::~LQuorvinLargeFileView() {
    // An edit mode still on gives up its copy unsaved (the window's end); the file is never
    // written here.
    if (m_window)
        m_window->Destroy();
}

wxWindow* LQuorvinLargeFileView::GetViewWindow() {
    return m_window;
}

void LQuorvinLargeFileView::Show(bool giveFocus) {
    m_window->Show();
    if (giveFocus)
        m_window->GetText()->SetFocus();
}

void LQuorvinLargeFileView::Hide() {
    m_window->Hide();
}

bool LQuorvinLargeFileView::IsEditable() {
    return m_window->IsEditMode();
}

void LQuorvinLargeFileView::SetFocus() {
    m_window->GetText()->SetFocus();
}

void LQuorvinLargeFileView::ApplyFont(const LEditorFont& font) {
    // A size of zero or below falls back to 10 points, and an empty face name to DejaVu Sans Mono;
    // for example, a font of size 0 with no name gives DejaVu Sans Mono at 10.
    wxFontInfo info(font.m_size > 0 ? font.m_size : 10);
    info.FaceName(font.m_name.empty() ? wxString("DejaVu Sans Mono")
                                      : wxString::FromUTF8(qv::U8(font.m_name)));
    m_window->ApplyFont(wxFont(info));
}

// All parameters are ignored, and true is returned even when the user cancels the question and the
// typed edits stay.
bool LQuorvinLargeFileView::SetText(const std::u16string&, bool, bool, bool) {
    // The text is not the view's: it shows the document's file again. Typed edits are asked
    // about first (Cancel keeps them and the file as shown).
    if (!m_window->EndEditMode(true))
        return true;
    m_window->OpenFile(m_document.GetPath());
    return true;
}

void LQuorvinLargeFileView::GetStatusText(std::u16string& text) {
    text = m_window->HasFile() ? m_window->GetStatusText() : std::u16string();
}

bool LQuorvinLargeFileView::GoToPosition(int line, int column, std::int64_t length) {
    if (line <= 0)
        return false;
    std::u16string message;
    const bool shown =
        m_window->GoToLine(static_cast<std::uint64_t>(line - 1),
                           static_cast<std::uint64_t>(column > 0 ? column - 1 : 0), length, message);
    // The window's reason is shown only when the move failed and the window gave one.
    if (!shown && !message.empty())
        qv::GetUiHooks().ShowMessage(message, u"", qv::MessageKind::Information);
    return shown;
}

std::int64_t LQuorvinLargeFileView::GetCurrentPosition() {
    return m_window->GetText()->GetCurrentPos();
}

void LQuorvinLargeFileView::GoToStart() {
    GoToPosition(1, 1, 0);
}

// The length is in UTF-16 units of the converted selection.
std::int64_t LQuorvinLargeFileView::GetSelectionLength() {
    wxStyledTextCtrl* text = m_window->GetText();
    return FromWx(text->GetSelectedText()).size();
}

void LQuorvinLargeFileView::GetSelectedText(std::u16string& text) {
    text = FromWx(m_window->GetText()->GetSelectedText());
}

bool LQuorvinLargeFileView::CanUndo() {
    return m_window->CanEdit() && m_window->GetText()->CanUndo();
}

bool LQuorvinLargeFileView::CanRedo() {
    return m_window->CanEdit() && m_window->GetText()->CanRedo();
}

// Copying needs only a selection, not edit mode, so text can be copied while the file is just
// being viewed.
bool LQuorvinLargeFileView::CanCopy() {
    wxStyledTextCtrl* text = m_window->GetText();
    return text->GetSelectionStart() != text->GetSelectionEnd();
}

bool LQuorvinLargeFileView::CanPaste() {
    // Paste needs edit mode, a control that is not read-only and text on the clipboard.
    return m_window->CanEdit() && !m_window->GetText()->GetReadOnly() && qv::ui::ClipboardOffersText();
}

void LQuorvinLargeFileView::Undo() {
    if (m_window->CanEdit()) {
        m_window->GetText()->AutoCompCancel();
        m_window->GetText()->Undo();
    }
}

void LQuorvinLargeFileView::Redo() {
    if (m_window->CanEdit()) {
        m_window->GetText()->AutoCompCancel();
        m_window->GetText()->Redo();
    }
}

void LQuorvinLargeFileView::Cut() {
    if (m_window->CanEdit())
        m_window->GetText()->Cut();
}

void LQuorvinLargeFileView::Copy() {
    m_window->GetText()->Copy();
}

void LQuorvinLargeFileView::Paste() {
    if (m_window->CanEdit()) {
        m_window->GetText()->AutoCompCancel();
        m_window->GetText()->Paste();
    }
}

void LQuorvinLargeFileView::SelectAll() {
    if (m_window->CanEdit())
        m_window->GetText()->SelectAll();
}

// Always reports true; whether a match was found is left to the window's FindText.
bool LQuorvinLargeFileView::Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                                 bool regularExpression) {
    LLargeFileFindFlags flags;
    flags.matchCase = matchCase;
    flags.wholeWord = wholeWord;
    flags.regularExpression = regularExpression;
    m_window->FindText(text, flags, fromCaret);
    return true;
}

void LQuorvinLargeFileView::ReplaceAndFindNext(const std::u16string& findText,
                                               const std::u16string& replaceText, bool matchCase,
                                               bool wholeWord, bool regularExpression, bool& found) {
    // Cleared first, so that leaving early without an edit buffer reports nothing found.
    found = false;
    LFindTextBuffer* buffer = GetFindTextBuffer(true);
    if (!buffer)
        return;
    LFindSettings settings;
    settings.m_findText = findText;
    settings.m_replaceText = replaceText;
    settings.m_matchCase = matchCase;
    settings.m_matchWholeWord = wholeWord;
    settings.m_useRegularExpression = regularExpression;
    LTextFindTarget target(*buffer, settings, {});
    LReplaceStep step;
    // Replaces within the edit buffer, that is, the loaded lines only; the filled-in step is not
    // used afterwards.
    found = target.ReplaceAndFindNext(settings, step);
}

// Only replacing in edit mode gets a buffer; every other request gets null.
LFindTextBuffer* LQuorvinLargeFileView::GetFindTextBuffer(bool replacing) {
    return replacing && m_window->CanEdit() ? &m_window->GetFindBuffer() : nullptr;
}

bool LQuorvinLargeFileView::HasTextFocus() const {
    return wxWindow::FindFocus() == m_window->GetText();
}

// For FocusedView the command is taken only while the text control has the focus; for any other
// reach it is taken regardless. Select all goes through SelectAll, which does nothing outside edit
// mode.
bool LQuorvinLargeFileView::OnEditCommand(int commandId, LEditReach reach) {
    if (reach == LEditReach::FocusedView && !HasTextFocus())
        return false;
    if (commandId == kSelectAll) {
        SelectAll();
        return true;
    }
    return RunEditCommand(commandId);
}

// Copy is enabled whenever there is a selection; Cut also needs edit mode. Ids not listed return
// false, so the update is left to whoever handles it next.
bool LQuorvinLargeFileView::OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) {
    if (reach == LEditReach::FocusedView && !HasTextFocus())
        return false;
    const bool editing = m_window->CanEdit();
    switch (update.m_id) {
    case kCopy:
        update.m_enabled = CanCopy();
        return true;
    case kCut:
        update.m_enabled = editing && CanCopy();
        return true;
    case kPaste:
        update.m_enabled = CanPaste();
        return true;
    case kSelectAll:
        update.m_enabled = editing;
        return true;
    case kUndo:
        update.m_enabled = CanUndo();
        return true;
    case kRedo:
        update.m_enabled = CanRedo();
        return true;
    default:
        return false;
    }
}

// Unlike SetText, which passes true and asks first, false here ends edit mode without asking.
void LQuorvinLargeFileView::PrepareClose() {
    // Asked already by the close; what is left unsaved here is given up, never committed.
    m_window->EndEditMode(false);
}

// Returns null when the window has no file. The path is copied before the run starts. Because
// results is read as soon as RunFileCheck returns, the captures by reference hold only if the work
// has finished by then.
std::unique_ptr<LValidateResults> LQuorvinLargeFileView::CheckWellFormed() {
    if (!m_window->HasFile())
        return nullptr;
    LLargeFileCheckOptions options;
    options.resultLimit = m_document.GetMaxParserResults();
    const std::u16string path = m_window->GetFilePath();
    std::unique_ptr<LValidateResults> results;
    RunFileCheck(LLargeFileCheck::WellFormed, [&](const std::atomic<bool>& stop) {
        // The stop flag belongs to whoever runs the work, so it is attached inside the work and
        // not beforehand.
        options.stop = &stop;
        results = CheckLargeFile(LLargeFileCheck::WellFormed, path, options);
    });
    return results;
}

std::unique_ptr<LValidateResults> LQuorvinLargeFileView::CheckJSONFile() {
    // No result limit is set here, so the check uses the options' default.
    if (!m_window->HasFile())
        return nullptr;
    // Not through the document loader, which would hand over the lines shown.
    LLargeFileCheckOptions options;
    const std::u16string path = m_window->GetFilePath();
    std::unique_ptr<LValidateResults> results;
    RunFileCheck(LLargeFileCheck::JSONSyntax, [&](const std::atomic<bool>& stop) {
        options.stop = &stop;
        results = CheckLargeFile(LLargeFileCheck::JSONSyntax, path, options);
    });
    return results;
}

std::unique_ptr<LValidateResults> LQuorvinLargeFileView::Validate(LXMLCatalog* catalog,
                                                                  const char16_t* externalSchemaPath) {
    if (!m_window->HasFile())
        return nullptr;
    LLargeFileCheckOptions options;
    options.catalog = catalog;
    std::unique_ptr<GuiThreadLoader> loader;
    // The GUI-thread wrapper is made only when the document has a loader; owning it in a local
    // keeps it alive until the check is over.
    if (LDocumentLoader* documents = m_document.GetDocumentLoader()) {
        loader = std::make_unique<GuiThreadLoader>(*documents);
        options.loader = loader.get();
    }
    options.resultLimit = m_document.GetMaxParserResults();
    // A null schema path leaves the options' external schema untouched.
    if (externalSchemaPath)
        options.externalSchema = externalSchemaPath;
    const std::u16string path = m_window->GetFilePath();
    std::unique_ptr<LValidateResults> results;
    RunFileCheck(LLargeFileCheck::Validate, [&](const std::atomic<bool>& stop) {
        options.stop = &stop;
        results = CheckLargeFile(LLargeFileCheck::Validate, path, options);
    });
    return results;
}

// Without a host, the base class runs the check, which per the class's own notes scans on the GUI
// thread.
void LQuorvinLargeFileView::RunFileCheck(LLargeFileCheck check, const CheckWork& work) {
    if (m_host)
        m_host->RunFileCheck(check, work);
    else
        LLargeFileViewerHost::RunFileCheck(check, work);
}

std::uint64_t LQuorvinLargeFileView::StartFileWork(const std::u16string& title, std::uint64_t size, Work work,
                                                   WorkProgress progress, WorkEnded ended) {
    // Without a host no work starts, and the returned id is 0.
    return m_host ? m_host->StartFileWork(title, size, std::move(work), std::move(progress), std::move(ended))
                  : 0;
}

void LQuorvinLargeFileView::StopFileWork(std::uint64_t id) {
    if (m_host)
        m_host->StopFileWork(id);
}

bool LQuorvinLargeFileView::CancelFileWork(std::uint64_t id) {
    // Without a host both cancelling and finishing report true.
    return !m_host || m_host->CancelFileWork(id);
}

bool LQuorvinLargeFileView::FinishFileWork(std::uint64_t id, bool bounded) {
    return !m_host || m_host->FinishFileWork(id, bounded);
}

void LQuorvinLargeFileView::ShowProgress(int percent) {
    if (m_host)
        m_host->ShowProgress(percent);
}

void LQuorvinLargeFileView::SetStatusMessage(const std::u16string& text) {
    if (m_host)
        m_host->SetStatusMessage(text);
}

void LQuorvinLargeFileView::BeginSearchRun() {
    if (m_host)
        m_host->BeginSearchRun();
}

bool LQuorvinLargeFileView::PumpSearchRun(int percent) {
    // Without a host the search is always told to go on, which matches a search that has no Stop.
    return !m_host || m_host->PumpSearchRun(percent);
}

void LQuorvinLargeFileView::EndSearchRun() {
    if (m_host)
        m_host->EndSearchRun();
}

void LQuorvinLargeFileView::FindNext(LQuorvinLineBasedParentWnd& window) {
    if (m_host)
        m_host->FindNext(window);
}

void LQuorvinLargeFileView::ShowPositionStatus(LQuorvinLineBasedParentWnd&, const std::u16string& text) {
    m_document.ShowPositionStatusOf(LViewKind::LargeFile, text);
}

void LQuorvinLargeFileView::ShowContextMenu(LQuorvinLineBasedParentWnd&, wxWindow* at, const wxPoint& point) {
    m_document.ShowContextMenu(at, point);
}

// Returns true only once: the first call sets the shown flag and saves it with SaveChoice, and
// every later call, or any call without services, returns false.
bool LQuorvinLargeFileView::TakeEditNotice() {
    LEditorAppServices* services = m_document.GetServices();
    if (!services || services->GetSettings().m_LargeEditInfoShown)
        return false;
    services->GetSettings().m_LargeEditInfoShown = true;
    services->GetSettings().SaveChoice();
    return true;
}

// The ok flag is ignored; the stamp and save point are taken either way.
void LQuorvinLargeFileView::OnFileOpened(LQuorvinLineBasedParentWnd&, bool) {
    // The file as shown: a later change on disk is somebody else's.
    m_document.RefreshFileStamp();
    m_document.OnSavePointReached();
}

void LQuorvinLargeFileView::OnSaveRunning(LQuorvinLineBasedParentWnd&, bool running) {
    // The save renames on its worker while the window takes events: until it is over, no time
    // on disk counts as somebody else's change (a failed or cancelled save left the file as it
    // was, and the stamp returns).
    if (running) {
        // The real stamp is kept aside, and the document meanwhile holds a copy whose modification
        // time is the largest int64, so no real time on disk can count as newer. When running
        // turns false, the kept stamp is put back; for example, X becomes the maximum during the
        // save and is X again afterwards.
        m_stampBeforeSave = m_document.GetFileStamp();
        LFileStamp writing = m_stampBeforeSave;
        writing.m_modifiedNs = std::numeric_limits<std::int64_t>::max();
        m_document.SetFileStamp(writing);
    } else {
        m_document.SetFileStamp(m_stampBeforeSave);
    }
}

void LQuorvinLargeFileView::OnFileSaved(LQuorvinLineBasedParentWnd&) {
    // Written by this view: not a change on disk to ask about.
    m_document.RefreshFileStamp();
    m_document.OnSavePointReached();
    if (LEditorAppServices* services = m_document.GetServices()) {
        services->OnDocumentFileChanged(&m_document);
        services->OnDocumentSaved(&m_document);
    }
}

std::function<void()> LQuorvinLargeFileView::TakeSaveLandedWork(LQuorvinLineBasedParentWnd&) {
    LEditorAppServices* services = m_document.GetServices();
    // Without services, an empty function is returned.
    return services ? services->TakeSaveLandedWork(&m_document) : std::function<void()>();
}

void LQuorvinLargeFileView::OnSavePointLeft(wxStyledTextEvent& event) {
    // The document is not marked modified: its Save would write the view's text, which is not
    // the file. Typed edits are the window's to save, and closing asks about them.
    event.Skip();
}

// Scintilla's save point, reached for example by undoing back to it, clears the document's
// modified state; leaving that point is deliberately not passed on.
void LQuorvinLargeFileView::OnSavePointReached(wxStyledTextEvent& event) {
    event.Skip();
    m_document.OnSavePointReached();
}
