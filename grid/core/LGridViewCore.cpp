/*
 * Translates mouse, key and timer events into selection changes, drag-and-drop moves, in-place
 * edits of a box's name, value or type, and new boxes, each change going onto the base's undo
 * list. Layout and painting share one draw context built from the view's state: Relayout measures
 * the tree at the current value-column width and sets the scroll extent, and Paint draws the rows
 * and then the drop and selection markers. An edit opens through BeginEdit, after the manager's
 * consent and with the selection cleared, and closes through EndEdit, which commits, or
 * CancelEdit, which discards. Enter and Tab chain a box's name, type and value edits, and Enter on
 * a value adds the next sibling. A box inserted with an edit waits for a name, and if the chain
 * ends while it is still nameless, EndAwaitingName undoes its insertion.
 */
#include "grid/core/LGridViewCore.h"

#include <algorithm>
#include <unordered_set>

#include "grid/core/LGridColors.h"
#include "grid/core/LGridViewManager.h"
#include "grid/core/LGridViewNodeFactory.h"
#include "json/tree/LJSONNode.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The edit control works with LF line ends.
std::u16string WithLfLineEnds(const std::u16string& text) {
    // Text without a CR comes back unchanged. Otherwise each CRLF pair and each lone CR becomes
    // one LF, so u"a\r\nb\rc" gives u"a\nb\nc".
    if (text.find(u'\r') == std::u16string::npos)
        return text;
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out.push_back(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Only A to Z are folded to lower case; every other character must match exactly. An empty prefix
// matches any text, and a prefix longer than the text never matches.
bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (prefix.size() > text.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i];
        char16_t b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (b >= u'A' && b <= u'Z')
            b = static_cast<char16_t>(b - u'A' + u'a');
        if (a != b)
            return false;
    }
    return true;
}

