/*
 * Provides the editor-side services that the core opener and other features call. It opens files
 * and texts into the editor, gives output documents a free name, places transformation results,
 * runs the well-formedness checks and answers questions about open documents. Interface pointers
 * from the core are mapped back to the editor's own documents through Find, and a call is skipped
 * when that document is not open. Attach sets the frame, which GetOpenText,
 * ShowLargeFileInfoDialog and CheckJSONWellFormed read.
 */
#include "app/ui/LAppDocumentOpener.h"

#include <algorithm>
#include <chrono>

#include <gtk/gtk.h>
#include <wx/event.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "app/core/ConversionCommands.h"
#include "app/core/LDocumentEvents.h"
#include "app/core/SessionEnvironment.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LRecentFilesMenu.h"
#include "app/ui/SmallDialogs.h"
#include "editor/core/LDocumentFile.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "platform/UiHooks.h"

LAppDocumentOpener::LAppDocumentOpener(LAppSettingsData& settings, LEditorDocuments& documents,
                                       LDocumentEvents& events, LRecentFilesMenu& recentFiles,
                                       LPageChecks& checks)
    : m_settings(settings), m_documents(documents), m_events(events), m_recentFiles(recentFiles),
      m_checks(checks) {}

LQuorvinDocument* LAppDocumentOpener::Find(LDocumentInterface* document) const {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    // Returns null both when there is no editor and when the editor does not hold the document.
    return editor ? editor->FindDocument(document) : nullptr;
}

// ---- opening ------------------------------------------------------------------------------

LQuorvinDocument* LAppDocumentOpener::OpenDocument(const std::u16string& path,
                                                   const LValidateResults* results, int resultIndex) {
    // The free OpenDocument makes the decisions through this object's services. Its result is
    // mapped back through Find, so the caller gets the editor's document or null.
    return Find(::OpenDocument(*this, m_settings, path, results, resultIndex));
}

LQuorvinDocument* LAppDocumentOpener::CreateDocumentFromText(const std::u16string& displayName,
                                                             const std::u16string* text,
                                                             LContentFormat contentFormat, LViewKind view) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor)
        return nullptr;
    // An empty path creates a document with no file behind it. After it is shown, its entry
    // helpers are reloaded.
    LQuorvinDocument* document = editor->OpenDocument(u"", displayName, text, contentFormat, nullptr, view);
    if (!document)
        return nullptr;
    ShowDocument(document);
    document->ReloadEntryHelpers();
    return document;
}

LQuorvinDocument* LAppDocumentOpener::OpenOutputDocument(const std::u16string& displayName,
                                                         const std::u16string& text,
                                                         LContentFormat contentFormat, LViewKind view,
                                                         const LOutputSource& source) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    if (!editor)
        return nullptr;
    std::u16string folder;
    // For a source with no path the folder stays empty, and then only the open tabs decide whether
    // a name is taken.
    if (!source.path.empty())
        SplitPath(source.path, folder);
    // A name no open document shows and no file beside the source has: the tabs, the save
    // question and Save As tell it from its source's and from another output's.
    const std::u16string name =
        OutputDocumentName(displayName, source.postfix, [&](const std::u16string& name) {
            // Returns true when the candidate name is taken, either by an open tab or by a file in
            // the source's folder, so that OutputDocumentName moves on to another name.
            for (LDocumentInterface* open : editor->GetDocuments())
                if (editor->GetDisplayName(open) == name)
                    return true;
            return !folder.empty() && PathExists(CombinePath(folder, name));
        });
    LQuorvinDocument* document = CreateDocumentFromText(name, &text, contentFormat, view);
    if (!document)
        return nullptr;
    // The output is flagged as not on disk, gets the source's folder as its save folder, and is
    // marked modified so it counts as unsaved work.
    document->SetTextNotOnDisk();
    document->SetSaveFolder(folder);
    m_documents.GetEditor()->MarkDocumentModified(document);
    return document;
}

bool LAppDocumentOpener::HasEditor() {
    return m_documents.GetEditor() != nullptr;
}

bool LAppDocumentOpener::GetOpenText(const std::u16string& path, std::u16string& text) const {
    // Without an attached frame no open text is offered. Otherwise the result is true only when a
    // document with that path is open, and then text holds its current editor contents.
    LQuorvinEditorParentWnd* editor = m_frame ? m_documents.GetEditor() : nullptr;
    LQuorvinDocument* document = editor ? editor->FindDocumentByPath(path) : nullptr;
    if (document)
        document->GetText(text);
    return document != nullptr;
}

void LAppDocumentOpener::PlaceTransformResults(LQuorvinDocument& document, const LValidateResults* results,
                                               bool inStylesheet, const std::u16string& stylesheetPath,
                                               const LResultsPublish& how) {
    // Null results place nothing. Results that are not for the stylesheet go on the transformed
    // document itself.
    if (!results)
        return;
    if (!inStylesheet) {
        document.PublishResults(results, how);
        return;
    }
    // The stylesheet comes forward first: the pane shows the active document's results.
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    LQuorvinDocument* stylesheet = editor ? editor->FindDocumentByPath(stylesheetPath) : nullptr;
    if (stylesheet)
        editor->ActivateDocument(stylesheet, true);
    else
        // Opened with the results, so that no check on opening stands in for them.
        stylesheet = OpenDocument(stylesheetPath, results, -1);
    // If the stylesheet is neither open nor openable, the results are not published anywhere.
    if (stylesheet)
        stylesheet->PublishResults(results, how);
}

LDocumentInterface* LAppDocumentOpener::FindDocumentByPath(const std::u16string& path) {
    return m_documents.FindDocumentByPath(path);
}

