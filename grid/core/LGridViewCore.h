// The editable grid window without its toolkit: layout and painting of the tree with the
// selection and drop markers, the mouse and keyboard (selection, drag and drop with undo,
// expanding, paging) and in-place editing (the edit and type list over a box, the Enter and Tab
// chain, new boxes, pasting, trimming, name suggestions). The window (grid/ui LGridView, or a
// fake in the tests) supplies the controls through the pure virtual services below and hands
// its mouse, key and paint events to the On... operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "grid/core/LGridViewBase.h"
#include "grid/core/LSuggestionsModel.h"

class LGridViewNodeFactory;

// Keys the grid and its edit controls act on.
enum class LGridKey {
    Other,
    Tab,
    Enter,
    Escape,
    PageUp,
    PageDown,
    Home,
    End,
    Up,
    Down,
    Left,
    Right,
    Delete,
    KeypadAdd,
    KeypadSubtract,
};

class LGridViewCore : public LGridViewBase, public LSuggestionsBoxCallback {
public:
    static constexpr int kEditMaxLength = 50000;           // characters of the in-place edit
    static constexpr std::uint32_t kDropColour = 0x0080FF; // the drop marker
    static constexpr int kHoverMilliseconds = 500;         // expanding a drop target held over

    LGridViewCore(LGridViewNodeFactory* factory, LGridViewManager* manager);

    // View core operations.
    void SetRoot(std::unique_ptr<LGridBox> root) override;
    void Relayout() override;
    bool IsEditing() const override { return m_editing; }
    void EndEdit(bool redraw) override;
    bool GetEditCaretY(const LGridBox* box, int& y) const override;

    // Columns and compact mode.
    // The name column as drawn: its width (the default, or where it was dragged) narrowed to the
    // window, which keeps that width for when it is wider again (a window drawn small for a
    // moment while the main window is laid out).
    virtual int GetColumnWidth() const;
    // Compact mode indents nested boxes by half a row.
    virtual void SetCompactMode(bool compact, bool refresh);
    bool IsCompactMode() const { return m_compactMode; }
    void SetColumnWidthAt(int width);

    // Window events.
    void Paint(LGridCanvas& canvas);
    void OnSize();
    void OnLeftButtonDown(int x, int y);
    void OnMouseMove(int x, int y, bool leftDown, int flags);
    void OnHoverTimer();
    void OnLeftButtonUp(int x, int y, bool shift, bool control);
    // The selection a right click makes (before the context menu).
    void OnRightButton(int x, int y);
    void OnContextMenu(int screenX, int screenY, int clientX, int clientY);
    // A key in the grid window; true when it was handled.
    bool OnKeyDown(LGridKey key, bool control);
    void PageUpDown(bool down);
    LGridBox* GetDropTargetBox() const { return m_dropTarget; }
    int GetDropPosition() const { return m_dropPosition; }

    // In-place editing.
    bool BeginEdit(LGridBox* box, int part);
    // A new box whose name edit began and whose edits have not ended: it goes when they end
    // without a name given.
    bool IsAwaitingName(const LGridBox* box) const { return box != nullptr && box == m_awaitingName; }
    void CancelEdit();
    void OnEnter();
    void OnTab();
    // The edit's text while an edit is open on a box, else "".
    std::u16string GetEditText() const;
    int GetEditPart() const { return m_editPart; }
    void ReplaceEditSelection(const std::u16string& text);
    // A new box of a kind (0 object, 1 array, 2 value) at the selection; false when none was made.
    bool InsertNewBox(int kind, bool append, LGridBox*& newBox);
    // A new box of a kind at child index of the parent, with its undo step, selected; an edit
    // of its name (its value in an array) begins when asked. Null when none was made.
    LGridBox* InsertNewBoxAt(LGridBox* parent, std::size_t index, int kind, bool beginEdit);
    // While an edit is open: where its selection ends (-1 unknown), and a range to select in it.
    virtual int GetEditSelectionEnd() const { return -1; }
    virtual void SelectEditRange(int start, int end) {}
    // The children of a temporary box (parsed from the clipboard) beside the selection (before
    // it when its marker is above it, else after it), one undo step; the temporary box is freed
    // in every case.
    void PasteBox(std::unique_ptr<LGridBox> temporary);
    // Trims blanks, tabs and line breaks around the values of the box and all boxes below it:
    // one undo step for each value that changes.
    void TrimValues(LGridBox* box);
    // A value of the box or of a box below it has something to trim.
    static bool HasValuesToTrim(const LGridBox* box);
    void OnSuggestionChosen(LSuggestionItem item) override;

