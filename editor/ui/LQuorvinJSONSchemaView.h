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

class LQuorvinJSONSchemaView : public LQuorvinView, public LGridViewNodeFactory, public LGridViewManager {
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

    // LQuorvinViewBase
    wxWindow* GetViewWindow() override;
    void Show(bool giveFocus) override;
    void Hide() override;
    void ReleaseContent() override;
    bool IsEditable() override { return false; }
    void CommitPendingEdit() override {}
    void SetFocus() override;
    void ApplyFont(const LEditorFont& font) override;
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override;
    void GetText(std::u16string& text) override;
    void GetCaretPosition(int& line, int& column, std::int64_t& selectionLength) override;
    void GetStatusText(std::u16string& text) override { text.clear(); }
    void ExpandAllFolds() override { SetAllExpanded(true); }
    void CollapseAtCaret(bool) override { SetAllExpanded(false); }
    bool IsWordWrapOn() override { return false; }
    void ToggleWordWrap() override {}
    bool IsLineNumbersOn() override { return false; }
    void ToggleLineNumbers() override {}
    bool IsIndentationGuidesOn() override { return false; }
    void ToggleIndentationGuides() override {}
    bool IsWhitespaceShown() override { return false; }
    void ToggleWhitespace() override {}
    bool IsLineEndingsShown() override { return false; }
    void ToggleLineEndings() override {}
    bool GoToPosition(int, int, std::int64_t) override { return false; }
    void SelectRange(std::int64_t, std::int64_t) override {}
    std::int64_t GetCurrentPosition() override { return 0; }
    void GoToStart() override {}
    std::int64_t GetSelectionLength() override { return 0; }
    void GetSelectedText(std::u16string& text) override { text.clear(); }
    void InsertText(const std::u16string&, std::int64_t) override {}
    void BeginUndoAction() override {}
    void EndUndoAction() override {}
    bool CanUndo() override { return false; }
    bool CanRedo() override { return false; }
    bool CanCopy() override { return false; }
    bool CanPaste() override { return false; }
    void Undo() override {}
    void Redo() override {}
    void Cut() override {}
    void Copy() override {}
    void Paste() override {}
    void SelectAll() override {}
    bool Find(const std::u16string&, bool, bool, bool, bool) override { return false; }
    void ReplaceAndFindNext(const std::u16string&, const std::u16string&, bool, bool, bool,
                            bool& found) override {
        found = false;
    }
    void OnIdleUpdate() override {}
    bool OnEditCommand(int commandId) override;
    bool OnUpdateEditCommand(LCommandUpdate& update) override;
    bool OnViewCommand(int commandId) override;
    bool OnUpdateViewCommand(LCommandUpdate& update) override;
    void SetSavePoint() override {}
    void PrepareClose() override { ReleaseContent(); }

    // LQuorvinView
    bool GetAttributeAtCaret(std::u16string&, std::u16string&, std::int64_t&, char16_t&) override {
        return false;
    }
    bool SelectXPath(bool, const std::u16string&) override { return false; }
    bool GetXPathAtCaret(std::u16string&, bool, std::unique_ptr<LValidateResults>&) override { return false; }
    bool SelectStartTag(int, int) override { return false; }
    // Schema cards carry no names usable in pointers.
    bool GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>&) override;
    std::unique_ptr<LValidateResults> CheckWellFormed() override;
    std::unique_ptr<LValidateResults> Validate(LXMLCatalog*, const char16_t*) override;
    std::unique_ptr<LViewLocation> GetSelectionLocation() override { return nullptr; }
    // No pointer names a schema card: the place stays.
    void GoToLocation(const LViewLocation&) override {}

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
