/*
 * Finds open documents whose files changed on disk and asks whether to reload them. A document is
 * checked when it becomes active. If its file's modification stamp is newer than the one the
 * document holds, its path goes into m_changed. Only a newly added path posts a
 * kPromptReloadChanged command to the frame's queue. The command handler runs the prompt by
 * handing this object to m_changed as the services it uses to find, ask about, reload or keep each
 * waiting document. While a modal dialog is open, the prompt is put off by a one-shot timer and
 * tried again.
 */
#include "app/ui/LAppChangedOnDisk.h"

#include <wx/event.h>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LModalDialogTracker.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/util/LFileStamp.h"
#include "platform/UiHooks.h"

namespace {

// Delay before retrying a prompt that found a dialog open. Each retry that still finds a dialog
// starts the one-shot timer again, so a dialog open for one second brings about four retries.
constexpr int kLaterMilliseconds = 250;

// Whether a modal dialog (a question, a message box, a file chooser) is open.
bool InsideModalLoop() {
    return LModalDialogTracker::IsAnyDialogOpen();
}

// Whether the file is newer on disk than what the document last read or wrote.
bool NewerOnDisk(const LDocumentInterface& document) {
    // A document without a path is never newer, and a stamp that cannot be taken counts as
    // unchanged. The comparison is strict, so a disk stamp equal to the document's own (its last
    // read or write) is not a change.
    LFileStamp disk;
    return !document.GetPath().empty() && LFileStamp::Take(document.GetPath(), disk) &&
           disk.m_modifiedNs > document.GetFileStamp().m_modifiedNs;
}

} // namespace

LAppChangedOnDisk::LAppChangedOnDisk(LEditorDocuments& documents, LDocumentEvents& events)
    : m_documents(documents), m_subscription(events.Subscribe(*this)) {
    // The timer leads to the same entry as the queued command, so a put-off prompt checks the
    // frame and the modal state again before asking.
    m_later.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { PromptReloadChangedDocuments(); });
}

void LAppChangedOnDisk::Attach(CMainFrame* frame) {
    m_frame = frame;
    // Detaching stops any pending retry; the prompt also returns at once when there is no frame.
    if (!frame)
        m_later.Stop();
    if (frame)
        frame->Bind(wxEVT_MENU, &LAppChangedOnDisk::OnPromptReloadChanged, this,
                    ToWxId(cmd::kPromptReloadChanged));
}

void LAppChangedOnDisk::CheckDocumentChangedOnDisk(LDocumentInterface& document) {
    const std::u16string path = document.GetPath();
    if (!NewerOnDisk(document))
        return;
    // A path already waiting has its prompt on the way.
    if (m_changed.Add(path) && m_frame)
        wxQueueEvent(m_frame, new wxCommandEvent(wxEVT_MENU, ToWxId(cmd::kPromptReloadChanged)));
}

void LAppChangedOnDisk::PromptReloadChangedDocuments() {
    if (!m_frame)
        return;
    if (InsideModalLoop()) {
        // At most one retry is pending: a second deferral while the timer runs leaves it as it is.
        if (!m_later.IsRunning())
            m_later.StartOnce(kLaterMilliseconds);
        return;
    }
    m_changed.PromptReload(*this);
}

bool LAppChangedOnDisk::StillChanged(LDocumentInterface* document) {
    // Compared again at prompt time, so a document reloaded or saved since its path was queued is
    // no longer newer than its file.
    return NewerOnDisk(*document);
}

LDocumentInterface* LAppChangedOnDisk::FindDocumentByPath(const std::u16string& path) {
    return m_documents.FindDocumentByPath(path);
}

bool LAppChangedOnDisk::AskReload(const std::u16string& question) {
    return qv::GetUiHooks().AskYesNo(question, u"", false);
}

void LAppChangedOnDisk::Reload(LDocumentInterface* document) {
    // Only a document the editor still has open is reloaded; one closed meanwhile is skipped.
    if (LQuorvinDocument* open = m_documents.FindDocument(document))
        open->Reload();
}

void LAppChangedOnDisk::KeepAsShown(LDocumentInterface* document) {
    // A large-file view shows lines of the file itself: one cut short must not be shown whole.
    LQuorvinDocument* open = m_documents.FindDocument(document);
    // Nothing happens without an open document, an active view, or a view offering LViewLargeFile.
    LQuorvinView* active = open ? open->GetActiveView() : nullptr;
    if (auto* view = active ? active->Capability<LViewLargeFile>() : nullptr)
        view->FollowShorterFile();
}

void LAppChangedOnDisk::OnActiveDocumentChanged(LDocumentInterface* document) {
    // A null document (nothing active) is not checked.
    if (document)
        CheckDocumentChangedOnDisk(*document);
}

void LAppChangedOnDisk::OnPromptReloadChanged(wxCommandEvent&) {
    PromptReloadChangedDocuments();
}
