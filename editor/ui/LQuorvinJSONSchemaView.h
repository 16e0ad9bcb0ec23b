// The JSON Schema view of a document: the schema text as a read-only diagram of cards in the
// schema grid window (LJSONSchemaGridView). It keeps the text it was given unchanged for saving,
// and exports the diagram as an HTML page with an SVG drawing, opened as a new document.
#pragma once

#include <memory>
#include <string>

#include <wx/gdicmn.h>

#include "editor/ui/LQuorvinView.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LGridViewNodeFactory.h"

class LJSONSchemaGridView;
class LJSONSchemaNode;
class LQuorvinJSONSchemaView;

// What the view asks of the application: its context menu, and opening the exported page.
class LJSONSchemaViewHost {
public:
    virtual ~LJSONSchemaViewHost() = default;
    // Menu 309 at a point of the view's window; its own commands go to the view.
    virtual void ShowSchemaViewContextMenu(LQuorvinJSONSchemaView& view, const wxPoint& point) = 0;
    // A new, unsaved document in the text view.
    virtual void OpenSchemaPage(const std::u16string& displayName, const std::u16string& page) = 0;
};

class LQuorvinJSONSchemaView : public LQuorvinView,
                               public LViewFolding,
                               public LViewCommands,
                               public LGridViewNodeFactory,
                               public LGridViewManager {
public:
    // The window is a child of parent (the document's views window); host may be null (no menu,
    // no export).
    LQuorvinJSONSchemaView(LQuorvinDocument& document, wxWindow* parent, LJSONSchemaViewHost* host);
    ~LQuorvinJSONSchemaView() override;

    LJSONSchemaGridView* GetGrid() const { return m_grid; }
    // Every card expanded (or collapsed), laid out and redrawn.
    void SetAllExpanded(bool expand);
    // "Generate JSON Schema documentation (HTML)": the page opens through the host.
    void ExportSVGDocumentation();
    // The name of the exported page: the document's without its extension, ".html".
    static std::u16string PageName(const std::u16string& displayName);

    // LQuorvinView
    wxWindow* GetViewWindow() override;
    void Show(bool giveFocus) override;
    void Hide() override;
    void SetFocus() override;
    void ApplyFont(const LEditorFont& font) override;
    bool IsEditable() override { return false; }
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override;
    void GetText(std::u16string& text) override;
    bool OnEditCommand(int commandId, LEditReach reach) override;
    bool OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) override;
    void ReleaseContent() override;
    void PrepareClose() override { ReleaseContent(); }

    // LViewFolding: every card at once.
    void ExpandAllFolds() override { SetAllExpanded(true); }
    void CollapseAtCaret(bool) override { SetAllExpanded(false); }

    // LViewCommands
    bool OnViewCommand(int commandId) override;
    bool OnUpdateViewCommand(LCommandUpdate& update) override;

    // LGridViewNodeFactory: the schema grid makes no cards of its own.
    LOwnedAccessor CreateAccessor(int) override { return nullptr; }

    // LGridViewManager
    void ShowContextMenu(int screenX, int screenY, LGridBox* box, int part) override;
    void OnViewActivated() override;
    bool GetValueTypeColor(int type, std::uint32_t& colour) override;

private:
    LQuorvinDocument& m_document;
    LJSONSchemaViewHost* m_host;
    LJSONSchemaGridView* m_grid = nullptr; // a child window, destroyed with this view
    std::unique_ptr<LJSONSchemaNode> m_model;
    std::u16string m_text;
    bool m_loaded = false; // a text was taken
};
