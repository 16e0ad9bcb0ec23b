/*
 * Holds the grid's tree of boxes, a selection of sibling boxes and the undo and redo lists, and
 * changes the tree through edits that record undo steps. The tree is owned through the raw m_root.
 * Replacing it also clears the selection, the edited box and both step lists, and the old tree may
 * go to the shared releaser's worker thread. Each recorded change passes through AddUndoStep,
 * which drops the redo list and reports the modified state to the manager by comparing the undo
 * count with m_savedCount. AcceptsXMLChildren is checked before a selection is deleted or a box is
 * retyped.
 */
#include "grid/core/LGridViewBase.h"

#include <algorithm>

#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/LGridTreeReleaser.h"
#include "grid/core/LGridViewManager.h"
#include "json/tree/LJSONNode.h"

namespace {

// The save point can no longer be reached (the steps leading to it are gone).
constexpr std::int64_t kSavePointLost = -1;

} // namespace

LGridViewBase::LGridViewBase(LGridViewManager* manager)
    : m_manager(manager), m_releaser(&LGridTreeReleaser::Shared()) {
    // The scroller scrolls one row per line step; SetRowHeight keeps the two equal.
    m_scroller.SetLineStep(m_rowHeight);
}

LGridViewBase::~LGridViewBase() {
    // The selection and the edited box point into the tree, so they are cleared before the tree
    // goes; the flag tells each step whether it lies on the undo (true) or redo (false) side.
    m_selection.clear();
    m_editedBox = nullptr;
    ReleaseRoot();
    ReleaseSteps(m_undo, true);
    ReleaseSteps(m_redo, false);
}

void LGridViewBase::SetRoot(std::unique_ptr<LGridBox> root) {
    // The old tree, the selection and every undo and redo step go before the new root is taken;
    // from here m_root owns the tree until ReleaseRoot deletes it.
    ReleaseTree();
    m_root = root.release();
    Relayout();
}

// A view without a window reports a 0 by 0 client area, so EnsureVisible finds no line of a box in
// view and scrolls to it every time.
void LGridViewBase::GetViewClientSize(int& width, int& height) const {
    width = 0;
    height = 0;
}

std::unique_ptr<LGridBox> LGridViewBase::CreateBox() {
    return std::make_unique<LGridBox>(this);
}

void LGridViewBase::SetRowHeight(int height) {
    m_rowHeight = height;
    m_scroller.SetLineStep(height);
}

void LGridViewBase::ReleaseSteps(LGridViewUndoList& list, bool done) {
    for (LGridViewUndoStep* step : list.Steps()) {
        step->Release(done);
        delete step;
    }
    list.Clear();
}

void LGridViewBase::ReleaseRoot() {
    if (m_root == nullptr)
        return;
    // m_root is cleared before the tree is handed on, so the view no longer reaches a tree that a
    // worker may be deleting.
    LGridBox* root = m_root;
    m_root = nullptr;
    if (m_releaseOnWorker && m_releaser != nullptr)
        m_releaser->Release(root);
    else
        DeleteGridBox(root);
}

void LGridViewBase::ReleaseTree() {
    m_selection.clear();
    m_editedBox = nullptr;
    ReleaseRoot();
    ReleaseSteps(m_undo, true);
    ReleaseSteps(m_redo, false);
    // A new tree is its own starting point.
    m_savedCount = 0;
    // The tree as just set is the root state: IsAtRootState holds while the undo count is back at
    // 0.
    m_rootStateCount = 0;
}

// True when something was selected; unlike SelectSingle, this does not call OnSelectionChanged.
bool LGridViewBase::ClearSelection() {
    if (m_selection.empty())
        return false;
    m_selection.clear();
    return true;
}

// The run holds the selected children of the parent of the set's first box (the lowest pointer,
// not the first in the tree), in child order, from the first selected one up to the first gap.
// Example: children A B C D with A, B and D selected give A B. It is empty for an empty selection
// or a box without a parent.
void LGridViewBase::SelectionRun(std::vector<LGridBox*>& run) const {
    run.clear();
    if (m_selection.empty())
        return;
    const LGridBox* parent = (*m_selection.begin())->GetParent();
    if (parent == nullptr)
        return;
    bool started = false;
    for (LGridBox* child : parent->Children()) {
        if (m_selection.count(child) != 0) {
            run.push_back(child);
            started = true;
        } else if (started) {
            break;
        }
    }
}

