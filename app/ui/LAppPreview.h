// The Preview pane in the main window: places it, gives each document its preview file when the
// pane first meets it (making the preview then when the settings ask for it on open), follows the
// active document, refreshes on the pane's Refresh (the active document's preview made again,
// its failure told) and forgets a closing document's preview with its generated file.
#pragma once

#include "app/core/LDocumentEvents.h"
#include "editor/core/DocumentPreview.h"

class CMainFrame;
class LAppDocumentCommands;
class LQuorvinDocument;
class LQuorvinPreviewPane;

class LAppPreview : public LDocumentEventsListener {
public:
    LAppPreview(LAppDocumentCommands& documents, LDocumentEvents& events);
    ~LAppPreview() override;
    LAppPreview(const LAppPreview&) = delete;
    LAppPreview& operator=(const LAppPreview&) = delete;

    // Places the pane. Null: the window is going; the generated preview files go with it.
    void Attach(CMainFrame* frame);
    LQuorvinPreviewPane* GetPane() const { return m_pane; }
    LPreviewFiles& GetFiles() { return m_files; }

    // Makes the active document's preview again and shows it; a failure clears the pane and,
    // with tellFailure, tells why.
    void RefreshPreview(bool tellFailure = true);

    // LDocumentEventsListener
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnRefreshPanes(LDocumentInterface* document) override;
    void OnDocumentClosed(LDocumentInterface& document) override;

private:
    // The document's preview file; true when it got one just now.
    bool EnsurePreviewFile(LQuorvinDocument& document);
    void Follow();
    void Forget(LQuorvinDocument* document);

    LAppDocumentCommands& m_documents;
    LDocumentEvents::Subscription m_subscription;
    LPreviewFiles m_files;
    CMainFrame* m_frame = nullptr;
    LQuorvinPreviewPane* m_pane = nullptr;
};
