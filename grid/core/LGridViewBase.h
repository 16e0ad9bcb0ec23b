// The window-independent core of a box-tree view: the root box, the selection, the box being
// edited, the scroll state, the undo and redo lists with the save point. It defines the
// operations every edit uses (inserting and removing runs of boxes, the selection model,
// navigation in tree order, undo and redo with the modified state). The window hooks (Redraw,
// Relayout, the client size) do nothing here: a headless core edits and writes a tree, the
// grid window (LGridViewCore, LGridView) draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "grid/core/LGridBox.h"
#include "grid/core/LGridViewUndoStep.h"
#include "grid/core/LWndScroller.h"

class LGridTreeReleaser;
class LGridViewManager;
class LSuggestionsModel;

// Where the marker of a single selected box stands.
enum LGridSelectionPosition {
    kGridMarkBefore = 0,
    kGridMarkAfter = 1,
    kGridMarkOn = 2,
};

class LGridViewBase {
public:
    explicit LGridViewBase(LGridViewManager* manager);
    // Releases the tree and both undo lists.
    virtual ~LGridViewBase();
    LGridViewBase(const LGridViewBase&) = delete;
    LGridViewBase& operator=(const LGridViewBase&) = delete;

    // Starts from a clean state with this root (owned; may be null): the old tree, the undo
    // and redo histories, the selection and the edit are dropped.
    virtual void SetRoot(std::unique_ptr<LGridBox> root);
    virtual bool IsReadOnly() const { return false; }
    virtual void Relayout() {}
    virtual void Redraw() {}
    virtual bool IsEditing() const { return false; }
    virtual void EndEdit(bool redraw) {}
    // False when the selection was empty already.
    virtual bool ClearSelection();
    // Removes the selection run (one undo step); with selectNext the box after it is selected.
    // False when nothing went: no selection, or a run the document cannot do without (an XML
    // root element; the manager is told).
    virtual bool DeleteSelection(bool selectNext);
    // The selection run, in child order.
    virtual void GetSelection(std::vector<LGridBox*>& boxes) const;
    // Expands the box's ancestors and scrolls it into view: its top, or its bottom.
    virtual void EnsureVisible(LGridBox* box, bool bottom, bool relayout);
    // Inserts the boxes before child index of the parent (at the end for index = child count);
    // false for a null parent or an index beyond the children.
    virtual bool InsertBoxes(LGridBox* parent, int index, const std::vector<LGridBox*>& boxes, bool select,
                             bool ensureVisible);
    // Takes count children (-1: all) from child index on out of the parent into out.
    virtual void RemoveBoxes(LGridBox* parent, int index, int count, std::vector<LGridBox*>& out);
    // A new box for this view.
    virtual std::unique_ptr<LGridBox> CreateBox();
    // The name suggestions of the view (null: none).
    virtual LSuggestionsModel* GetSuggestions() { return nullptr; }
    // The client area of the window; 0 without one.
    virtual void GetViewClientSize(int& width, int& height) const;
    // While an edit is open in the box: where its caret stands, from the edit's top.
    virtual bool GetEditCaretY(const LGridBox* box, int& y) const { return false; }

    // Deletes the tree (on a releaser thread when release on worker is set); the root is gone.
    void ReleaseRoot();
    // Selection and edit forgotten, tree released, both undo lists released and emptied.
    void ReleaseTree();

    // Selection model: every selected box is a child of one parent.
    bool SelectSingle(LGridBox* box);
    bool IsBoxOrAncestorSelected(const LGridBox* box) const;
    bool IsSelected(const LGridBox* box) const { return m_selection.count(const_cast<LGridBox*>(box)) != 0; }
    void ToggleSelect(LGridBox* box);
    bool ExtendSelection(LGridBox* box);
    // First and last box of the selection run; both null without one.
    void GetSelectionRange(LGridBox*& first, LGridBox*& last) const;
    // Drops selected boxes that lie outside the run.
    void ReduceSelectionToRun();
    const std::set<LGridBox*>& GetSelectedSet() const { return m_selection; }
    int GetSelectionPosition() const { return m_selectionPosition; }
    void SetSelectionPosition(int position) { m_selectionPosition = position; }

    // Tree order.
    bool NextBoxAfterSubtree(const LGridBox* box, LGridBox*& next) const;
    bool LastVisibleBox(LGridBox* box, LGridBox*& last, bool descend, bool self) const;
    bool SelectNext(LGridBox* box, bool ensureVisible);
    bool SelectPrevious(LGridBox* box);
    void ExpandAll();
    void CollapseTopLevel(bool deep);
    // Every selected box and all below it expanded or collapsed.
    void SetSelectionExpanded(bool expand);
    void CollapseSelection() { SetSelectionExpanded(false); }
    void ExpandSelection() { SetSelectionExpanded(true); }