// Callers get the run, not the whole set, so boxes after a gap are left out.
void LGridViewBase::GetSelection(std::vector<LGridBox*>& boxes) const {
    SelectionRun(boxes);
}

void LGridViewBase::GetSelectionRange(LGridBox*& first, LGridBox*& last) const {
    std::vector<LGridBox*> run;
    SelectionRun(run);
    first = run.empty() ? nullptr : run.front();
    last = run.empty() ? nullptr : run.back();
}

void LGridViewBase::ReduceSelectionToRun() {
    std::vector<LGridBox*> run;
    SelectionRun(run);
    // The run is a subset of the set, so equal sizes mean nothing lies after a gap.
    if (run.size() != m_selection.size())
        m_selection = std::set<LGridBox*>(run.begin(), run.end());
}

bool LGridViewBase::SelectSingle(LGridBox* box) {
    // No change and no notification for a null box or one that is already the only selected box.
    if (box == nullptr || (m_selection.size() == 1 && *m_selection.begin() == box))
        return false;
    m_selection.clear();
    m_selection.insert(box);
    m_selectionPosition = kGridMarkOn;
    if (m_manager != nullptr)
        m_manager->OnSelectionChanged();
    return true;
}

bool LGridViewBase::IsBoxOrAncestorSelected(const LGridBox* box) const {
    if (m_selection.empty())
        return false;
    for (const LGridBox* b = box; b != nullptr; b = b->GetParent())
        if (IsSelected(b))
            return true;
    return false;
}

void LGridViewBase::ToggleSelect(LGridBox* box) {
    if (box == nullptr)
        return;
    if (IsSelected(box)) {
        m_selection.erase(box);
    } else {
        // A box of another parent is ignored without a notification, which keeps every selected
        // box a sibling of the others; removing a box always notifies.
        if (!m_selection.empty() && (*m_selection.begin())->GetParent() != box->GetParent())
            return;
        m_selection.insert(box);
    }
    if (m_manager != nullptr)
        m_manager->OnSelectionChanged();
}

// The selection grows from its run to the box. Example: with children 0 to 5 and the run 2 and 3,
// box 5 adds 4 and 5, and box 0 adds 0 and 1. Selected boxes after a gap stay. False for a box
// already selected or one of another parent.
bool LGridViewBase::ExtendSelection(LGridBox* box) {
    if (box == nullptr || IsSelected(box))
        return false;
    if (m_selection.empty()) {
        m_selection.insert(box);
        m_selectionPosition = kGridMarkOn;
        if (m_manager != nullptr)
            m_manager->OnSelectionChanged();
        return true;
    }
    LGridBox* parent = (*m_selection.begin())->GetParent();
    if (parent == nullptr || parent != box->GetParent())
        return false;
    std::vector<LGridBox*> run;
    SelectionRun(run);
    const auto& children = parent->Children();
    // Index of a child, found by a linear search of the parent's children.
    const auto at = [&](const LGridBox* b) {
        return std::find(children.begin(), children.end(), b) - children.begin();
    };
    const auto target = at(box);
    const auto first = at(run.front());
    const auto last = at(run.back());
    if (target < first) {
        for (auto i = target; i < first; ++i)
            m_selection.insert(children[i]);
    } else {
        for (auto i = last + 1; i <= target; ++i)
            m_selection.insert(children[i]);
    }
    if (m_manager != nullptr)
        m_manager->OnSelectionChanged();
    return true;
}

// The box after the whole subtree in tree order: the next sibling of the box, else of its nearest
// ancestor that has one. False at the end of the tree, with next left as it was.
bool LGridViewBase::NextBoxAfterSubtree(const LGridBox* box, LGridBox*& next) const {
    for (const LGridBox* b = box; b != nullptr && b->GetParent() != nullptr; b = b->GetParent()) {
        const auto& siblings = b->GetParent()->Children();
        const auto found = std::find(siblings.begin(), siblings.end(), b);
        if (found != siblings.end() && found + 1 != siblings.end()) {
            next = *(found + 1);
            return true;
        }
    }
    return false;
}

