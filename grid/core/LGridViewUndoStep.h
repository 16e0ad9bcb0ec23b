// The undo steps of the grid: each reverses and repeats one change of the box tree (a name or
// value text, a value type, a run of sibling boxes inserted or removed, a drag-and-drop move),
// and steps can be grouped so that one user action is undone at once. Steps change the tree
// only through a box's accessor and the view core's InsertBoxes and RemoveBoxes.
#pragma once

#include <string>
#include <vector>

class LGridBox;
class LGridViewBase;

// Step kinds.
enum LGridUndoKind {
    kGridUndoRemove = 0,
    kGridUndoInsert = 1,
    kGridUndoText = 3,
    kGridUndoValueType = 4,
    kGridUndoGroup = 5,
    kGridUndoMove = 6,
};

class LGridViewUndoStep {
public:
    explicit LGridViewUndoStep(LGridViewBase* view) : m_view(view) {}
    virtual ~LGridViewUndoStep() = default;
    LGridViewUndoStep(const LGridViewUndoStep&) = delete;
    LGridViewUndoStep& operator=(const LGridViewUndoStep&) = delete;

    // Frees what the step owns before it is deleted: done is true when it leaves the undo list
    // (its change is in effect), false when it leaves the redo list (its change was undone).
    virtual void Release(bool done) {}
    virtual void Undo() = 0;
    virtual void Redo() = 0;

    int GetKind() const { return m_kind; }

protected:
    int m_kind = kGridUndoMove;
    LGridViewBase* m_view;
};

// Several steps undone as one: last to first, and redone first to last. Owns its steps.
class LGridViewUndoStepCollection : public LGridViewUndoStep {
public:
    explicit LGridViewUndoStepCollection(LGridViewBase* view);
    ~LGridViewUndoStepCollection() override;
    void Release(bool done) override;
    void Undo() override;
    void Redo() override;
    // Takes the step (null is ignored).
    void Add(LGridViewUndoStep* step);
    // Removes the last step without deleting it; null when empty.
    LGridViewUndoStep* PopLast();
    std::size_t GetCount() const { return m_steps.size(); }

private:
    std::vector<LGridViewUndoStep*> m_steps;
};

// A name (part 0) or value (part 2) text: undo and redo both swap the box's text with the saved
// one.
class LGridViewUndoStepContent : public LGridViewUndoStep {
public:
    explicit LGridViewUndoStepContent(LGridViewBase* view) : LGridViewUndoStep(view) {
        m_kind = kGridUndoText;
    }
    void SetBox(LGridBox* box) { m_box = box; }
    void SetSavedText(const std::u16string& text, int part) {
        m_savedText = text;
        m_part = part;
    }
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }

private:
    void Swap();
    LGridBox* m_box = nullptr;
    std::u16string m_savedText;
    int m_part = 2;
};

// A value type: undo and redo swap the box's type with the saved one.
class LGridViewUndoStepValueType : public LGridViewUndoStep {
public:
    LGridViewUndoStepValueType(LGridViewBase* view, LGridBox* box, int savedType);
    void Undo() override { Swap(); }
    void Redo() override { Swap(); }

private:
    void Swap();
    LGridBox* m_box;
    int m_savedType;
};

// A run of sibling boxes inserted (kind 1) or removed (kind 0) at an index of a parent. While
// the boxes are out of the tree the step owns them.
class LGridViewUndoStepInsertDelete : public LGridViewUndoStep {
public:
    LGridViewUndoStepInsertDelete(LGridViewBase* view, bool inserted);
    // Deletes the boxes when they are out of the tree: a removal leaving the undo list, an
    // insertion leaving the redo list.
    void Release(bool done) override;
    void Undo() override;
    void Redo() override;

    void Set(LGridBox* parent, int index, std::vector<LGridBox*> boxes) {
        m_parent = parent;
        m_index = index;
        m_boxes = std::move(boxes);
    }
    LGridBox* GetParent() const { return m_parent; }
    int GetIndex() const { return m_index; }

private:
    void InsertBack();
    void RemoveAgain();
    bool m_inserted;
    std::vector<LGridBox*> m_boxes;
    LGridBox* m_parent = nullptr;
    int m_index = -1;
};

// A drag-and-drop move: the run removed from its old place, inserted at the new one, and the
// box the drop replaced (in use only when its parent is set).
class LGridViewUndoStepMove : public LGridViewUndoStep {
public:
    explicit LGridViewUndoStepMove(LGridViewBase* view);
    // Only the replaced box can be out of the tree for good: the third part frees it.
    void Release(bool done) override;
    void Undo() override;
    void Redo() override;

    LGridViewUndoStepInsertDelete& Removal() { return m_removal; }
    LGridViewUndoStepInsertDelete& Insertion() { return m_insertion; }
    LGridViewUndoStepInsertDelete& Replaced() { return m_replaced; }

private:
    LGridViewUndoStepInsertDelete m_removal;
    LGridViewUndoStepInsertDelete m_insertion;
    LGridViewUndoStepInsertDelete m_replaced;
};

// The undo or the redo list of a view core: steps oldest first, and an open group. The view
// core releases and deletes the steps.
class LGridViewUndoList {
public:
    explicit LGridViewUndoList(LGridViewBase* view) : m_view(view) {}
    ~LGridViewUndoList();
    LGridViewUndoList(const LGridViewUndoList&) = delete;
    LGridViewUndoList& operator=(const LGridViewUndoList&) = delete;

    // Into the open group when there is one (a null step is then ignored), else onto the list.
    void PushStep(LGridViewUndoStep* step);
    // The last entry of the open group, or else of the list, taken off without deleting it.
    LGridViewUndoStep* PopStep();
    // Empties the list without deleting its steps; an open group's steps are released (their
    // changes are in effect) and deleted with it.
    void Clear();
    // False when a group is open already.
    bool BeginGroup();
    // False when no group is open; an empty group still becomes one entry.
    bool EndGroup();
    bool IsGroupOpen() const { return m_group != nullptr; }

    std::size_t GetCount() const { return m_steps.size(); }
    // Entries of the list plus the steps of the open group.
    std::size_t GetCountWithGroup() const;
    std::vector<LGridViewUndoStep*>& Steps() { return m_steps; }
    bool IsEmpty() const { return m_steps.empty(); }

private:
    std::vector<LGridViewUndoStep*> m_steps;
    LGridViewUndoStepCollection* m_group = nullptr;
    LGridViewBase* m_view;
};