// Empty or all-blank text gives an empty string. Otherwise the span runs from the first to the
// last non-blank character: u"  ab \n" has first 2 and last 3, so substr(2, 2) gives u"ab".
std::u16string Trimmed(const std::u16string& text) {
    const std::u16string_view blanks = u" \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::u16string::npos)
        return std::u16string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

LGridViewCore::LGridViewCore(LGridViewNodeFactory* factory, LGridViewManager* manager)
    : LGridViewBase(manager), m_factory(factory) {}

// Hides the suggestions, the edit and the type list and clears the edit flags without committing
// text or telling the manager. m_editedBox is left as it is, and callers reset it.
void LGridViewCore::DropEdit() {
    HideSuggestions();
    if (IsEditShown())
        HideEdit();
    if (IsTypeListShown())
        HideTypeList();
    m_editing = false;
    m_editPart = kGridPartNone;
}

void LGridViewCore::SetRoot(std::unique_ptr<LGridBox> root) {
    // An open edit belongs to the old tree: closed without writing anything back.
    if (m_editing)
        DropEdit();
    // The drop target, the box awaiting a name and the drag state all point into the old tree, so
    // they are cleared before the base releases it.
    m_dropTarget = nullptr;
    m_dragArmed = false;
    m_awaitingName = nullptr;
    KillHoverTimer();
    LGridViewBase::SetRoot(std::move(root));
    // The type list is refilled with the value-type labels of the new root's accessor. It ends up
    // empty when there is no root or the root has no data.
    std::vector<std::u16string> labels;
    if (m_root != nullptr && m_root->GetData() != nullptr) {
        const LJSON_XMLGridBoxDataAccessorInterface* data = m_root->GetData();
        for (int i = 0; i < data->GetValueTypeCount(); ++i)
            labels.emplace_back(data->GetValueTypeLabelAt(i));
    }
    SetTypeEntries(labels);
    Redraw();
}

// A pointer counts as removed when the box itself or any ancestor is in the removed set, so a box
// deep inside a removed subtree is caught. An open edit on such a box is dropped without writing
// back, because its box has left the tree.
void LGridViewCore::OnBoxesRemoved(const std::vector<LGridBox*>& boxes) {
    if (boxes.empty())
        return;
    const std::unordered_set<const LGridBox*> removed(boxes.begin(), boxes.end());
    auto inside = [&](const LGridBox* box) {
        for (const LGridBox* b = box; b != nullptr; b = b->GetParent())
            if (removed.count(b) != 0)
                return true;
        return false;
    };
    if (m_dropTarget != nullptr && inside(m_dropTarget))
        m_dropTarget = nullptr;
    if (m_awaitingName != nullptr && inside(m_awaitingName))
        m_awaitingName = nullptr;
    if (m_editedBox != nullptr && inside(m_editedBox)) {
        DropEdit();
        m_editedBox = nullptr;
    }
}

// Relayout and Paint both fill the context here, so they lay out with the same widths and row
// sizes. While a value edit is open, its live text is read into the caller's editText and handed
// on, so the edited row is sized for what is being typed.
void LGridViewCore::FillDrawContext(LGridDrawContext& ctx, std::u16string& editText) const {
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    ctx.nameRight = GetColumnWidth();
    ctx.clientWidth = width;
    ctx.clientHeight = height;
    ctx.rowHeight = m_rowHeight;
    ctx.rowStep = m_rowStep;
    ctx.rowCounter = 0;
    ctx.edited = m_editedBox;
    ctx.editPart = m_editing ? m_editPart : kGridPartNone;
    if (m_editing && m_editPart == kGridPartValue && IsEditShown())
        editText = ReadEditText();
    ctx.editText = editText;
    ctx.manager = m_manager;
}

// A layout-only pass: Draw runs with no canvas at scroll 0, and the height it returns, plus 2 in
// each direction, becomes the scroller's display size. Measured heights are forgotten only when a
// non-negative width was recorded before, that is, when an earlier layout used another width.
void LGridViewCore::Relayout() {
    if (m_root == nullptr)
        return;
    std::unique_ptr<LTextMetrics> metrics = CreateMetrics();
    if (metrics == nullptr)
        return;
    LGridDrawContext ctx;
    std::u16string editText;
    FillDrawContext(ctx, editText);
    // Wrapped values take their rows at one width: another width measures them again.
    if (ctx.clientWidth - ctx.nameRight != m_layoutValueWidth) {
        if (m_layoutValueWidth >= 0)
            m_root->ForgetMeasuredHeights();
        m_layoutValueWidth = ctx.clientWidth - ctx.nameRight;
    }
    ctx.metrics = metrics.get();
    ctx.layoutOnly = true;
    const int height = m_root->Draw(ctx, 0, 0, 0, true);
    m_scroller.SetDisplaySize(ctx.clientWidth + 2, height + 2);
}

// Clears the whole client area first, so an empty or childless tree still paints blank. When the
// value-column width has changed since the last layout, a relayout runs before drawing.
void LGridViewCore::Paint(LGridCanvas& canvas) {
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    canvas.FillRect({0, 0, width, height}, kWhite);
    if (m_root == nullptr || m_root->Children().empty())
        return;
    LGridDrawContext ctx;
    std::u16string editText;
    FillDrawContext(ctx, editText);
    if (ctx.clientWidth - ctx.nameRight != m_layoutValueWidth)
        Relayout();
    ctx.metrics = &canvas;
    ctx.canvas = &canvas;
    m_root->Draw(ctx, 0, 0, m_scroller.GetPosY(), false);
    if (m_selection.empty())
        return;
    // The drop marker is drawn before the selection marker, so the selection frame lies on top
    // where they overlap.
    if (m_dragArmed && m_dropTarget != nullptr)
        DrawMarker(canvas, m_dropTarget, m_dropTarget, kDropColour, m_dropPosition, true);
    // The marker spans the first to the last box of a single run, so selected boxes outside that
    // run are dropped from the selection before it is drawn.
    ReduceSelectionToRun();
    LGridBox* first = nullptr;
    LGridBox* last = nullptr;
    GetSelectionRange(first, last);
    if (first != nullptr)
        DrawMarker(canvas, first, last, GetGridColors().selection, m_selectionPosition, false);
}

// Nothing is drawn when any ancestor of first is collapsed, because the box then has no row on
// screen. The top comes from first's row, and the bottom takes in last's whole subtree. For
// example, first at Y 36 with scroll 18 gives a top of 19. The right edge is always the
// name-column border.
void LGridViewCore::DrawMarker(LGridCanvas& canvas, const LGridBox* first, const LGridBox* last,
                               std::uint32_t colour, int position, bool drop) {
    for (const LGridBox* b = first->GetParent(); b != nullptr; b = b->GetParent())
        if (b->IsCollapsed())
            return;
    int left = first->GetX() - m_scroller.GetPosX() + 1;
    const int top = first->GetY() - m_scroller.GetPosY() + 1;
    const int bottom = last->GetY() + last->GetTotalHeight() - m_scroller.GetPosY();
    const int right = GetColumnWidth();
    // Dropped after an empty container, the boxes go into it.
    if (drop && position == kGridMarkAfter && first->IsContainer() && first->Children().empty())
        left += m_rowHeight;
    // A box indented past the name column has no room for a marker.
    if (left >= right)
        return;
    // A run of several boxes, or a mark On a box, gets a frame. Before draws a top line with
    // 3-pixel ticks pointing down, and After draws a bottom line with ticks pointing up.
    if (first != last || position == kGridMarkOn) {
        canvas.FrameRect({left, top, right, bottom}, colour, 2);
    } else if (position == kGridMarkBefore) {
        canvas.DrawLine(left - 1, top, right, top, colour, 2);
        canvas.DrawLine(left - 1, top, left - 1, top + 3, colour, 2);
        canvas.DrawLine(right - 1, top, right - 1, top + 3, colour, 2);
    } else {
        canvas.DrawLine(left - 1, bottom, right, bottom, colour, 2);
        canvas.DrawLine(left - 1, bottom, left - 1, bottom - 3, colour, 2);
        canvas.DrawLine(right - 1, bottom, right - 1, bottom - 3, colour, 2);
    }
}

// The configured name width is capped so that one row height stays free for values, with a floor
// of 6. For example, client width 300, row height 18 and configured width 400 give min(400, 282) =
// 282. A client width of 10 gives 6.
int LGridViewCore::GetColumnWidth() const {
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    return std::min(m_nameColumnWidth, std::max(6, width - m_rowHeight));
}

void LGridViewCore::OnSize() {
    Relayout();
    MoveEditToBox();
}

// In compact mode rows advance by half the row height, so 18 becomes 9. With refresh, any open
// edit is committed first, because its rectangle no longer matches the new layout.
void LGridViewCore::SetCompactMode(bool compact, bool refresh) {
    m_compactMode = compact;
    m_rowStep = compact ? m_rowHeight / 2 : m_rowHeight;
    if (refresh) {
        EndEdit(false);
        Relayout();
        Redraw();
    }
}

// The open edit is committed before the relayout, because its rectangle depends on the column
// width.
void LGridViewCore::SetColumnWidthAt(int width) {
    m_nameColumnWidth = width;
    EndEdit(false);
    Relayout();
    Redraw();
}

// Client coordinates become tree coordinates by adding the scroll offsets. part receives the zone
// of the box that was hit, and it stays kGridPartNone when there is no root.
LGridBox* LGridViewCore::HitAt(int clientX, int clientY, int& part) {
    part = kGridPartNone;
    if (m_root == nullptr)
        return nullptr;
    return m_root->HitTest(clientX + m_scroller.GetPosX(), clientY + m_scroller.GetPosY(), m_rowHeight,
                           GetColumnWidth(), m_rowStep, part);
}

// Mouse.

void LGridViewCore::OnLeftButtonDown(int x, int y) {
    int part = kGridPartNone;
    LGridBox* box = HitAt(x, y, part);
    if (box != nullptr && IsBoxOrAncestorSelected(box))
        m_dragArmed = true;
}

// The splitter is tracked on every move. Drag work happens only while a drag is armed, and a move
// with the button already up disarms it, covering a button-up that never arrived.
void LGridViewCore::OnMouseMove(int x, int y, bool leftDown, int flags) {
    if (m_manager != nullptr)
        m_manager->TrackColumnSplitter(flags, x, y);
    if (m_root == nullptr)
        return;
    KillHoverTimer();
    if (!m_dragArmed)
        return;
    if (!leftDown) {
        m_dragArmed = false;
        m_dropTarget = nullptr;
        return;
    }
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    // Auto-scroll near the top: with row height 18, twoRows is 36. At scroll 100 with y = 6 the
    // view moves to 100 - 30/6 = 95, and a scroll position under 36 jumps straight to 0.
    const int position = m_scroller.GetPosY();
    const int twoRows = 2 * m_rowHeight;
    if (position > 0 && y < twoRows) {
        m_scroller.SetScrollPos(m_scroller.GetPosX(), position < twoRows ? 0 : position - (twoRows - y) / 6);
    } else if (height + position < m_scroller.GetDisplayY() - 2 && y > height - twoRows) {
        m_scroller.SetScrollPos(m_scroller.GetPosX(), position + (y + twoRows - height) / 6);
    } else {
        int part = kGridPartNone;
        LGridBox* box = HitAt(x, y, part);
        // A box inside the dragged selection cannot be a target, so nothing can be dropped into
        // itself.
        if (box == nullptr || IsBoxOrAncestorSelected(box)) {
            m_dropTarget = nullptr;
        } else {
            m_dropTarget = box;
            // With row height 18, half is 9. For a box at Y 100 that is 18 tall, pointer positions
            // under 107 mean Before, over 111 mean After, and 107 to 111 mean On.
            const int half = m_rowHeight / 2;
            const int at = y + position;
            if (at < box->GetY() + half - 2) {
                m_dropPosition = kGridMarkBefore;
            } else if (at > box->GetY() + box->GetTotalHeight() - half + 2) {
                m_dropPosition = kGridMarkAfter;
            } else {
                m_dropPosition = kGridMarkOn;
                // Each move stops the hover timer first, so the timer only fires when the pointer
                // stays On one box long enough.
                StartHoverTimer();
                m_hoverTimer = true;
            }
        }
    }
    Redraw();
}

void LGridViewCore::KillHoverTimer() {
    if (m_hoverTimer) {
        StopHoverTimer();
        m_hoverTimer = false;
    }
}

void LGridViewCore::OnHoverTimer() {
    // The timer only acts while the pointer still hovers On a target. It then expands the target
    // so the drop can go inside.
    if (!m_hoverTimer || m_dropTarget == nullptr || m_dropPosition != kGridMarkOn)
        return;
    m_dropTarget->SetCollapsed(false);
    Relayout();
    Redraw();
}

void LGridViewCore::OnLeftButtonUp(int x, int y, bool shift, bool control) {
    KillHoverTimer();
    // Without a drop target the release is a click, unless the manager reports a column resize,
    // which already consumed the press. The drag is disarmed either way.
    if (m_dragArmed && m_dropTarget != nullptr)
        Drop();
    else if (m_manager == nullptr || !m_manager->IsColumnResizing())
        Click(x, y, shift, control);
    m_dragArmed = false;
}

void LGridViewCore::Drop() {
    LGridBox* target = m_dropTarget;
    const int position = m_dropPosition;
    // The boxes go into the target's parent, except after an empty container, where they go inside
    // it, matching the indented marker.
    LGridBox* newParent = target->IsContainer() && target->Children().empty() && position == kGridMarkAfter
                              ? target
                              : target->GetParent();
    std::vector<LGridBox*> run;
    GetSelection(run);
    const bool moves = !run.empty() && run.front()->GetParent() != nullptr;
    if (newParent != nullptr && moves) {
        // The child count the new parent would end up with. A move within the same parent keeps
        // it; from elsewhere it grows by the run size; On removes the target. For example, 3
        // children, a run of 2 from elsewhere and a drop On gives 3 + 2 - 1 = 4.
        std::size_t count = newParent->Children().size();
        if (run.front()->GetParent() != newParent)
            count += run.size();
        if (position == kGridMarkOn)
            --count;
        // A drop on a box replaces it.
        const std::vector<LGridBox*> replaced =
            position == kGridMarkOn ? std::vector<LGridBox*>{target} : std::vector<LGridBox*>{};
        if (!AcceptsChildCount(newParent, count) || !AcceptsXMLChildren(newParent, run, replaced))
            newParent = nullptr;
    }
    // A refused drop only clears the target and redraws, and the tree stays as it was.
    if (newParent == nullptr) {
        m_dropTarget = nullptr;
        Redraw();
        return;
    }
    BeginUndoGroup();
    if (m_manager != nullptr)
        m_manager->OnBeforeDrop(newParent);
    if (moves) {
        LGridBox* oldParent = run.front()->GetParent();
        const int oldIndex = run.front()->IndexInParent();
        // One move step records the removal, the insertion and, for On, the replaced target, so a
        // single Undo restores all three.
        auto* step = new LGridViewUndoStepMove(this);
        step->Removal().Set(oldParent, oldIndex, run);
        std::vector<LGridBox*> cut;
        CutRange(oldParent->Children(), static_cast<std::size_t>(oldIndex),
                 static_cast<std::size_t>(oldIndex) + run.size() - 1, cut);
        // Clearing the selection before InsertBoxesAt, which is asked to select, leaves exactly
        // the moved boxes selected.
        m_selection.clear();
        auto& children = newParent->Children();
        // The target is searched only after the cut, because cutting from the same parent shifts
        // indices. A target that is not a child, such as the empty container receiving the boxes,
        // leaves the index at the end, and an empty child list gives 0. Boxes go after the target
        // for After and before it for Before and On.
        std::size_t index = children.size();
        if (!children.empty()) {
            const auto found = std::find(children.begin(), children.end(), target);
            if (found != children.end())
                index =
                    static_cast<std::size_t>(found - children.begin()) + (position == kGridMarkAfter ? 1 : 0);
        } else {
            index = 0;
        }
        InsertBoxesAt(newParent, index, cut, true, false);
        step->Insertion().Set(newParent, static_cast<int>(index), cut);
        // For a drop On, the moved boxes already stand before the target, so cutting the target at
        // its new index completes the replacement.
        if (position == kGridMarkOn) {
            const int targetIndex = target->IndexInParent();
            std::vector<LGridBox*> replaced;
            CutRange(newParent->Children(), static_cast<std::size_t>(targetIndex),
                     static_cast<std::size_t>(targetIndex), replaced);
            step->Replaced().Set(newParent, targetIndex, std::move(replaced));
        }
        AddUndoStep(step);
        // The manager hears of arrivals only when the boxes changed parent.
        if (oldParent != newParent && m_manager != nullptr)
            m_manager->OnBoxesArrived(newParent, cut, true);
    }
    EndUndoGroup();
    m_dropTarget = nullptr;
    Relayout();
    Redraw();
}

// An edit on another box or part is committed first. A toggle flips the collapsed state, a value
// click opens an edit at once, and a name or type click opens one only on a box that is already
// selected, so the first click selects and the second edits. Anything else selects: shift extends,
// control toggles, and otherwise one box is selected.
void LGridViewCore::Click(int x, int y, bool shift, bool control) {
    int part = kGridPartNone;
    LGridBox* box = HitAt(x, y, part);
    if (box == nullptr)
        return;
    TakeFocus();
    if (m_editing && (box != m_editedBox || part != m_editPart))
        EndEdit(false);
    bool other = false;
    switch (part) {
    case kGridPartToggle:
        box->SetCollapsed(!box->IsCollapsed());
        break;
    case kGridPartValue:
        if (!BeginEdit(box, part))
            SelectSingle(box);
        break;
    case kGridPartName:
    case kGridPartType:
        if (IsSelected(box)) {
            if (!BeginEdit(box, part))
                SelectSingle(box);
        } else {
            other = true;
        }
        break;
    default:
        other = true;
    }
    if (other) {
        if (shift)
            ExtendSelection(box);
        else if (control)
            ToggleSelect(box);
        else
            SelectSingle(box);
    }
    Relayout();
    Redraw();
}

// A right-click on a selected box, or inside a selected subtree, leaves the selection as it is so
// a context menu acts on it. Elsewhere the clicked box becomes the selection.
void LGridViewCore::OnRightButton(int x, int y) {
    int part = kGridPartNone;
    LGridBox* box = HitAt(x, y, part);
    if (box == nullptr || IsBoxOrAncestorSelected(box))
        return;
    if (m_editing && (box != m_editedBox || part != m_editPart))
        EndEdit(false);
    SelectSingle(box);
    Redraw();
}

void LGridViewCore::OnContextMenu(int screenX, int screenY, int clientX, int clientY) {
    if (m_manager == nullptr || m_root == nullptr)
        return;
    int part = kGridPartNone;
    LGridBox* box = HitAt(clientX, clientY, part);
    m_manager->ShowContextMenu(screenX, screenY, box, part);
}

// Keys.

bool LGridViewCore::OnKeyDown(LGridKey key, bool control) {
    switch (key) {
    case LGridKey::Tab:
        OnTab();
        return true;
    case LGridKey::Enter:
        OnEnter();
        return true;
    case LGridKey::Escape:
        EndEdit(true);
        return true;
    case LGridKey::PageUp:
    case LGridKey::PageDown:
        PageUpDown(key == LGridKey::PageDown);
        return true;
    case LGridKey::Home:
    case LGridKey::End: {
        // Without control, Home and End are left to others. With control, both select the first
        // top-level box, and End scrolls so that its bottom is visible.
        if (!control)
            return false;
        if (m_root == nullptr || m_root->Children().empty())
            return true;
        LGridBox* first = m_root->Children().front();
        if (SelectSingle(first))
            Redraw();
        EnsureVisible(first, key == LGridKey::End, true);
        Redraw();
        return true;
    }
    case LGridKey::Up:
    case LGridKey::Down:
        // While editing, arrow keys move nothing here but still count as handled.
        if (!m_editing)
            MoveSelectionMarker(key == LGridKey::Down);
        return true;
    case LGridKey::Delete:
        DeleteSelection(true);
        return true;
    case LGridKey::KeypadAdd:
        if (!m_editing)
            ExpandSelection();
        return true;
    case LGridKey::KeypadSubtract:
        if (!m_editing)
            CollapseSelection();
        return true;
    default:
        return false;
    }
}

// Boxes without a parent, such as the root, are ignored. A run of several boxes moves by selecting
// the box after its last or before its first. A single box steps its marker Before, On, After and
// then on to the next box going down, and After, On, Before and then on to the previous box going
// up.
void LGridViewCore::MoveSelectionMarker(bool down) {
    std::vector<LGridBox*> run;
    GetSelection(run);
    if (run.empty() || run.back()->GetParent() == nullptr)
        return;
    if (run.size() > 1) {
        if (down)
            SelectNext(run.back(), true);
        else
            SelectPrevious(run.front());
        return;
    }
    LGridBox* box = run.front();
    const int position = m_selectionPosition;
    if (down) {
        if (position == kGridMarkBefore) {
            m_selectionPosition = kGridMarkOn;
            Redraw();
        } else if (position == kGridMarkOn) {
            m_selectionPosition = kGridMarkAfter;
            EnsureVisible(box, true, true);
            Redraw();
        } else {
            SelectNext(box, true);
        }
    } else {
        if (position == kGridMarkOn || position == kGridMarkAfter) {
            m_selectionPosition = position == kGridMarkOn ? kGridMarkBefore : kGridMarkOn;
            EnsureVisible(box, false, true);
            Redraw();
        } else {
            SelectPrevious(box);
        }
    }
}

// An open edit is committed first. Each page scrolls by one client height, and upward scrolling
// stops at 0.
void LGridViewCore::PageUpDown(bool down) {
    if (m_editing)
        EndEdit(true);
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    const int position = m_scroller.GetPosY();
    m_scroller.SetScrollPos(m_scroller.GetPosX(), down ? position + height : std::max(0, position - height));
}

// In-place editing.

LGridRect LGridViewCore::GetValueEditRect(const LGridBox* box) const {
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    const int top = box->GetY() - m_scroller.GetPosY();
    return {GetColumnWidth() + 2, top, width, top + box->GetOwnHeight()};
}

// The name edit starts at the box's X, past the toggle for containers, and ends at the name
// column. It is one row tall and shifted by both scroll offsets.
LGridRect LGridViewCore::GetNameEditRect(const LGridBox* box) const {
    const int x = box->GetX() + (box->IsContainer() ? m_rowHeight : 0);
    const int top = box->GetY() - m_scroller.GetPosY();
    return {x - m_scroller.GetPosX(), top, GetColumnWidth(), top + m_rowHeight};
}

// The manager can refuse through CanEdit or through OnBeginEdit, before anything changes. When the
// manager has a colour for the box's value type, the value edit uses it.
bool LGridViewCore::BeginEdit(LGridBox* box, int part) {
    if (box == nullptr)
        return false;
    std::uint32_t colour = 0;
    if (m_manager != nullptr) {
        if (!m_manager->CanEdit(box, part))
            return false;
        bool allow = true;
        m_manager->OnBeginEdit(box, part, allow);
        if (!allow)
            return false;
        std::uint32_t typeColour = 0;
        if (box->GetData() != nullptr &&
            m_manager->GetValueTypeColor(box->GetData()->GetValueType(), typeColour))
            colour = typeColour;
    }
    // What the part allows is settled before the selection changes.
    const int comboWidth = GridTypeLabelWidth() + 2 * m_rowHeight;
    switch (part) {
    case kGridPartValue:
        break;
    case kGridPartType:
        // A type list needs a non-container and a name column wider than the combo. Array items
        // have no names to edit. Any other part is refused.
        if (box->IsContainer() || comboWidth >= GetColumnWidth())
            return false;
        break;
    case kGridPartName:
        if (box->GetParent() != nullptr && box->GetParent()->GetKind() == kGridBoxArray)
            return false;
        break;
    default:
        return false;
    }
    // The same edit already open counts as success. When switching, m_editGoesOn is set only if
    // the same box stays edited, so EndEdit does not resolve that box's pending name; the caller's
    // value is restored afterwards.
    if (m_editing) {
        if (box == m_editedBox && part == m_editPart)
            return true;
        const bool goesOn = m_editGoesOn;
        m_editGoesOn = box == m_editedBox;
        EndEdit(false);
        m_editGoesOn = goesOn;
    }
    // An edited box is shown without a selection marker. EndEdit and CancelEdit select it again.
    if (ClearSelection()) {
        Relayout();
        Redraw();
    }
    m_editing = true;
    m_editedBox = box;
    m_editPart = part;
    const int scrollY = m_scroller.GetPosY();
    if (part == kGridPartValue) {
        ShowEdit(GetValueEditRect(box), WithLfLineEnds(box->GetValue()), colour);
    } else if (part == kGridPartName) {
        ShowEdit(GetNameEditRect(box), box->GetName(), 0);
    } else {
        const LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
        // The type list preselects the first label that starts with the box's current label,
        // ignoring case, and 0 when nothing matches or the label is empty.
        int index = 0;
        if (data != nullptr) {
            const std::u16string_view label = data->GetValueTypeLabel();
            for (int i = 0; !label.empty() && i < data->GetValueTypeCount(); ++i) {
                if (StartsWithIgnoringCase(data->GetValueTypeLabelAt(i), label)) {
                    index = i;
                    break;
                }
            }
        }
        const int top = box->GetY() - scrollY;
        ShowTypeList({GetColumnWidth() - comboWidth, top, GetColumnWidth(), top + m_rowHeight}, index);
    }
    if (m_manager != nullptr)
        m_manager->OnSelectionChanged();
    return true;
}

// Commits the open edit. Text is committed only when modified, and a name the manager accepts is
// added to the suggestions.
void LGridViewCore::EndEdit(bool redraw) {
    if (!m_editing)
        return;
    HideSuggestions();
    LGridBox* box = m_editedBox;
    const int part = m_editPart;
    if (IsEditShown()) {
        if (box != nullptr && IsEditModified() && CommitPartText(box, ReadEditText(), part) &&
            part == kGridPartName && GetSuggestions() != nullptr)
            GetSuggestions()->AddEntry(box->GetName(), true, -1);
        // The flags are cleared before HideEdit, so a call to EndEdit or OnEditTextChanged made
        // while hiding returns at once.
        m_editing = false;
        m_editPart = kGridPartNone;
        HideEdit();
        if (box != nullptr && part == kGridPartValue)
            box->OnAccessorChanged(); // measured with the edit's text until now
        SelectSingle(box);
        Relayout();
    } else if (IsTypeListShown()) {
        const int index = GetTypeListSelection();
        if (box != nullptr && index >= 0)
            CommitValueTypeFromIndex(box, index);
        m_editing = false;
        m_editPart = kGridPartNone;
        HideTypeList();
    } else {
        m_editing = false;
        m_editPart = kGridPartNone;
    }
    if (redraw)
        Redraw();
    TakeFocus();
    if (m_manager != nullptr)
        m_manager->OnEndEdit(box, part);
    // The manager sees the box while it is still the edited box. The pending name is then resolved
    // unless an Enter or Tab chain goes on with the box.
    m_editedBox = nullptr;
    if (!m_editGoesOn)
        EndAwaitingName(box);
}

// Nothing is written back. The pending name is always resolved, so a new box left nameless by
// Escape has its insertion undone.
void LGridViewCore::CancelEdit() {
    if (!m_editing)
        return;
    LGridBox* box = m_editedBox;
    const int part = m_editPart;
    if (box != nullptr && part == kGridPartValue)
        box->OnAccessorChanged(); // measured with the edit's text until now
    DropEdit();
    SelectSingle(box);
    Relayout();
    Redraw();
    TakeFocus();
    // The edit has ended too, without a change.
    if (m_manager != nullptr)
        m_manager->OnEndEdit(box, part);
    m_editedBox = nullptr;
    EndAwaitingName(box);
}

void LGridViewCore::AwaitName(LGridBox* box, std::size_t undoCountBefore) {
    // A box only awaits a name when its name edit actually opened. undoCountBefore is the undo
    // count before its insertion step.
    if (box == nullptr || !m_editing || m_editedBox != box || m_editPart != kGridPartName)
        return;
    m_awaitingName = box;
    m_awaitingUndoCount = undoCountBefore;
}

// Returns true only when the box's insertion was undone. A box that was not awaited, or that has a
// name, no parent or no data, is left in place.
bool LGridViewCore::EndAwaitingName(LGridBox* box) {
    if (box == nullptr || box != m_awaitingName)
        return false;
    m_awaitingName = nullptr;
    const LGridBox* parent = box->GetParent();
    if (parent == nullptr || box->GetData() == nullptr || !box->GetName().empty())
        return false;
    // Array items and a JSON document's top value have no name; an XML text or comment none.
    const bool jsonTop = parent->GetKind() == kGridBoxDocument && parent->GetData() != nullptr &&
                         parent->GetData()->GetNodeKind() == kJSONNodeDocument;
    if (parent->GetKind() == kGridBoxArray || jsonTop ||
        (m_manager != nullptr && !m_manager->CanEdit(box, kGridPartName)))
        return false;
    // Nothing is undone while a group is still open, or when no step was added since the
    // insertion.
    if (m_undo.IsGroupOpen() || m_undo.GetCount() <= m_awaitingUndoCount)
        return false;
    // The box to select afterwards is the previous sibling, or else the parent unless the parent
    // is the document.
    LGridBox* before = nullptr;
    const int index = box->IndexInParent();
    if (index > 0)
        before = parent->Children()[static_cast<std::size_t>(index - 1)];
    else if (parent->GetKind() != kGridBoxDocument)
        before = const_cast<LGridBox*>(parent);
    // Its steps (the insertion, a name refused or left empty, a type chosen) are the last ones.
    while (m_undo.GetCount() > m_awaitingUndoCount)
        Undo();
    DropRedo(m_undo.GetCount());
    if (before != nullptr)
        SelectSingle(before);
    Relayout();
    Redraw();
    return true;
}

// Answers only for an open text edit on this very box.
bool LGridViewCore::GetEditCaretY(const LGridBox* box, int& y) const {
    if (!m_editing || box == nullptr || box != m_editedBox || !IsEditShown())
        return false;
    y = GetEditCaretTop();
    return true;
}

std::u16string LGridViewCore::GetEditText() const {
    if (!m_editing || m_editedBox == nullptr || !IsEditShown())
        return std::u16string();
    return ReadEditText();
}

// Moves the text edit after layout or scrolling. An open type list is not moved.
void LGridViewCore::MoveEditToBox() {
    if (!m_editing || m_editedBox == nullptr)
        return;
    if (m_editPart == kGridPartValue)
        MoveEdit(GetValueEditRect(m_editedBox));
    else if (m_editPart == kGridPartName)
        MoveEdit(GetNameEditRect(m_editedBox));
}

// Returns null without a factory, or when the accessor is missing, is not of kind 0, or is not
// taken by the box. In those cases the unique pointers delete both. Once attached, the accessor is
// released to the box, which then owns it.
LGridBox* LGridViewCore::MakeNewBox(int kind, LGridBox* parent) {
    if (m_factory == nullptr)
        return nullptr;
    std::unique_ptr<LGridBox> box = CreateBox();
    box->SetKind(kind);
    box->SetParent(parent);
    LOwnedAccessor accessor = m_factory->CreateAccessor(kind);
    if (accessor == nullptr || accessor->GetAccessorKind() != 0)
        return nullptr;
    box->AttachAccessor(accessor.get());
    if (box->GetAccessor() != accessor.get())
        return nullptr;
    accessor.release();
    box->SetOwnsAccessor(true);
    // A value box gets the first value type the parent would accept. It tries indices from 0
    // upward and keeps the last index when none fits. The caller owns the returned box until it is
    // inserted.
    if (kind == kGridBoxValue) {
        // The first type of the list the parent takes (a comment or PI beside an XML root).
        LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
        int index = 0;
        while (index + 1 < data->GetValueTypeCount() &&
               !AcceptsXMLChildren(parent, {}, {}, box.get(), data->ValueTypeFromIndex(index)))
            ++index;
        data->SetValueTypeFromIndex(index);
    }
    return box.release();
}

void LGridViewCore::InsertBox(LGridBox* parent, std::size_t index, LGridBox* box, bool beginEdit) {
    // The count is taken before the step so that AwaitName can undo back to it. The step is filled
    // after the insertion, with the index used.
    const std::size_t undoCount = m_undo.GetCount();
    auto* step = new LGridViewUndoStepInsertDelete(this, true);
    InsertBoxesAt(parent, index, {box}, true, false);
    EnsureVisible(box, false, true);
    step->Set(parent, static_cast<int>(index), {box});
    AddUndoStep(step);
    // Array items start with their value, since they have no name; other boxes start with their
    // name.
    if (beginEdit && BeginEdit(box, parent->GetKind() == kGridBoxArray ? kGridPartValue : kGridPartName))
        AwaitName(box, undoCount);
}

// With a selection, a container first box receives the new box inside it, expanded, at its start
// or end. Otherwise the new box goes into its parent, before the first box, or at the end with
// append. A root box cannot get siblings.
bool LGridViewCore::InsertNewBox(int kind, bool append, LGridBox*& newBox) {
    newBox = nullptr;
    LGridBox* first = nullptr;
    LGridBox* last = nullptr;
    GetSelectionRange(first, last);
    LGridBox* parent = nullptr;
    std::size_t index = 0;
    bool beginEdit = true;
    if (first != nullptr) {
        if (first->GetParent() == nullptr)
            return false;
        if (first->IsContainer()) {
            parent = first;
            if (parent->IsCollapsed())
                parent->SetCollapsed(false);
            index = append ? parent->Children().size() : 0;
        } else {
            parent = first->GetParent();
            index = append ? parent->Children().size() : static_cast<std::size_t>(first->IndexInParent());
        }
    } else {
        // Without a selection, only an empty root takes the box, and an edit opens only for a
        // value box.
        if (m_root == nullptr || !m_root->Children().empty())
            return false;
        parent = m_root;
        beginEdit = kind == kGridBoxValue;
    }
    if (!AcceptsChildCount(parent, parent->Children().size() + 1))
        return false;
    LGridBox* box = MakeNewBox(kind, parent);
    if (box == nullptr)
        return false;
    // A box the XML rules refuse is deleted again, and nothing is recorded.
    if (!AcceptsXMLChildren(parent, {box}, {})) {
        DeleteGridBox(box);
        return false;
    }
    InsertBox(parent, index, box, beginEdit);
    newBox = box;
    return true;
}

// Returns null for a null parent, an index beyond the children, a full parent or a refused box. A
// refused box is deleted again.
LGridBox* LGridViewCore::InsertNewBoxAt(LGridBox* parent, std::size_t index, int kind, bool beginEdit) {
    if (parent == nullptr || index > parent->Children().size() ||
        !AcceptsChildCount(parent, parent->Children().size() + 1))
        return nullptr;
    LGridBox* box = MakeNewBox(kind, parent);
    if (box == nullptr)
        return nullptr;
    if (!AcceptsXMLChildren(parent, {box}, {})) {
        DeleteGridBox(box);
        return nullptr;
    }
    InsertBox(parent, index, box, beginEdit);
    Relayout();
    Redraw();
    return box;
}

void LGridViewCore::PasteBox(std::unique_ptr<LGridBox> temporary) {
    std::vector<LGridBox*> run;
    GetSelection(run);
    // The temporary's children are taken over, and the emptied temporary is deleted.
    if (temporary == nullptr || run.empty() || run.front()->GetParent() == nullptr)
        return;
    LGridBox* parent = run.front()->GetParent();
    std::vector<LGridBox*> boxes;
    if (temporary->Children().empty())
        return;
    CutRange(temporary->Children(), 0, temporary->Children().size() - 1, boxes);
    temporary.reset();
    // The boxes go beside the selection, never in its place. Only where nothing may stand beside
    // it (a document's one value, the XML root) they take its place, the two steps undone
    // together, so that no state with both (two values, two roots) is ever shown.
    const bool beside = AcceptsChildCount(parent, parent->Children().size() + boxes.size()) &&
                        AcceptsXMLChildren(parent, boxes, {});
    const bool replace = !beside;
    // For example, a JSON document with its one value selected: pasting one box beside it would
    // make 2 and is refused, so it replaces instead, giving 1 + 1 - 1 = 1.
    const std::size_t count = parent->Children().size() + boxes.size() - (replace ? run.size() : 0);
    if (!AcceptsChildCount(parent, count) ||
        !AcceptsXMLChildren(parent, boxes, replace ? run : std::vector<LGridBox*>{})) {
        // A paste that fits neither way deletes the pasted boxes.
        for (LGridBox* box : boxes)
            DeleteGridBox(box);
        return;
    }
    // Only a replacement opens a group, and the group is closed only if it was opened here.
    const bool group = replace && BeginUndoGroup();
    auto* step = new LGridViewUndoStepInsertDelete(this, true);
    const int first = run.front()->IndexInParent();
    if (replace) {
        // The boxes go in right before the run without being selected, so that DeleteSelection
        // then removes only the old run, as a second step of the group.
        auto& children = parent->Children();
        for (LGridBox* box : boxes)
            box->SetParent(parent);
        children.insert(children.begin() + first, boxes.begin(), boxes.end());
        step->Set(parent, first, boxes);
        AddUndoStep(step);
        DeleteSelection(false);
    } else {
        // A paste beside the run goes before its first box when the marker stands Before, and
        // after its last box otherwise.
        const int index = m_selectionPosition == kGridMarkBefore ? first : run.back()->IndexInParent() + 1;
        InsertBoxesAt(parent, static_cast<std::size_t>(index), boxes, true, false);
        step->Set(parent, index, boxes);
        AddUndoStep(step);
    }
    if (group)
        EndUndoGroup();
    // The pasted boxes become the new selection.
    ClearSelection();
    for (LGridBox* box : boxes)
        ToggleSelect(box);
    if (m_manager != nullptr)
        m_manager->OnBoxesArrived(parent, boxes, false);
    Relayout();
    Redraw();
}

// A depth-first walk with an explicit stack. Children are pushed in reverse, so they are visited
// in child order, and each changed value gets its own step.
void LGridViewCore::TrimValues(LGridBox* box) {
    std::vector<LGridBox*> pending;
    if (box != nullptr)
        pending.push_back(box);
    while (!pending.empty()) {
        LGridBox* b = pending.back();
        pending.pop_back();
        // Only a value that changes gets a step: trimming what has nothing to trim changes
        // nothing, the document stays unmodified.
        if (b->GetData() != nullptr) {
            const std::u16string value = b->GetValue();
            const std::u16string trimmed = Trimmed(value);
            if (trimmed != value) {
                auto* step = new LGridViewUndoStepContent(this);
                step->SetBox(b);
                step->SetSavedText(value, kGridPartValue);
                b->GetData()->SetValue(trimmed.c_str());
                AddUndoStep(step);
            }
        }
        pending.insert(pending.end(), b->Children().rbegin(), b->Children().rend());
    }
}

// The same test as TrimValues, stopping at the first value with blanks to trim. The order of the
// walk does not matter here.
bool LGridViewCore::HasValuesToTrim(const LGridBox* box) {
    std::vector<const LGridBox*> pending;
    if (box != nullptr)
        pending.push_back(box);
    while (!pending.empty()) {
        const LGridBox* b = pending.back();
        pending.pop_back();
        if (b->GetData() != nullptr) {
            const std::u16string value = b->GetValue();
            if (Trimmed(value) != value)
                return true;
        }
        pending.insert(pending.end(), b->Children().begin(), b->Children().end());
    }
    return false;
}

void LGridViewCore::ReplaceEditSelection(const std::u16string& text) {
    // Only an open text edit takes the text; with the type list or no edit, nothing happens.
    if (m_editing && IsEditShown())
        ReplaceEditSelectionText(text);
}

// Without an open edit, Enter opens the name edit of the first selected box.
void LGridViewCore::OnEnter() {
    if (!m_editing || m_editedBox == nullptr) {
        LGridBox* first = nullptr;
        LGridBox* last = nullptr;
        GetSelectionRange(first, last);
        if (first != nullptr)
            BeginEdit(first, kGridPartName);
        return;
    }
    LGridBox* box = m_editedBox;
    const int part = m_editPart;
    // m_editGoesOn keeps EndEdit from resolving the pending name, so the chain decides below.
    m_editGoesOn = true;
    EndEdit(false);
    m_editGoesOn = false;
    // The chain goes on over the same box from its name and its type; from its value it ends.
    if ((part == kGridPartValue || box->IsContainer()) && EndAwaitingName(box))
        return;
    LGridBox* parent = box->GetParent();
    // A box without parent or data, or a view without a factory, ends the chain there.
    if (parent == nullptr || m_factory == nullptr || box->GetData() == nullptr) {
        EndAwaitingName(box);
        Redraw();
        return;
    }
    if (part == kGridPartValue) {
        // Enter on a value adds a sibling right after the box. The sibling is cloned without
        // children, gets its own new accessor and keeps the value type, and a full parent stops
        // it.
        if (!AcceptsChildCount(parent, parent->Children().size() + 1)) {
            Redraw();
            return;
        }
        LOwnedAccessor accessor = m_factory->CreateAccessor(kGridBoxValue);
        std::unique_ptr<LGridBox> copy(box->CloneWithoutChildren());
        if (accessor != nullptr)
            copy->AttachAccessor(accessor.get());
        if (accessor == nullptr || copy->GetAccessor() != accessor.get()) {
            Redraw();
            return;
        }
        accessor.release();
        copy->SetOwnsAccessor(true);
        copy->GetData()->SetValueType(box->GetData()->GetValueType());
        copy->OnAccessorChanged(); // its own row is measured for its own (empty) value
        // The same rule as every insertion: a second root element never comes beside the first.
        if (!AcceptsXMLChildren(parent, {copy.get()}, {})) {
            Redraw();
            return;
        }
        LGridBox* added = copy.release();
        const int index = box->IndexInParent() + 1;
        // The count is taken before the insertion step, so that a nameless sibling can be undone
        // by EndAwaitingName.
        const std::size_t undoCount = m_undo.GetCount();
        auto* step = new LGridViewUndoStepInsertDelete(this, true);
        InsertBoxesAt(parent, static_cast<std::size_t>(index), {added}, true, true);
        step->Set(parent, index, {added});
        AddUndoStep(step);
        Relayout();
        Redraw();
        if (BeginEdit(added, parent->GetKind() == kGridBoxArray ? kGridPartValue : kGridPartName))
            AwaitName(added, undoCount);
    } else if (part == kGridPartName) {
        // After a name, a container is selected and a leaf goes on to its type. After a type the
        // chain goes on to the value. When the next edit is refused, the pending name is resolved.
        if (box->IsContainer()) {
            SelectSingle(box);
            Redraw();
        } else if (!BeginEdit(box, kGridPartType)) {
            EndAwaitingName(box);
        }
    } else if (part == kGridPartType) {
        if (!BeginEdit(box, kGridPartValue))
            EndAwaitingName(box);
    }
}

void LGridViewCore::OnTab() {
    // Without an open edit, Tab opens the value edit of the last selected box, or moves on to the
    // next box when that is refused.
    if (!m_editing || m_editedBox == nullptr) {
        LGridBox* first = nullptr;
        LGridBox* last = nullptr;
        GetSelectionRange(first, last);
        if (last != nullptr && !BeginEdit(last, kGridPartValue))
            SelectNext(last, true);
        return;
    }
    LGridBox* box = m_editedBox;
    const int part = m_editPart;
    m_editGoesOn = true;
    EndEdit(false);
    m_editGoesOn = false;
    // Tab from a value resolves the pending name and then selects the next box without scrolling.
    // From a name or type it goes on to the value edit.
    if (part == kGridPartValue && EndAwaitingName(box))
        return;
    if (box->GetParent() == nullptr || m_factory == nullptr || box->GetData() == nullptr) {
        EndAwaitingName(box);
        Redraw();
        return;
    }
    if (part == kGridPartValue)
        SelectNext(box, false);
    else if (!BeginEdit(box, kGridPartValue))
        EndAwaitingName(box);
}

void LGridViewCore::OnSuggestionChosen(LSuggestionItem item) {
    // The popup is hidden before the chosen text goes into the edit.
    HideSuggestions();
    PutChosenText(item.text);
}

// Returns true when the suggestions consumed the key. A popup left open with no edit is hidden.
bool LGridViewCore::FilterKey(LGridKey key, int repeat) {
    if (AreSuggestionsShown() && !m_editing)
        HideSuggestions();
    if (!m_editing)
        return false;
    LSuggestionsModel* suggestions = GetSuggestions();
    if (AreSuggestionsShown() && suggestions != nullptr) {
        switch (key) {
        case LGridKey::Tab:
        case LGridKey::Enter:
            // Tab and Enter commit the highlighted suggestion but are not consumed, so they still
            // end or advance the edit.
            suggestions->CommitSelection();
            return false; // Enter goes on to end the edit
        case LGridKey::Escape:
            HideSuggestions();
            return true;
        case LGridKey::Down:
        case LGridKey::Up:
            // A repeated key moves by its repeat count, and at least once.
            for (int i = 0; i < std::max(1, repeat); ++i) {
                if (key == LGridKey::Down)
                    suggestions->SelectNext();
                else
                    suggestions->SelectPrevious();
            }
            RedrawSuggestions();
            return true;
        default:
            return false;
        }
    }
    // Any other key in an open edit, except Enter, opens the suggestions.
    if (key != LGridKey::Enter)
        OpenSuggestions();
    return false;
}

// The manager can veto the suggestions. The list is shown only for a name edit that has matching
// rows.
void LGridViewCore::OpenSuggestions() {
    LSuggestionsModel* suggestions = GetSuggestions();
    if (suggestions == nullptr || (m_manager != nullptr && !m_manager->PrepareSuggestions()))
        return;
    suggestions->Filter();
    if (suggestions->HasRows() && m_editing && m_editPart == kGridPartName && m_editedBox != nullptr &&
        IsEditShown()) {
        suggestions->SetCallback(this);
        suggestions->ClearSelection();
        ShowSuggestionsUnder(GetNameEditRect(m_editedBox));
    }
}

// Returns true when the key was handled here, and false to let the edit control have it.
// Control+Enter goes to the control, and Escape discards the edit, unlike Escape in the view.
bool LGridViewCore::OnEditKeyDown(LGridKey key, bool control) {
    switch (key) {
    case LGridKey::Tab:
        OnTab();
        return true;
    case LGridKey::Enter:
        if (control)
            return false; // a line break in the text
        OnEnter();
        return true;
    case LGridKey::Escape:
        CancelEdit();
        return true;
    case LGridKey::PageUp:
    case LGridKey::PageDown:
        // Page keys move the caret through EditPage and are still passed on to the control.
        EditPage(key == LGridKey::PageDown);
        return false;
    case LGridKey::Up:
    case LGridKey::Down:
    case LGridKey::Left:
    case LGridKey::Right:
        // Arrow keys keep the edited box in view.
        if (m_editing && m_editedBox != nullptr)
            EnsureVisible(m_editedBox, false, false);
        return false;
    default:
        return false;
    }
}

// Only Tab and Enter are handled; other keys stay with the list.
bool LGridViewCore::OnTypeListKeyDown(LGridKey key) {
    if (key == LGridKey::Tab) {
        OnTab();
        return true;
    }
    if (key == LGridKey::Enter) {
        OnEnter();
        return true;
    }
    return false;
}

void LGridViewCore::EditPage(bool down) {
    if (!m_editing || m_editedBox == nullptr || !IsEditShown())
        return;
    int width = 0;
    int height = 0;
    GetViewClientSize(width, height);
    const int editHeight = GetEditHeight();
    const int lines = std::max(1, GetEditLineCount());
    if (editHeight <= height)
        return;
    const int lineHeight = std::max(1, editHeight / lines);
    const int perPage = height / lineHeight;
    const int line = GetEditCaretLine();
    SetEditCaretLine(down ? std::min(lines - 1, line + perPage) : std::max(0, line - perPage));
    EnsureVisible(m_editedBox, false, false);
}

// The row is measured again with the new text, and the edit is moved and kept in view. The
// suggestions are then filtered by the typed text, but shown again only if they were open and a
// name is being edited.
void LGridViewCore::OnEditTextChanged() {
    if (!m_editing || m_editedBox == nullptr)
        return;
    Relayout();
    MoveEditToBox();
    EnsureVisible(m_editedBox, false, false);
    Redraw();
    LSuggestionsModel* suggestions = GetSuggestions();
    if (suggestions == nullptr)
        return;
    const bool shown = AreSuggestionsShown();
    HideSuggestions();
    suggestions->SetFilterText(ReadEditText());
    // The rows follow the typed text: matches first.
    suggestions->Filter();
    if (shown && suggestions->HasRows() && m_editPart == kGridPartName)
        ShowSuggestionsUnder(GetNameEditRect(m_editedBox));
}