// With descend, the last box shown inside the subtree, followed through the last children of boxes
// that are not collapsed; with self, the box itself; otherwise the box shown just above it. False
// for a box without a parent, such as the document box.
bool LGridViewBase::LastVisibleBox(LGridBox* box, LGridBox*& last, bool descend, bool self) const {
    if (box == nullptr || box->GetParent() == nullptr)
        return false;
    if (descend) {
        LGridBox* b = box;
        while (!b->IsCollapsed() && !b->Children().empty())
            b = b->Children().back();
        last = b;
        return true;
    }
    if (self) {
        last = box;
        return true;
    }
    const int index = box->IndexInParent();
    if (index == 0) {
        last = box->GetParent();
        return true;
    }
    // The box above a box that is not first is the last box shown under its previous sibling.
    return LastVisibleBox(box->GetParent()->Children()[index - 1], last, true, false);
}

bool LGridViewBase::SelectNext(LGridBox* box, bool ensureVisible) {
    if (box == nullptr)
        return false;
    LGridBox* next = nullptr;
    // Display order: an expanded box with children is followed by its first child, any other box
    // by the box after its subtree.
    if (!box->IsCollapsed() && !box->Children().empty())
        next = box->Children().front();
    else if (!NextBoxAfterSubtree(box, next))
        return false;
    SelectSingle(next);
    if (ensureVisible)
        EnsureVisible(next, false, true);
    Redraw();
    return true;
}

bool LGridViewBase::SelectPrevious(LGridBox* box) {
    if (box == nullptr || box->GetParent() == nullptr)
        return false;
    LGridBox* previous = nullptr;
    if (box->IndexInParent() == 0) {
        // The first child of a top-level box moves up to that box, but the first top-level box has
        // nothing above it to select.
        if (box->GetParent() == m_root || box->GetParent()->GetParent() == nullptr)
            return false; // the root is never selected
        previous = box->GetParent();
    } else if (!LastVisibleBox(box, previous, false, false)) {
        return false;
    }
    SelectSingle(previous);
    EnsureVisible(previous, false, true);
    Redraw();
    return true;
}

void LGridViewBase::ExpandAll() {
    if (m_root == nullptr)
        return;
    // Applies SetExpanded to each top-level box; Relayout afterwards places the rows again.
    for (LGridBox* child : m_root->Children())
        child->SetExpanded(true);
    Relayout();
    Redraw();
}

void LGridViewBase::CollapseTopLevel(bool deep) {
    if (m_root == nullptr)
        return;
    for (LGridBox* child : m_root->Children()) {
        // deep uses SetExpanded(false), the opposite of ExpandAll; otherwise only the collapsed
        // flag of each top-level box is set.
        if (deep)
            child->SetExpanded(false);
        else
            child->SetCollapsed(true);
    }
    Relayout();
    Redraw();
}

void LGridViewBase::SetSelectionExpanded(bool expand) {
    if (m_selection.empty())
        return;
    for (LGridBox* box : m_selection)
        box->SetExpanded(expand);
    Relayout();
    Redraw();
}

