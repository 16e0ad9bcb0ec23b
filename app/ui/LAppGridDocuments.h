// The grid view of documents in the main window: the factory of LViewKind::Grid views, the grid
// command rows (menus JSON and XML, and the grid's context menu of its mode) acting on the
// active document's view, the status bar's path pane, and the switch to the grid that, refused,
// tells why.
// The grid's document logic is grid/core's LGridDocumentController; the rows live in
// app/core/commands/GridCommandRows.cpp.
#pragma once

#include <memory>

#include <wx/font.h>

#include "editor/ui/LQuorvinGridView.h"
#include "editor/ui/LQuorvinViewFactory.h"

class CMainFrame;
class LEditorDocuments;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppGridDocuments : public LQuorvinViewFactory, public LGridViewServices {
public:
    // Registers the grid views' factory with the documents (before any document opens). The
    // medium font is the name suggestions'; null: one made from the toolkit's font.
    LAppGridDocuments(LEditorDocuments& documents, const wxFont* mediumFont);
    ~LAppGridDocuments() override;
    LAppGridDocuments(const LAppGridDocuments&) = delete;
    LAppGridDocuments& operator=(const LAppGridDocuments&) = delete;

    // Binds the grid commands. Null: the window is gone.
    void Attach(CMainFrame* frame);

    // LQuorvinViewFactory
    std::unique_ptr<LQuorvinView> CreateView(LViewKind kind, LQuorvinDocument& document,
                                             wxWindow* parent) override;
    // LGridViewServices
    void ShowPathStatus(const std::u16string& text) override;
    void ShowGridContextMenu(wxWindow* window, const wxPoint& screenPoint, LGridMode mode) override;

private:
    // The commands of the active document's view on the Editor page; null otherwise.
    LViewCommands* ActiveView() const;
    void OnGridCommand(wxCommandEvent& event);
    void OnUpdateGridCommand(wxUpdateUIEvent& event);

    LEditorDocuments& m_documents;
    const wxFont* m_mediumFont;
    wxFont m_ownMediumFont;
    CMainFrame* m_frame = nullptr;
};
