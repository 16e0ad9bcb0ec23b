/*
 * Implements the grid's undo steps and the undo list that holds them. Text and type steps keep one
 * saved value and swap it with the box's current one, so the same Swap serves both undo and redo.
 * Insert and delete steps replay a run of sibling boxes through the view's InsertBoxes and
 * RemoveBoxes, and a move combines three of them. While a group is open, the list puts each pushed
 * step into it, and EndGroup makes the whole group one entry.
 */
#include "grid/core/LGridViewUndoStep.h"

#include "grid/core/LGridBox.h"
#include "grid/core/LGridViewBase.h"

LGridViewUndoStepCollection::LGridViewUndoStepCollection(LGridViewBase* view) : LGridViewUndoStep(view) {
    // The base class starts every step as a move, so each derived constructor sets its own kind.
    m_kind = kGridUndoGroup;
}

LGridViewUndoStepCollection::~LGridViewUndoStepCollection() {
    // Deletes the steps without releasing them, so the boxes a step owns are freed only if Release
    // ran first.
    for (LGridViewUndoStep* step : m_steps)
        delete step;
}

// Clearing after releasing means the destructor later finds nothing left to delete again.
void LGridViewUndoStepCollection::Release(bool done) {
    for (LGridViewUndoStep* step : m_steps) {
        step->Release(done);
        delete step;
    }
    m_steps.clear();
}

void LGridViewUndoStepCollection::Undo() {
    // Runs last to first so each step finds the tree as the following step left it, for example a
    // run inserted and then renamed is renamed back before it is removed.
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
        (*it)->Undo();
}

void LGridViewUndoStepCollection::Redo() {
    for (LGridViewUndoStep* step : m_steps)
        step->Redo();
}

void LGridViewUndoStepCollection::Add(LGridViewUndoStep* step) {
    if (step != nullptr)
        m_steps.push_back(step);
}

LGridViewUndoStep* LGridViewUndoStepCollection::PopLast() {
    if (m_steps.empty())
        return nullptr;
    LGridViewUndoStep* step = m_steps.back();
    m_steps.pop_back();
    return step;
}

void LGridViewUndoStepContent::Swap() {
    // Without a box, an accessor of kind 0 or its data, nothing changes, and undo and redo alike
    // are then no-ops.
    if (m_box == nullptr || m_box->GetAccessor() == nullptr || m_box->GetAccessor()->GetAccessorKind() != 0 ||
        m_box->GetData() == nullptr)
        return;
    LJSON_XMLGridBoxDataAccessorInterface* data = m_box->GetData();
    std::u16string current;
    if (m_part == kGridPartName) {
        current = data->GetName();
        data->SetName(m_savedText.c_str());
    } else {
        data->GetValue(current);
        data->SetValue(m_savedText.c_str());
    }
    // The saved text becomes what the box held: with "b" in the box and "a" saved, the box gets
    // "a" and "b" is saved, so the next call reverses it.
    m_savedText = std::move(current);
    m_view->Redraw();
}

LGridViewUndoStepValueType::LGridViewUndoStepValueType(LGridViewBase* view, LGridBox* box, int savedType)
    : LGridViewUndoStep(view), m_box(box), m_savedType(savedType) {
    m_kind = kGridUndoValueType;
}

void LGridViewUndoStepValueType::Swap() {
    if (m_box == nullptr || m_box->GetData() == nullptr || m_box->GetAccessor()->GetAccessorKind() != 0)
        return;
    LJSON_XMLGridBoxDataAccessorInterface* data = m_box->GetData();
    const int current = data->GetValueType();
    data->SetValueType(m_savedType);
    m_savedType = current;
    m_view->Redraw();
}

LGridViewUndoStepInsertDelete::LGridViewUndoStepInsertDelete(LGridViewBase* view, bool inserted)
    : LGridViewUndoStep(view), m_inserted(inserted) {
    m_kind = inserted ? kGridUndoInsert : kGridUndoRemove;
}

