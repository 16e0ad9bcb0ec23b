/*
 * Ties the document events and the GUI's idle time to the recovery snapshot. Edits and file
 * changes mark it out of date, and saves and closes drop a document's copy. The idle handler that
 * Attach binds refreshes the snapshot from the open documents. When the snapshot asks for a wait,
 * a one-shot timer only wakes the idle loop, so every refresh still runs through RefreshNow. A
 * refresh that reports a change notifies the writer; before long work it makes the writer write at
 * once.
 */
#include "app/ui/LAppRecoverySnapshot.h"

#include <wx/app.h>

#include "app/core/LRecoverySnapshot.h"
#include "app/core/LRecoveryWriter.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/EditorDocumentServices.h"

LAppRecoverySnapshot::LAppRecoverySnapshot(LEditorDocuments& documents, LDocumentEvents& events,
                                           LRecoverySnapshot* snapshot, LRecoveryStore* store,
                                           LRecoveryWriter* writer)
    : m_documents(documents), m_snapshot(snapshot), m_store(store), m_writer(writer),
      m_subscription(events.Subscribe(*this)) {
    // The timer refreshes nothing itself: waking idle processing leads back to OnIdle, which
    // checks the delay again.
    m_due.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxWakeUpIdle(); });
}

LAppRecoverySnapshot::~LAppRecoverySnapshot() {
    // Unbinds the idle handler and stops the timer, so neither reaches this object after it is
    // gone.
    Attach(nullptr);
}

void LAppRecoverySnapshot::Attach(CMainFrame* frame) {
    if (m_frame)
        m_frame->Unbind(wxEVT_IDLE, &LAppRecoverySnapshot::OnIdle, this);
    m_due.Stop();
    m_frame = frame;
    if (m_frame && m_snapshot)
        m_frame->Bind(wxEVT_IDLE, &LAppRecoverySnapshot::OnIdle, this);
}

void LAppRecoverySnapshot::OnIdle(wxIdleEvent& event) {
    // Skip lets the frame's other idle handlers see the event as well.
    event.Skip();
    RefreshNow();
}

void LAppRecoverySnapshot::RefreshNow() {
    LOpenDocuments* open = m_documents.GetOpenDocuments();
    if (!m_snapshot || !open || !m_snapshot->HasChanges())
        return;
    const std::chrono::milliseconds wait = m_snapshot->RefreshDelay();
    if (wait.count() > 0) {
        // A wait already under way is not restarted, so a stream of idle events cannot keep
        // pushing the refresh further back.
        if (!m_due.IsRunning())
            m_due.StartOnce(static_cast<int>(wait.count()));
        return;
    }
    if (m_snapshot->Refresh(*open) && m_writer)
        m_writer->NoteChange();
}

void LAppRecoverySnapshot::RefreshBeforeLongWork() {
    LOpenDocuments* open = m_documents.GetOpenDocuments();
    if (!m_snapshot || !open || !m_snapshot->HasChanges())
        return;
    m_due.Stop();
    if (m_snapshot->Refresh(*open) && m_writer)
        m_writer->WriteNow();
}

void LAppRecoverySnapshot::OnDocumentFileChanged(LDocumentInterface&) {
    if (m_snapshot)
        m_snapshot->NoteChange();
}

void LAppRecoverySnapshot::OnDocumentEdited(LDocumentInterface&) {
    if (m_snapshot)
        m_snapshot->NoteChange();
}

void LAppRecoverySnapshot::OnDocumentSaved(LDocumentInterface& document) {
    if (m_snapshot)
        m_snapshot->Forget(&document);
    // A save that landed after the end kept its copy (a large-file save the end waited for):
    // the copy is no lost edit any more.
    if (m_store)
        m_store->DiscardCopiesOf(&document);
}

void LAppRecoverySnapshot::OnDocumentClosed(LDocumentInterface& document) {
    if (m_snapshot)
        m_snapshot->Forget(&document);
}
