// Documents whose files another program changed: a document is looked at when it becomes the
// active one (it follows the document events), and each changed path is asked about once, on
// the main window's queue ("Reload active document?"), however often it changed meanwhile:
// never over another question (a save's own about the same change), and only while the file is
// still newer than what the document read or wrote.
#pragma once

#include <wx/timer.h>

#include "app/core/DocumentServices.h"
#include "app/core/LDocumentEvents.h"
#include "app/core/LDocumentOpener.h"

class CMainFrame;
class LEditorDocuments;
class wxCommandEvent;

class LAppChangedOnDisk : public LChangedDocumentsServices,
                          public LDocumentEventsListener,
                          public LChangedOnDiskCheck {
public:
    LAppChangedOnDisk(LEditorDocuments& documents, LDocumentEvents& events);
    LAppChangedOnDisk(const LAppChangedOnDisk&) = delete;
    LAppChangedOnDisk& operator=(const LAppChangedOnDisk&) = delete;

    // Binds the prompt's command on the window. Null: the window is gone.
    void Attach(CMainFrame* frame);

    // LChangedOnDiskCheck: queues the document's path when its file is newer on disk than when it
    // was last read or written; the prompt follows from the window's queue.
    void CheckDocumentChangedOnDisk(LDocumentInterface& document) override;
    void PromptReloadChangedDocuments();
    const LChangedDocuments& GetQueue() const { return m_changed; }

    // LChangedDocumentsServices
    LDocumentInterface* FindDocumentByPath(const std::u16string& path) override;
    bool AskReload(const std::u16string& question) override;
    void Reload(LDocumentInterface* document) override;
    void KeepAsShown(LDocumentInterface* document) override;
    bool StillChanged(LDocumentInterface* document) override;

    // LDocumentEventsListener
    void OnActiveDocumentChanged(LDocumentInterface* document) override;

private:
    void OnPromptReloadChanged(wxCommandEvent& event);

    LEditorDocuments& m_documents;
    LChangedDocuments m_changed;
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    // Brings the prompt back once the question open in its place has returned.
    wxTimer m_later;
};