void LGridViewUndoStepInsertDelete::Release(bool done) {
    // A removal whose change stands, or an insertion that was undone, leaves its boxes outside the
    // tree, so only the step can delete them.
    if ((m_kind == kGridUndoRemove && done) || (m_kind == kGridUndoInsert && !done)) {
        for (LGridBox* box : m_boxes)
            DeleteGridBox(box);
    }
    m_boxes.clear();
}

void LGridViewUndoStepInsertDelete::InsertBack() {
    m_view->InsertBoxes(m_parent, m_index, m_boxes, true, true);
}

void LGridViewUndoStepInsertDelete::RemoveAgain() {
    std::vector<LGridBox*> removed;
    // Removes as many boxes as the run holds at the same index, so the run must still sit there as
    // it was inserted.
    m_view->RemoveBoxes(m_parent, m_index, static_cast<int>(m_boxes.size()), removed);
}

void LGridViewUndoStepInsertDelete::Undo() {
    if (m_inserted)
        RemoveAgain();
    else
        InsertBack();
}

void LGridViewUndoStepInsertDelete::Redo() {
    if (m_inserted)
        InsertBack();
    else
        RemoveAgain();
}

LGridViewUndoStepMove::LGridViewUndoStepMove(LGridViewBase* view)
    : LGridViewUndoStep(view), m_removal(view, false), m_insertion(view, true), m_replaced(view, false) {
    m_kind = kGridUndoMove;
}

void LGridViewUndoStepMove::Release(bool done) {
    // The moved run stays in the tree whether the move is done or undone, so only the replaced box
    // can need freeing.
    if (m_replaced.GetParent() != nullptr)
        m_replaced.Release(done);
}

void LGridViewUndoStepMove::Undo() {
    // Undoing runs the three parts in reverse of Redo: the replaced box goes back, the run leaves
    // its new place, and then it returns to its old one.
    if (m_replaced.GetParent() != nullptr)
        m_replaced.Undo();
    m_insertion.Undo();
    m_removal.Undo();
}

void LGridViewUndoStepMove::Redo() {
    m_removal.Redo();
    m_insertion.Redo();
    if (m_replaced.GetParent() != nullptr)
        m_replaced.Redo();
}

LGridViewUndoList::~LGridViewUndoList() {
    Clear();
}

void LGridViewUndoList::PushStep(LGridViewUndoStep* step) {
    // While a group is open, steps go into it and Add drops a null step.
    if (m_group != nullptr)
        m_group->Add(step);
    else if (step != nullptr)
        m_steps.push_back(step);
}

LGridViewUndoStep* LGridViewUndoList::PopStep() {
    // With a group open, this takes the group's last step and leaves the group itself open.
    if (m_group != nullptr)
        return m_group->PopLast();
    if (m_steps.empty())
        return nullptr;
    LGridViewUndoStep* step = m_steps.back();
    m_steps.pop_back();
    return step;
}

void LGridViewUndoList::Clear() {
    // Steps on the list are only forgotten here; an open group's changes are in effect, so it is
    // released as done and deleted.
    m_steps.clear();
    if (m_group != nullptr) {
        m_group->Release(true);
        delete m_group;
        m_group = nullptr;
    }
}

bool LGridViewUndoList::BeginGroup() {
    // Groups do not nest: a second BeginGroup fails, and later steps keep going into the first
    // group.
    if (m_group != nullptr)
        return false;
    m_group = new LGridViewUndoStepCollection(m_view);
    return true;
}

bool LGridViewUndoList::EndGroup() {
    if (m_group == nullptr)
        return false;
    m_steps.push_back(m_group);
    m_group = nullptr;
    return true;
}

std::size_t LGridViewUndoList::GetCountWithGroup() const {
    // Two entries on the list plus an open group of three steps gives 5.
    return m_steps.size() + (m_group != nullptr ? m_group->GetCount() : 0);
}