bool LAppDocumentOpener::QueryFileSize(const std::u16string& path, std::uint64_t& size) {
    return ::QueryFileSize(path, size);
}

namespace {

// Until the server has mapped the window (bounded): a dialog mapped before its owner is put
// under it by a window manager, and the window looks hung. Only drawing is handled meanwhile;
// input waits, and a session's end stops the wait.
void WaitUntilMapped(wxWindow* window) {
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    // Returns at once when there is no widget or the window is hidden.
    if (!widget || !window->IsShown())
        return;
    // While the program starts no loop runs yet.
    wxEventLoopGuarantor loop;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        GdkWindow* gdk = gtk_widget_get_window(widget);
        // Stops when the widget has no GdkWindow, when its window is no longer withdrawn, when the
        // session ends, or after 5 seconds. At 10 ms per round, that is at most about 500 rounds.
        if (!gdk || !(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_WITHDRAWN) || IsSessionEnding() ||
            std::chrono::steady_clock::now() >= end)
            return;
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI);
        wxMilliSleep(10);
    }
}

} // namespace

bool LAppDocumentOpener::ShowLargeFileInfoDialog() {
    WaitUntilMapped(m_frame);
    // If the session ends during the wait, the dialog is skipped and false is returned. Otherwise
    // the result is true only if m_dontShowAgain was set to a nonzero value.
    if (IsSessionEnding())
        return false;
    LLargeFileViewInfoDlg dialog(m_frame);
    dialog.ShowModal();
    return dialog.m_dontShowAgain != 0;
}

LDocumentInterface* LAppDocumentOpener::OpenInEditor(const std::u16string& path,
                                                     const LValidateResults* results) {
    // The wait cursor stays up for the whole open. The results are passed on with the document.
    qv::WaitCursor wait;
    return m_documents.GetEditor()->OpenDocument(path, u"", nullptr, LContentFormat::Other, results,
                                                 LViewKind::None);
}

void LAppDocumentOpener::ReloadEntryHelpers(LDocumentInterface* document) {
    if (LQuorvinDocument* open = Find(document))
        open->ReloadEntryHelpers();
}

void LAppDocumentOpener::AddToRecentFiles(const std::u16string& path) {
    m_recentFiles.Add(path);
}

void LAppDocumentOpener::ShowDocument(LDocumentInterface* document) {
    m_documents.GetEditor()->ShowDocument(document);
}

void LAppDocumentOpener::RefreshPanes() {
    m_events.RefreshPanes(m_documents.GetActiveDocument());
}

void LAppDocumentOpener::MoveCaretToLine(LDocumentInterface* document, int line) {
    LQuorvinDocument* open = Find(document);
    // Does nothing when the document is not open or its active view has no text positions.
    if (auto* positions = open ? open->GetActiveCapability<LViewTextPositions>() : nullptr)
        positions->GoToPosition(line, 1, 0);
}

std::optional<LContentFormat> LAppDocumentOpener::GetExtensionFormat(LDocumentInterface* document) {
    LQuorvinDocument* open = Find(document);
    // Returns nullopt when the document is not open in the editor.
    return open ? ContentFormatFromRecord(open->LookupFileExtension()) : std::nullopt;
}

LContentFormat LAppDocumentOpener::GetContentFormat(LDocumentInterface* document) {
    return document->GetContentFormat();
}

std::u16string LAppDocumentOpener::GetTextStart(LDocumentInterface* document, std::size_t length) {
    std::u16string text;
    document->GetTextStart(text, length);
    return text;
}

std::uint64_t LAppDocumentOpener::GetDocumentSize(LDocumentInterface* document) {
    // A negative size is clamped to 0 before the unsigned conversion. A stored -1 therefore
    // reports 0, not 2^64-1.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(document->GetFileStamp().m_size, 0));
}

bool LAppDocumentOpener::HasResults(LDocumentInterface* document) {
    return document->GetResults() != nullptr;
}

void LAppDocumentOpener::GoToResult(LDocumentInterface* document, int index) {
    bool openedElsewhere = false;
    // The openedElsewhere output is ignored.
    if (LQuorvinDocument* open = Find(document))
        open->GoToResult(index, openedElsewhere);
}

// ---- checks -------------------------------------------------------------------------------

void LAppDocumentOpener::CheckJSONOnOpen() {
    // The check on open is the same JSON check that runs after a change.
    CheckJSONWellFormed();
}

void LAppDocumentOpener::CheckXMLOnOpen(LDocumentInterface* document) {
    CheckXMLWellFormed(document);
}

void LAppDocumentOpener::CheckJSONWellFormed() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    // With no frame, another page selected, or no active document, the JSON check goes to the
    // selected page's checks instead.
    if (!m_frame || m_frame->GetSelectedPage() != LMainTabPage::Editor || !document) {
        m_checks.RunCheck(LCheckKind::JSONSyntax);
        return;
    }
    RunDocumentCheck(document, LCheckKind::JSONSyntax);
}

void LAppDocumentOpener::CheckXMLWellFormed(LDocumentInterface* document) {
    if (LQuorvinDocument* open = Find(document))
        RunDocumentCheck(open, LCheckKind::WellFormed);
}

void LAppDocumentOpener::RunDocumentCheck(LQuorvinDocument* document, LCheckKind kind) {
    // The results are forwarded to the pane only when they say something, and the caret goes to
    // the first one.
    document->RunCheck(kind, nullptr, {},
                       {.forward = LResultsForward::WhenTheySaySomething, .goToFirst = true});
}