    // The grid's key filter, before any control sees the key: true swallows it.
    bool FilterKey(LGridKey key, int repeat);
    // A key in the edit; true when handled (no default handling follows).
    bool OnEditKeyDown(LGridKey key, bool control);
    // A key in the type list; true when handled.
    bool OnTypeListKeyDown(LGridKey key);
    // The edit's text changed.
    void OnEditTextChanged();
    // Puts the open edit over its part of the box again.
    void MoveEditToBox();

    void SetNodeFactory(LGridViewNodeFactory* factory) { m_factory = factory; }
    // Where the parts of a box lie in client coordinates.
    LGridRect GetValueEditRect(const LGridBox* box) const;
    LGridRect GetNameEditRect(const LGridBox* box) const;

protected:
    // The in-place edit: shown over the rectangle with the text, focused, not modified.
    virtual void ShowEdit(const LGridRect& rect, const std::u16string& text, std::uint32_t colour) = 0;
    virtual void MoveEdit(const LGridRect& rect) = 0;
    // Hidden and emptied.
    virtual void HideEdit() = 0;
    virtual bool IsEditShown() const = 0;
    virtual std::u16string ReadEditText() const = 0;
    virtual bool IsEditModified() const = 0;
    // A chosen suggestion: the text replaces the edit's, marked modified, all selected.
    virtual void PutChosenText(const std::u16string& text) = 0;
    // The caret's top in the edit; the edit's lines and height; the caret's line.
    virtual int GetEditCaretTop() const = 0;
    virtual int GetEditLineCount() const = 0;
    virtual int GetEditHeight() const = 0;
    virtual int GetEditCaretLine() const = 0;
    // The caret to the start of a line, scrolled into view.
    virtual void SetEditCaretLine(int line) = 0;
    // Replaces the selection (undoable in the control); false when nothing is selected.
    virtual bool ReplaceEditSelectionText(const std::u16string& text) = 0;
    // The type list.
    virtual void SetTypeEntries(const std::vector<std::u16string>& labels) = 0;
    virtual void ShowTypeList(const LGridRect& rect, int index) = 0;
    virtual void HideTypeList() = 0;
    virtual bool IsTypeListShown() const = 0;
    // The chosen entry, -1 for none.
    virtual int GetTypeListSelection() const = 0;
    // The suggestions box: under the edit rectangle, as wide as it at most, sized to its rows.
    virtual void ShowSuggestionsUnder(const LGridRect& editRect) = 0;
    virtual void HideSuggestions() = 0;
    virtual bool AreSuggestionsShown() const = 0;
    virtual void RedrawSuggestions() = 0;
    // The grid window takes the focus.
    virtual void TakeFocus() = 0;
    virtual void StartHoverTimer() = 0;
    virtual void StopHoverTimer() = 0;
    // Measures in the window's fonts (null: nothing is laid out).
    virtual std::unique_ptr<LTextMetrics> CreateMetrics() = 0;
    // A drop target or an edit inside removed boxes is forgotten.
    void OnBoxesRemoved(const std::vector<LGridBox*>& boxes) override;

private:
    // Closes an open edit without writing anything back.
    void DropEdit();
    void KillHoverTimer();
    LGridBox* HitAt(int clientX, int clientY, int& part);
    void Click(int x, int y, bool shift, bool control);
    void Drop();
    void MoveSelectionMarker(bool down);
    void DrawMarker(LGridCanvas& canvas, const LGridBox* first, const LGridBox* last, std::uint32_t colour,
                    int position, bool drop);
    void FillDrawContext(LGridDrawContext& ctx, std::u16string& editText) const;
    void OpenSuggestions();
    void EditPage(bool down);
    // A new box with its accessor from the factory; null when none could be made.
    LGridBox* MakeNewBox(int kind, LGridBox* parent);
    // Inserts a new box with an insertion step; begins an edit on it when asked.
    void InsertBox(LGridBox* parent, std::size_t index, LGridBox* box, bool beginEdit);
    // A new box whose name edit began: it waits for its name until its edits end.
    void AwaitName(LGridBox* box, std::size_t undoCountBefore);
    // The edits of a box ended: a new box still without the name it needs goes, its insertion
    // undone and forgotten (no state the user never had stays in the undo list). True when
    // the box went.
    bool EndAwaitingName(LGridBox* box);

    LGridViewNodeFactory* m_factory;
    bool m_compactMode = false;
    int m_nameColumnWidth = 400;
    // The value column's width the rows' heights were measured for (-1: none yet).
    int m_layoutValueWidth = -1;
    bool m_editing = false;
    int m_editPart = kGridPartNone;
    LGridBox* m_dropTarget = nullptr;
    int m_dropPosition = kGridMarkOn;
    bool m_hoverTimer = false;
    // The new box waiting for its name, and the undo count before its insertion.
    LGridBox* m_awaitingName = nullptr;
    std::size_t m_awaitingUndoCount = 0;
    // The edit ending now is followed by another of the same box (the Enter and Tab chain).
    bool m_editGoesOn = false;
};
