// The JSON Schema view's glue: the factory of LViewKind::JSONSchema views for the documents, the
// view's context menu (309, its own commands back to the view, the others to the main window),
// its commands in the JSON menu (to the active document's view, which enables them) and the
// exported HTML page opened as a new document.
#pragma once

#include "editor/ui/LQuorvinJSONSchemaView.h"
#include "editor/ui/LQuorvinViewFactory.h"

class CMainFrame;
class LDocumentOpening;
class LEditorDocuments;
class wxCommandEvent;
class wxUpdateUIEvent;

class LAppJSONSchemaView : public LQuorvinViewFactory, public LJSONSchemaViewHost {
public:
    LAppJSONSchemaView(LEditorDocuments& documents, LDocumentOpening& opening);
    ~LAppJSONSchemaView() override;
    LAppJSONSchemaView(const LAppJSONSchemaView&) = delete;
    LAppJSONSchemaView& operator=(const LAppJSONSchemaView&) = delete;

    // Registers the view's factory and binds the menu commands. Null: the window is gone, the
    // factory too.
    void Attach(CMainFrame* frame);
    // A command chosen in the view's context menu: the view's own, or the main window's.
    void RunMenuCommand(LQuorvinJSONSchemaView& view, int commandId);

    // LQuorvinViewFactory
    std::unique_ptr<LQuorvinView> CreateView(LViewKind kind, LQuorvinDocument& document,
                                             wxWindow* parent) override;

    // LJSONSchemaViewHost
    void ShowSchemaViewContextMenu(LQuorvinJSONSchemaView& view, const wxPoint& point) override;
    void OpenSchemaPage(const std::u16string& displayName, const std::u16string& page) override;

private:
    // The commands of the Editor page's active document's view; null elsewhere.
    LViewCommands* ActiveView() const;
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    CMainFrame* m_frame = nullptr;
};