// Moves children first to last (last clamped to the final child) into out, and clears their
// parents; the caller then owns them. Example: 5 children, first 3 and last 9 move 3 and 4.
// Nothing moves when first is past the end or last is before first.
void LGridViewBase::CutRange(std::vector<LGridBox*>& children, std::size_t first, std::size_t last,
                             std::vector<LGridBox*>& out) {
    out.clear();
    if (first >= children.size() || last < first)
        return;
    last = std::min(last, children.size() - 1);
    out.assign(children.begin() + static_cast<std::ptrdiff_t>(first),
               children.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(first),
                   children.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    for (LGridBox* box : out)
        box->SetParent(nullptr);
}

// Whether an XML parent's children still obey XML after a change: adding come in, leaving go out,
// and retyped takes newType. Any parent whose data is not XML, such as a JSON box, accepts every
// change.
bool LGridViewBase::AcceptsXMLChildren(const LGridBox* parent, const std::vector<LGridBox*>& adding,
                                       const std::vector<LGridBox*>& leaving, const LGridBox* retyped,
                                       int newType) const {
    if (parent == nullptr || dynamic_cast<const LGridBoxXMLDataAccessor*>(parent->GetData()) == nullptr)
        return true;
    auto typeOf = [&](const LGridBox* box) {
        if (box == retyped)
            return newType;
        return box->GetData() != nullptr ? box->GetData()->GetValueType() : kXMLTypeNone;
    };
    // The boxes that come in (a retyped one comes in with its new type).
    std::vector<const LGridBox*> coming(adding.begin(), adding.end());
    if (retyped != nullptr && std::find(adding.begin(), adding.end(), retyped) == adding.end())
        coming.push_back(retyped);
    // Those of the parent's children that stay as they are.
    std::vector<const LGridBox*> changing(coming.begin(), coming.end());
    changing.insert(changing.end(), leaving.begin(), leaving.end());
    std::sort(changing.begin(), changing.end());
    auto staying = [&](const LGridBox* child) {
        return !std::binary_search(changing.begin(), changing.end(), child);
    };
    const bool document = parent->GetKind() == kGridBoxDocument;
    // The document box has no type of its own, so typeOf is not asked for it.
    const int parentType = document ? kXMLTypeNone : typeOf(parent);
    bool attributeComing = false;
    std::size_t elements = 0;
    std::size_t doctypes = 0;
    for (const LGridBox* box : coming) {
        const int type = typeOf(box);
        // Only an object box of element type counts as an element, so it could be a root element.
        const bool element = box->GetKind() == kGridBoxObject && type == kXMLTypeElement;
        if (parentType == kXMLTypeDeclaration) {
            // The declaration holds its pseudo-attributes only.
            if (type != kXMLTypeAttribute)
                return false;
        } else if (document) {
            // Outside the root only comments, processing instructions and one document type.
            if (type == kXMLTypeAttribute || type == kXMLTypeText || type == kXMLTypeCData ||
                type == kXMLTypeNotation)
                return false;
            elements += element ? 1 : 0;
            doctypes += type == kXMLTypeDocumentType ? 1 : 0;
        } else if (type == kXMLTypeDocumentType || type == kXMLTypeNotation || type == kXMLTypeDeclaration) {
            return false;
        } else if (type == kXMLTypeAttribute && !box->GetName().empty()) {
            // Only named attributes need the name check below; unnamed ones are never counted.
            attributeComing = true;
        }
    }
    if (document) {
        bool hadRoot = false;
        for (const LGridBox* child : parent->Children()) {
            // hadRoot looks at every child, including those leaving, with its present type.
            // Example: deleting the only root element leaves 0 elements with hadRoot true, so the
            // deletion is refused.
            const bool isElement = child->GetKind() == kGridBoxObject && child->GetData() != nullptr &&
                                   child->GetData()->GetValueType() == kXMLTypeElement;
            hadRoot = hadRoot || isElement;
            if (!staying(child))
                continue;
            const int type = typeOf(child);
            elements += child->GetKind() == kGridBoxObject && type == kXMLTypeElement ? 1 : 0;
            doctypes += type == kXMLTypeDocumentType ? 1 : 0;
        }
        // A document that has its root element keeps one: another may take its place.
        return elements <= 1 && doctypes <= 1 && (elements == 1 || !hadRoot);
    }
    // Below the document, the only check left is for repeated attribute names, needed only when a
    // named attribute comes in.
    if (!attributeComing)
        return true;
    // No two attributes of one name (a box never named is written under a stand-in of its own).
    std::vector<std::u16string> names;
    auto addName = [&](const LGridBox* box) {
        if (typeOf(box) == kXMLTypeAttribute && box->GetData() != nullptr) {
            std::u16string name = box->GetName();
            if (!name.empty())
                names.push_back(std::move(name));
        }
    };
    // The names of the staying children and the incoming boxes are sorted; two equal neighbours
    // mean a repeat. Example: a staying id attribute and an incoming id are refused.
    for (const LGridBox* child : parent->Children())
        if (staying(child))
            addName(child);
    for (const LGridBox* box : coming)
        addName(box);
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// A JSON document box takes at most one top-level value; every other parent, and a box without
// data, accepts any count.
bool LGridViewBase::AcceptsChildCount(const LGridBox* parent, std::size_t count) const {
    // The writer would join two top-level values with a comma.
    if (parent == nullptr || parent->GetKind() != kGridBoxDocument || parent->GetData() == nullptr)
        return true;
    return parent->GetData()->GetNodeKind() != kJSONNodeDocument || count <= 1;
}

bool LGridViewBase::InsertBoxesAt(LGridBox* parent, std::size_t position, const std::vector<LGridBox*>& boxes,
                                  bool select, bool ensureVisible) {
    if (parent == nullptr)
        return false;
    // The position is clamped to the end. Neither an undo step nor an XML check is made here, and
    // OnSelectionChanged is not called.
    auto& children = parent->Children();
    position = std::min(position, children.size());
    for (LGridBox* box : boxes)
        box->SetParent(parent);
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(position), boxes.begin(), boxes.end());
    m_selection.clear();
    if (select) {
        m_selection.insert(boxes.begin(), boxes.end());
        m_selectionPosition = kGridMarkOn;
    }
    // Relayout comes before EnsureVisible, which reads the inserted box's new position.
    Relayout();
    if (ensureVisible && !boxes.empty())
        EnsureVisible(boxes.front(), false, false);
    Redraw();
    return true;
}

bool LGridViewBase::InsertBoxes(LGridBox* parent, int index, const std::vector<LGridBox*>& boxes, bool select,
                                bool ensureVisible) {
    // Unlike InsertBoxesAt, an index past the end is refused instead of clamped.
    if (parent == nullptr || index < 0 || static_cast<std::size_t>(index) > parent->Children().size())
        return false;
    return InsertBoxesAt(parent, static_cast<std::size_t>(index), boxes, select, ensureVisible);
}

void LGridViewBase::RemoveBoxes(LGridBox* parent, int index, int count, std::vector<LGridBox*>& out) {
    // A count of -1 removes everything from index to the end; any other count of 0 or less does
    // nothing. Example: 4 children, index 1 and count 10 remove children 1 to 3 into out.
    if (parent == nullptr || (count <= 0 && count != -1) || index < 0 ||
        static_cast<std::size_t>(index) > parent->Children().size())
        return;
    m_selection.clear();
    auto& children = parent->Children();
    const std::size_t first = static_cast<std::size_t>(index);
    const std::size_t end = count == -1 ? children.size() : std::min(children.size(), first + count);
    if (end > first)
        CutRange(children, first, end - 1, out);
    OnBoxesRemoved(out);
    Relayout();
    Redraw();
}

bool LGridViewBase::DeleteSelection(bool selectNext) {
    std::vector<LGridBox*> run;
    SelectionRun(run);
    if (run.empty() || run.front()->GetParent() == nullptr)
        return false;
    // The run is read again after EndEdit, so the deletion acts on the selection as it stands once
    // the edit has ended.
    EndEdit(false);
    SelectionRun(run);
    if (run.empty())
        return false;
    LGridBox* parent = run.front()->GetParent();
    // A refused deletion goes to the manager's OnDeletionRefused and leaves the tree and the
    // selection as they are.
    if (!AcceptsXMLChildren(parent, {}, run)) {
        if (m_manager != nullptr)
            m_manager->OnDeletionRefused(run);
        return false;
    }
    LGridBox* next = nullptr;
    // The following box is found before the cut, while the run's boxes still have their parent.
    NextBoxAfterSubtree(run.back(), next);
    const int first = run.front()->IndexInParent();
    std::vector<LGridBox*> cut;
    CutRange(parent->Children(), static_cast<std::size_t>(first),
             static_cast<std::size_t>(first) + run.size() - 1, cut);
    OnBoxesRemoved(cut);
    // The cut boxes move into the step, which can put them back at index first.
    auto* step = new LGridViewUndoStepInsertDelete(this, false);
    step->Set(parent, first, std::move(cut));
    AddUndoStep(step);
    m_selection.clear();
    if (selectNext && next != nullptr)
        SelectSingle(next);
    Relayout();
    Redraw();
    return true;
}

// Expands every ancestor of the box, then scrolls so that the target line shows: the edit caret
// when the box is being edited, its bottom when bottom is set, else its top. A negative target
// does nothing.
void LGridViewBase::EnsureVisible(LGridBox* box, bool bottom, bool relayout) {
    if (box == nullptr)
        return;
    for (LGridBox* b = box->GetParent(); b != nullptr; b = b->GetParent())
        b->SetCollapsed(false);
    if (relayout)
        Relayout();
    int caret = 0;
    const int target = GetEditCaretY(box, caret) ? box->GetY() + caret
                       : bottom                  ? box->GetY() + box->GetTotalHeight()
                                                 : box->GetY();
    if (target < 0)
        return;
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    const int position = m_scroller.GetPosY();
    if (target >= position && target + m_rowHeight <= position + height)
        return;
    // Scrolls to one row above the target, or to the top when the target lies within the first
    // row. Example: row height 20 and target 300 give 280; target 15 gives 0.
    m_scroller.SetScrollPos(m_scroller.GetPosX(), target <= m_rowHeight ? 0 : target - m_rowHeight);
}

void LGridViewBase::DropRedo(std::size_t undoCountBefore) {
    if (m_redo.IsEmpty())
        return;
    // The save point lay among the steps undone: no state reached from here is the saved one.
    if (m_savedCount > static_cast<std::int64_t>(undoCountBefore))
        m_savedCount = kSavePointLost;
    // The root state was among the undone steps too, so IsAtRootState cannot hold again.
    if (m_rootStateCount > static_cast<std::int64_t>(undoCountBefore))
        m_rootStateCount = kSavePointLost;
    ReleaseSteps(m_redo, false);
}

void LGridViewBase::AddUndoStep(LGridViewUndoStep* step) {
    if (step == nullptr)
        return;
    // The count includes the steps of an open group, so a step inside a group is counted like any
    // other.
    const std::size_t before = m_undo.GetCountWithGroup();
    m_undo.PushStep(step);
    DropRedo(before);
    // The flag says whether the state before this step was away from the save point. Example:
    // saved 3, before 3: the count becomes 4, so the view is reported modified and not arriving at
    // the save point.
    UpdateModifiedState(static_cast<std::int64_t>(before) != m_savedCount);
}

bool LGridViewBase::EndUndoGroup() {
    if (!m_undo.IsGroupOpen())
        return false;
    // Equal counts mean that no step entered the group.
    const bool empty = m_undo.GetCountWithGroup() == m_undo.GetCount();
    const std::size_t before = m_undo.GetCount();
    m_undo.EndGroup();
    // Steps in the group went through AddUndoStep; an empty group is a new entry all the same.
    if (empty) {
        DropRedo(before);
        UpdateModifiedState(static_cast<std::int64_t>(before) != m_savedCount);
    }
    return true;
}

void LGridViewBase::Undo() {
    // Undo and redo wait while a group is open, since its steps are not yet one entry.
    if (m_undo.IsEmpty() || m_undo.IsGroupOpen())
        return;
    // The count is read before the step moves to the redo list. Example: saved 2, count 3: undoing
    // brings the count to 2, reported as arriving at the save point and not modified.
    const std::int64_t count = static_cast<std::int64_t>(m_undo.GetCount());
    LGridViewUndoStep* step = m_undo.PopStep();
    step->Undo();
    m_redo.PushStep(step);
    ClearSelection();
    UpdateModifiedState(count != m_savedCount);
    Relayout();
    Redraw();
}

void LGridViewBase::Redo() {
    if (m_redo.IsEmpty() || m_undo.IsGroupOpen())
        return;
    const std::int64_t count = static_cast<std::int64_t>(m_undo.GetCount());
    LGridViewUndoStep* step = m_redo.PopStep();
    step->Redo();
    m_undo.PushStep(step);
    ClearSelection();
    UpdateModifiedState(count != m_savedCount);
    Relayout();
    Redraw();
}

void LGridViewBase::UpdateModifiedState(bool wasOffSavedPoint) {
    if (m_manager == nullptr)
        return;
    const std::int64_t count = static_cast<std::int64_t>(m_undo.GetCountWithGroup());
    // The first flag holds only when this change arrives at the save point from away from it, not
    // when the view stays there.
    m_manager->OnModifiedStateChanged(count == m_savedCount && wasOffSavedPoint, count != m_savedCount);
}

void LGridViewBase::SetSavePoint() {
    // Steps in an open group count toward the save point.
    m_savedCount = static_cast<std::int64_t>(m_undo.GetCountWithGroup());
}

bool LGridViewBase::IsAtRootState() const {
    // False while a group is open, and for good once DropRedo has set the count to kSavePointLost,
    // which no undo count equals.
    return !m_undo.IsGroupOpen() && static_cast<std::int64_t>(m_undo.GetCountWithGroup()) == m_rootStateCount;
}

bool LGridViewBase::IsModified() const {
    return static_cast<std::int64_t>(m_undo.GetCountWithGroup()) != m_savedCount;
}

// Records the old name, or the value as the box shows it, in a content step, then sets the new
// text. Only the name and value parts are handled, and the manager is not asked; CommitPartText
// asks it.
void LGridViewBase::SetPartText(LGridBox* box, const std::u16string& text, int part) {
    if (box == nullptr || box->GetData() == nullptr || (part != kGridPartName && part != kGridPartValue))
        return;
    LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    auto* step = new LGridViewUndoStepContent(this);
    step->SetBox(box);
    if (part == kGridPartName) {
        step->SetSavedText(data->GetName(), part);
        data->SetName(text.c_str());
    } else {
        step->SetSavedText(box->GetValue(), part);
        data->SetValue(text.c_str());
    }
    AddUndoStep(step);
}

void LGridViewBase::SetValueTypeFromIndex(LGridBox* box, int index) {
    if (box == nullptr || box->GetData() == nullptr)
        return;
    LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    const int current = data->GetValueType();
    // No step is recorded when the index gives the type the box already has.
    if (data->ValueTypeFromIndex(index) == current)
        return;
    auto* step = new LGridViewUndoStepValueType(this, box, current);
    data->SetValueTypeFromIndex(index);
    AddUndoStep(step);
}

bool LGridViewBase::CommitPartText(LGridBox* box, std::u16string text, int part) {
    if (box == nullptr || box->GetData() == nullptr || (part != kGridPartName && part != kGridPartValue))
        return false;
    LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    const int type = data->GetValueType();
    int newType = type;
    // The manager may rewrite the text and choose another type; when it refuses, nothing changes
    // and the result is false.
    if (m_manager != nullptr && !m_manager->AcceptEditText(box, part, text, newType))
        return false;
    const bool retype = newType != type;
    // A new text with a new type becomes one undo group, and only a group that this call opened is
    // ended here.
    const bool group = retype && BeginUndoGroup();
    SetPartText(box, text, part);
    if (retype) {
        auto* step = new LGridViewUndoStepValueType(this, box, type);
        data->SetValueType(newType);
        AddUndoStep(step);
    }
    if (group)
        EndUndoGroup();
    return true;
}

bool LGridViewBase::CommitValueTypeFromIndex(LGridBox* box, int index) {
    if (box == nullptr || box->GetData() == nullptr)
        return false;
    LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    const int type = data->ValueTypeFromIndex(index);
    // Choosing the present type succeeds with nothing recorded.
    if (type == data->GetValueType())
        return true;
    const std::u16string oldName = data->GetName();
    const std::u16string oldValue = box->GetValue();
    std::u16string name = oldName;
    std::u16string value = oldValue;
    // The manager may adjust the name and value for the new type; then the parent's XML rules are
    // checked as if the box already had it.
    if ((m_manager != nullptr && !m_manager->AcceptValueType(box, type, name, value)) ||
        (box->GetParent() != nullptr && !AcceptsXMLChildren(box->GetParent(), {}, {}, box, type)))
        return false;
    // A group is needed only when the name or the value changes as well; a type change on its own
    // is one step. The name is set before the type, and the value after it.
    const bool group = (name != oldName || value != oldValue) && BeginUndoGroup();
    if (name != oldName)
        SetPartText(box, name, kGridPartName);
    SetValueTypeFromIndex(box, index);
    if (value != oldValue)
        SetPartText(box, value, kGridPartValue);
    if (group)
        EndUndoGroup();
    return true;
}
