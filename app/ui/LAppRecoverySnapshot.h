// Keeps the recovery copies of the modified documents ready for the recovery writer and the
// signal's watcher (LRecoverySnapshot): the document events mark them out of date, and the GUI
// thread takes them anew at its next idle moment (at most a twentieth of its time; a timer
// brings a refresh that had to wait), then tells the writer. A save that lands drops the
// document's copy, also one kept already. Without a snapshot (window tests) it does nothing.
#pragma once

#include <memory>

#include <wx/timer.h>

#include "app/core/LDocumentEvents.h"

class CMainFrame;
class LEditorDocuments;
class LRecoverySnapshot;
class LRecoveryStore;
class LRecoveryWriter;
class wxIdleEvent;

class LAppRecoverySnapshot : public LDocumentEventsListener {
public:
    LAppRecoverySnapshot(LEditorDocuments& documents, LDocumentEvents& events, LRecoverySnapshot* snapshot,
                         LRecoveryStore* store, LRecoveryWriter* writer = nullptr);
    ~LAppRecoverySnapshot() override;
    LAppRecoverySnapshot(const LAppRecoverySnapshot&) = delete;
    LAppRecoverySnapshot& operator=(const LAppRecoverySnapshot&) = delete;

    // Refreshes at the window's idle moments. Null: the window is gone.
    void Attach(CMainFrame* frame);
    // Takes the copies now when they are out of date (the idle handler's work).
    void RefreshNow();
    // Long work on the GUI thread begins: the copies are taken now, whatever the last one cost,
    // and written at once, so that an end meanwhile finds every key typed before it.
    void RefreshBeforeLongWork();

    // LDocumentEventsListener
    void OnDocumentFileChanged(LDocumentInterface& document) override;
    void OnDocumentSaved(LDocumentInterface& document) override;
    void OnDocumentEdited(LDocumentInterface& document) override;
    void OnDocumentClosed(LDocumentInterface& document) override;

private:
    void OnIdle(wxIdleEvent& event);

    LEditorDocuments& m_documents;
    LRecoverySnapshot* m_snapshot;
    LRecoveryStore* m_store;
    LRecoveryWriter* m_writer;
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    // Brings the idle handler back once a refresh that had to wait is due.
    wxTimer m_due;
};