    // Tree primitives.
    bool InsertBoxesAt(LGridBox* parent, std::size_t position, const std::vector<LGridBox*>& boxes,
                       bool select, bool ensureVisible);
    // Moves children [first, last] into out (emptied first) and clears their parent links.
    static void CutRange(std::vector<LGridBox*>& children, std::size_t first, std::size_t last,
                         std::vector<LGridBox*>& out);
    // Whether a parent may end up with this many children: a JSON document holds one value.
    bool AcceptsChildCount(const LGridBox* parent, std::size_t count) const;
    // Whether an XML parent can still be written as XML when the boxes of adding come in and
    // those of leaving go out of it (and retyped, when given, takes newType): the document holds
    // at most one element (and keeps one when it has its root) and one document type, beside
    // comments and processing instructions only; an element holds no document type, notation or declaration,
    // and no two attributes of one name; the XML declaration holds its pseudo-attributes only. True for JSON
    // parents.
    bool AcceptsXMLChildren(const LGridBox* parent, const std::vector<LGridBox*>& adding,
                            const std::vector<LGridBox*>& leaving, const LGridBox* retyped = nullptr,
                            int newType = 0) const;

    // Undo: AddUndoStep records a change made, and drops the redo list.
    void AddUndoStep(LGridViewUndoStep* step);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undo.GetCountWithGroup() > 0; }
    bool CanRedo() const { return !m_redo.IsEmpty(); }
    // Bracket the steps of one user action; an empty group is still one entry.
    bool BeginUndoGroup() { return m_undo.BeginGroup(); }
    bool EndUndoGroup();
    // Tells the manager whether the view is back at its save point, or modified.
    void UpdateModifiedState(bool wasOffSavedPoint);
    // The current state is the saved one.
    void SetSavePoint();
    bool IsModified() const;
    // Whether the tree is as the last SetRoot made it: no change, or every change undone.
    bool IsAtRootState() const;
    LGridViewUndoList& GetUndoList() { return m_undo; }

    // A name (part 0) or value (part 2) typed for the box, with its undo step.
    void SetPartText(LGridBox* box, const std::u16string& text, int part);
    // A value type chosen from the type list for the box, with its undo step when it changed.
    void SetValueTypeFromIndex(LGridBox* box, int index);
    // The end of an edit of a name or value: the manager may refuse the text (false, nothing
    // changes) or change it, and may give the box another value type with it; one undo step.
    bool CommitPartText(LGridBox* box, std::u16string text, int part);
    // A value type chosen from the type list at the end of an edit: refused (false) where the
    // document could no longer be written with it or the manager refuses it; the manager may
    // give the box another name or value with it; one undo step.
    bool CommitValueTypeFromIndex(LGridBox* box, int index);

    LGridBox* GetRoot() const { return m_root; }
    LGridViewManager* GetManager() const { return m_manager; }
    void SetManager(LGridViewManager* manager) { m_manager = manager; }
    int GetRowHeight() const { return m_rowHeight; }
    void SetRowHeight(int height);
    int GetRowStep() const { return m_rowStep; }
    void SetRowStep(int step) { m_rowStep = step; }
    LWndScroller& GetScroller() { return m_scroller; }
    LGridBox* GetEditedBox() const { return m_editedBox; }
    bool IsDragArmed() const { return m_dragArmed; }
    void SetReleaseOnWorker(bool onWorker) { m_releaseOnWorker = onWorker; }
    void SetTreeReleaser(LGridTreeReleaser* releaser) { m_releaser = releaser; }

protected:
    // The selection run of the current selection.
    void SelectionRun(std::vector<LGridBox*>& run) const;
    // Releases and deletes every step of the list (done: their changes are in effect).
    static void ReleaseSteps(LGridViewUndoList& list, bool done);
    // A new entry has gone onto the undo list: the redo list goes.
    void DropRedo(std::size_t undoCountBefore);
    // Boxes (with their subtrees) that RemoveBoxes or DeleteSelection took out of the tree.
    virtual void OnBoxesRemoved(const std::vector<LGridBox*>& boxes) {}

    LGridViewManager* m_manager;
    int m_rowStep = 18;
    int m_rowHeight = 18;
    LGridBox* m_root = nullptr;
    LWndScroller m_scroller;
    std::set<LGridBox*> m_selection;
    int m_selectionPosition = kGridMarkOn;
    LGridBox* m_editedBox = nullptr;
    bool m_dragArmed = false;
    std::int64_t m_savedCount = 0;
    std::int64_t m_rootStateCount = 0; // the undo count of the tree SetRoot made, as m_savedCount
    LGridViewUndoList m_undo{this};
    LGridViewUndoList m_redo{this};
    bool m_releaseOnWorker = false;
    LGridTreeReleaser* m_releaser;
};
