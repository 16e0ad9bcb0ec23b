// The grid view of a document: its XML or JSON content as nested boxes in a grid window, loaded
// from the document's text when the document switches to it and written back to text whenever
// the document needs its text. What decides (loading, writing, paths, clipboard texts, commands,
// find) is the grid/core controller; this class is its window side: the view interface, the
// clipboard, the status bar, the context menu, the modified marks and the column splitter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include "editor/ui/LQuorvinView.h"
#include "engine/results/LValidateResults.h"
#include "grid/core/LGridDocumentController.h"

class LJSONNodeDoc;
class LQuorvinDocument;

// What the application gives the grid views: the status bar's path pane and the context menu of
// the grid commands.
class LGridViewServices {
public:
    virtual ~LGridViewServices() = default;
    // Pane 0 of the status bar: the selected box's XPath or JSON Pointer.
    virtual void ShowPathStatus(const std::u16string& text) = 0;
    // The grid commands of the mode as a popup menu at a screen point.
    virtual void ShowGridContextMenu(wxWindow* window, const wxPoint& screenPoint, LGridMode mode) = 0;
};

class LQuorvinGridView : public LQuorvinView,
                         public LViewEditing,
                         public LViewFolding,
                         public LViewStructure,
                         public LViewChecks,
                         public LViewCommands,
                         public LViewGridEditing,
                         private LGridDocumentHost {
public:
    // services may be null (no status text, no context menu).
    LQuorvinGridView(LQuorvinDocument& document, LGridViewServices* services);
    ~LQuorvinGridView() override;
    LQuorvinGridView(const LQuorvinGridView&) = delete;
    LQuorvinGridView& operator=(const LQuorvinGridView&) = delete;

    // The grid window, a child of parent named "GridView"; false when it cannot be made.
    bool Create(wxWindow* parent);
    LGridDocumentController& GetController() { return m_controller; }

    // LQuorvinView
    wxWindow* GetViewWindow() override;
    void Show(bool giveFocus) override;
    void Hide() override;
    void SetFocus() override;
    void ApplyFont(const LEditorFont& font) override;
    bool IsEditable() override { return true; }
    bool SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint,
                 bool reloadEntryHelpers) override;
    void GetText(std::u16string& text) override;
    bool OnEditCommand(int commandId, LEditReach reach) override;
    bool OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) override;
    void ReleaseContent() override;
    void CommitPendingEdit() override;
    void SetSavePoint() override;
    void PrepareClose() override { ReleaseContent(); }

    // LViewEditing
    bool CanUndo() override;
    bool CanRedo() override;
    bool CanCopy() override { return m_controller.CanCopy(); }
    bool CanPaste() override { return m_controller.CanCopy(); }
    void Undo() override;
    void Redo() override;
    void Cut() override { m_controller.Cut(); }
    void Copy() override { m_controller.Copy(); }
    void Paste() override { m_controller.Paste(); }
    void GoToStart() override { m_controller.GoToStart(); }
    bool Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
              bool regularExpression) override;
    void ReplaceAndFindNext(const std::u16string& findText, const std::u16string& replaceText, bool matchCase,
                            bool wholeWord, bool regularExpression, bool& found) override;

    // LViewFolding
    void ExpandAllFolds() override;
    void CollapseAtCaret(bool withChildren) override;

    // LViewStructure
    bool SelectXPath(bool fromCaret, const std::u16string& xpath) override;
    bool GetXPathAtCaret(std::u16string& xpath, bool simplified,
                         std::unique_ptr<LValidateResults>& errors) override;
    bool GetJSONPointer(std::u16string& pointer, std::unique_ptr<LValidateResults>& errors) override;
    std::unique_ptr<LViewLocation> GetSelectionLocation() override;
    void GoToLocation(const LViewLocation& location) override;

    // LViewChecks
    std::unique_ptr<LValidateResults> CheckWellFormed() override;
    // The well-formedness errors of text this grid wrote (null unless it holds XML): the plain
    // parse, without the positions and paths a check shows.
    std::unique_ptr<LValidateResults> CheckWrittenText(std::u16string_view text) const;

    // LViewCommands
    bool OnViewCommand(int commandId) override;
    bool OnUpdateViewCommand(LCommandUpdate& update) override;

    // LViewGridEditing
    LGridView* GetGrid() const override { return m_grid; }
    bool SelectJSONPointer(const std::u16string& pointer) override;
    bool HasSelectedBoxes() const override;
    bool HoldsJSON() const override { return m_controller.GetMode() == LGridMode::JSON; }
    void TrimSelectedValues() override;
    bool CreateEmptyXMLTree() override;
    void SetCompactMode(bool compact) override;

private:
    // LGridDocumentHost
    void ShowContextMenu(int screenX, int screenY, LGridMode mode) override;
    void OnModifiedStateChanged(bool atSavePoint, bool modified) override;
    void TrackColumnSplitter(int flags, int x, int y) override;
    bool IsColumnResizing() override { return m_columnResizing; }
    void OnViewActivated() override;
    void ShowStatusText(const std::u16string& text) override;
    void ShowEditRefusal(const std::u16string& message) override;
    const LJSONNode* GetJSONSchemaTop() override;
    bool GetXMLSchemaNames(const std::vector<LGridXMLElementTag>& elements, bool attributes,
                           std::vector<std::u16string>& names) override;
    bool GridHasFocus() const;
    // The name suggestions' icons for the mode: the editor's element and attribute images for
    // XML, none for JSON.
    void UpdateSuggestionIcons();

    LQuorvinDocument& m_document;
    LGridViewServices* m_services;
    std::unique_ptr<LGridClipboard> m_clipboard; // the system clipboard's text
    LGridDocumentController m_controller;
    LGridView* m_grid = nullptr;
    bool m_columnResizing = false;
    std::u16string m_loadError; // why the last SetText refused its text ("" after a load)
    // The JSON schema of the document, read when the selection first asks for it.
    std::u16string m_schemaPath;
    std::unique_ptr<LJSONNodeDoc> m_schema;
};
