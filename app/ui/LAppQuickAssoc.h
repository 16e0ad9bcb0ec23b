// The Quick Associations pane in the main window: places it, shows the Editor page's active
// document's associations as the documents change (without telling them back), writes every
// change the user makes into that document, and handles the pane's "..." buttons (an open-file
// dialog) and open buttons (the file, a relative path taken from the document's folder).
// The pane is made on first need, showing the active document's record then; what a refresh shows
// is PlanQuickAssocRefresh (editor/core).
#pragma once

#include <string>

#include "app/core/LDocumentEvents.h"
#include "editor/core/QuickAssociations.h"

class CMainFrame;
class LDocumentOpening;
class LEditorDocuments;
class LQuorvinQuickAssocPane;
class wxCommandEvent;

class LAppQuickAssoc : public LDocumentEventsListener, public LQuorvinQuickAssocPaneEvents {
public:
    LAppQuickAssoc(LEditorDocuments& documents, LDocumentOpening& opening, LDocumentEvents& events);
    ~LAppQuickAssoc() override;
    LAppQuickAssoc(const LAppQuickAssoc&) = delete;
    LAppQuickAssoc& operator=(const LAppQuickAssoc&) = delete;

    // Binds the pane's buttons' commands; the pane's window comes when its tab first shows or
    // the main window has been drawn (it shares its place with the find pane at the start).
    // Null: the window is going.
    void Attach(CMainFrame* frame);
    // The pane, made now if it was not yet (null without a main window).
    LQuorvinQuickAssocPane* GetPane();

    bool IsEnabled(int id) const;
    // Opens a file named in the pane: a relative path from the active document's folder.
    void OpenAssociatedFile(const std::u16string& path);

    // LQuorvinQuickAssocPaneEvents: the pane's fields become the active document's record.
    void OnAssociationsChanged() override;

    // LDocumentEventsListener: the pane follows the Editor page's active document.
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnRefreshPanes(LDocumentInterface* document) override;
    void OnDocumentAssociationsChanged(LDocumentInterface& document) override;
    void OnMainTabChanged(LMainTabPage page) override;

private:
    void Refresh(LQuickAssocEvent event, bool eventDocumentIsActive);
    void OnBrowse(wxCommandEvent& event);
    void OnOpen(wxCommandEvent& event);

    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    LQuorvinQuickAssocPane* m_pane = nullptr;
};
