/*
 * Implements the grid's box tree: boxes come from their class's block pool, read their name and
 * value through an attached accessor, and are searched, measured, drawn, hit-tested and written
 * out as JSON. Every walk of the tree keeps a work list or stack of its own instead of recursing.
 * Draw both paints and, in a layout-only pass, records each box's position, own height, total
 * height and visible row count. HitTest reads those figures back, so it needs a layout pass after
 * the tree or its heights change.
 */
#include "grid/core/LGridBox.h"

#include <algorithm>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/LGridBlockPool.h"
#include "grid/core/LGridColors.h"
#include "grid/core/LGridViewManager.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;

void AppendTabs(std::u16string& out, int count) {
    // A negative count appends nothing.
    out.append(static_cast<std::size_t>(std::max(0, count)), u'\t');
}

// The separators of a whole-word search.
bool IsWordSeparator(char16_t c) {
    return std::u16string_view(u" \n\t()[]/\\-+*'{}<>.,;:#!\u00A7$%&=?").find(c) != std::u16string_view::npos;
}

// Lowers ASCII letters only. FindText lowers the text it searches but never the needle, so a
// case-blind search needs a needle already in lower case.
void LowerCase(std::u16string& text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
}

// The first occurrence at or after start; with whole word only when it stands between separators
// (a rejected occurrence ends the search in this text).
int FindInText(const std::u16string& haystack, std::u16string_view needle, int start, bool wholeWord) {
    // A negative start searches from the beginning; a start past the end gives -1.
    if (start < 0)
        start = 0;
    if (static_cast<std::size_t>(start) > haystack.size())
        return -1;
    const std::size_t at = haystack.find(needle, static_cast<std::size_t>(start));
    if (at == std::u16string::npos)
        return -1;
    // For "an" in "banana an", the first hit at 1 follows 'b', so the result is -1 even though the
    // second "an" stands alone.
    if (wholeWord) {
        const std::size_t end = at + needle.size();
        if ((at > 0 && !IsWordSeparator(haystack[at - 1])) ||
            (end < haystack.size() && !IsWordSeparator(haystack[end])))
            return -1;
    }
    return static_cast<int>(at);
}

} // namespace

int& GridTypeLabelWidth() {
    static int width = 0;
    return width;
}

int GridToggleSize(int rowHeight) {
    // The side is always odd, so the toggle's bars have a middle pixel: a row of 20 gives 11, and
    // a row of 21 gives 13.
    const int side = rowHeight - 9;
    return side % 2 == 0 ? rowHeight - 8 : side;
}

void AppendJSONStringBody(std::u16string& out, std::u16string_view text) {
    static const char16_t kHex[] = u"0123456789abcdef";
    auto unicodeEscape = [&](char16_t c) {
        out.append(u"\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out.push_back(kHex[(c >> shift) & 0xF]);
    };
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            out.append(u"\\\\");
        } else if (c == u'"') {
            out.append(u"\\\"");
        } else if (c < 0x20) {
            // The short escapes of JSON (backspace to carriage return, but the vertical tab).
            static const char16_t kShortForms[] = {u'b', u't', u'n', 0, u'f', u'r'};
            const char16_t letter = c >= 8 && c <= 13 ? kShortForms[c - 8] : 0;
            if (letter != 0) {
                out.push_back(u'\\');
                out.push_back(letter);
            } else {
                unicodeEscape(c);
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair goes as it is; half of one has no UTF-8 form and is kept as its escape.
            if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                out.append(text.substr(i, 2));
                ++i;
            } else {
                unicodeEscape(c);
            }
        } else {
            out.push_back(c);
        }
    }
}

// Whether text may be written bare for a value of this type. Type 1 accepts anything, 4 only true
// or false, 5 only null, and 2 and 3 only a JSON number by the grammar below; every other type
// accepts nothing.
bool IsJSONLiteralOfType(std::u16string_view text, int valueType) {
    switch (valueType) {
    case 1:
        return true;
    case 4:
        return text == u"true" || text == u"false";
    case 5:
        return text == u"null";
    case 2:
    case 3:
        break;
    default:
        return false;
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digits = [&]() {
        const std::size_t from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && text[i] == u'-')
        ++i;
    // A leading 0 must stand alone: in "01" the 1 is left unread and the final check fails.
    // Otherwise the digits() call, reached only when a 1 to 9 comes next, reads the whole integer
    // part.
    if (i < n && text[i] == u'0')
        ++i;
    else if (i >= n || text[i] < u'1' || text[i] > u'9' || digits() == 0)
        return false;
    if (i < n && text[i] == u'.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // All of text must have been read. "1.", "-", "1e" and "" fail earlier, while "-0.5e+3"
    // reaches here with i at the end.
    return i == n;
}

void DeleteGridBox(LGridBox* box) {
    delete box;
}

void* LGridBox::operator new(std::size_t size) {
    // Only objects of exactly sizeof(LGridBox) use the pool; a subclass of another size goes to
    // the heap, and the sized delete sends each back the same way.
    return AllocateFromGridPool<LGridBox>(size);
}

void LGridBox::operator delete(void* box, std::size_t size) {
    FreeToGridPool<LGridBox>(box, size);
}

LGridBox::LGridBox(LGridViewBase* view) : m_view(view) {}

LGridBox::~LGridBox() {
    // Deep trees are taken apart with a work list, not by recursion, so that no depth of
    // nesting can run out of stack.
    std::vector<LGridBox*> pending;
    // Each box is emptied of its children before it is deleted, so its own destructor finds none
    // and the teardown never nests.
    pending.swap(m_children);
    while (!pending.empty()) {
        LGridBox* box = pending.back();
        pending.pop_back();
        pending.insert(pending.end(), box->m_children.begin(), box->m_children.end());
        box->m_children.clear();
        delete box;
    }
    // Events are detached from every accessor, but the accessor is released only when the box owns
    // it.
    if (m_accessor != nullptr) {
        m_accessor->DetachEvents(this);
        if (m_ownsAccessor)
            m_accessor->Release();
    }
}

void LGridBox::AttachAccessor(LGridBoxDataAccessorInterface* accessor) {
    // Only an accessor of kind 0 that also casts to LJSON_XMLGridBoxDataAccessorInterface is
    // taken. Otherwise nothing changes, and any accessor already attached stays.
    if (accessor == nullptr || accessor->GetAccessorKind() != 0)
        return;
    auto* data = dynamic_cast<LJSON_XMLGridBoxDataAccessorInterface*>(accessor);
    if (data == nullptr)
        return;
    m_accessor = accessor;
    m_data = data;
    accessor->AttachEvents(this);
}

std::u16string LGridBox::GetName() const {
    return m_data != nullptr ? m_data->GetName() : std::u16string();
}

std::u16string LGridBox::GetValue() const {
    std::u16string value;
    if (m_data != nullptr)
        m_data->GetValue(value);
    return value;
}

// Copies state and layout only: the copy has no accessor and no children, and it names the same
// parent without being among that parent's children.
LGridBox* LGridBox::CloneWithoutChildren() const {
    auto* copy = new LGridBox(m_view);
    copy->m_boxClass = m_boxClass;
    copy->m_kind = m_kind;
    copy->m_collapsed = m_collapsed;
    copy->m_x = m_x;
    copy->m_y = m_y;
    copy->m_ownHeight = m_ownHeight;
    copy->m_totalHeight = m_totalHeight;
    copy->m_nameWidth = m_nameWidth;
    copy->m_toggleSize = m_toggleSize;
    copy->m_margin = m_margin;
    copy->m_parent = m_parent;
    copy->m_level = m_level;
    return copy;
}

void LGridBox::AddChild(LGridBox* child, bool setParent) {
    if (child == nullptr)
        return;
    m_children.push_back(child);
    // With setParent false the child keeps whatever parent it had.
    if (setParent)
        child->m_parent = this;
}

int LGridBox::IndexInParent() const {
    if (m_parent == nullptr)
        return -1;
    const auto& siblings = m_parent->m_children;
    const auto found = std::find(siblings.begin(), siblings.end(), this);
    return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

std::u16string LGridBox::GetPathSegment() const {
    if (m_parent != nullptr && m_parent->m_kind == kGridBoxArray) {
        // Inside an array the segment is the index in decimal, or -1 if the box is missing from
        // its parent's children; anywhere else it is the name.
        const std::string index = std::to_string(IndexInParent());
        return std::u16string(index.begin(), index.end());
    }
    return GetName();
}

int LGridBox::GetSameNamePosition() const {
    if (m_parent == nullptr || m_data == nullptr)
        return 1;
    const std::u16string name = m_data->GetName();
    // Counts from 1 over the earlier siblings with the same name: for siblings a, b, a, a, the
    // last a gets 3.
    int position = 1;
    for (const LGridBox* sibling : m_parent->m_children) {
        if (sibling == this)
            break;
        if (sibling->m_data != nullptr && sibling->m_data->GetName() == name)
            ++position;
    }
    return position;
}

LGridBox* LGridBox::FindChildByName(const char16_t* name, int n) const {
    if (name == nullptr || m_children.empty())
        return nullptr;
    // n counts from 0 and is decremented only on a name match, so n = 1 returns the second child
    // of that name.
    for (LGridBox* child : m_children)
        if (child->m_data != nullptr && child->m_data->GetName() == name && n-- == 0)
            return child;
    return nullptr;
}

void LGridBox::SetExpanded(bool expand) {
    std::vector<LGridBox*> pending{this};
    while (!pending.empty()) {
        LGridBox* box = pending.back();
        pending.pop_back();
        box->m_collapsed = !expand;
        pending.insert(pending.end(), box->m_children.begin(), box->m_children.end());
    }
}

void LGridBox::GetDeepestLevel(int& level) const {
    std::vector<const LGridBox*> pending{this};
    while (!pending.empty()) {
        const LGridBox* box = pending.back();
        pending.pop_back();
        // level is only raised, never reset. A collapsed box counts, but its children are not
        // visited.
        level = std::max(level, box->m_level);
        if (!box->m_collapsed)
            pending.insert(pending.end(), box->m_children.begin(), box->m_children.end());
    }
}

bool LGridBox::FindText(const char16_t* text, int textLength, bool caseSensitive, bool wholeWord,
                        int& position, int& part) const {
    if (m_data == nullptr || text == nullptr || textLength <= 0)
        return false;
    const std::u16string_view needle(text, static_cast<std::size_t>(textLength));
    // part selects what is searched. None searches the name from position, then the value from 0;
    // name searches only the name; value searches only the value, from position. On success, part
    // and position tell where the hit is; on failure, position is -1 and part is unchanged.
    const int where = part;
    if (where == kGridPartNone || where == kGridPartName) {
        std::u16string name = m_data->GetName();
        if (!caseSensitive)
            LowerCase(name);
        const int found = FindInText(name, needle, position, wholeWord);
        if (found >= 0) {
            position = found;
            part = kGridPartName;
            return true;
        }
    }
    if (where == kGridPartNone || where == kGridPartValue) {
        std::u16string value = GetValue();
        if (!caseSensitive)
            LowerCase(value);
        const int found = FindInText(value, needle, where == kGridPartValue ? position : 0, wholeWord);
        if (found >= 0) {
            position = found;
            part = kGridPartValue;
            return true;
        }
    }
    position = -1;
    return false;
}

int LGridBox::MeasureValueHeight(LGridDrawContext& ctx, int width) {
    if (m_data == nullptr || ctx.metrics == nullptr)
        return ctx.rowHeight;
    const bool editing = ctx.edited == this && ctx.editPart == kGridPartValue;
    // While the value is being edited, the edit text is measured instead of the stored value.
    const std::u16string value = editing ? std::u16string() : GetValue();
    const std::u16string_view text = editing ? ctx.editText : std::u16string_view(value);
    if (text.empty() || ctx.rowHeight <= 0)
        return ctx.rowHeight;
    const int height = WrappedGridTextHeight(*ctx.metrics, LGridFont::Value, text, width);
    // Rounds to whole rows plus one more: with rows of 20, a text 45 high gets 60, and a text
    // exactly 40 high also gets 60.
    return height > ctx.rowHeight ? ctx.rowHeight * (height / ctx.rowHeight + 1) : ctx.rowHeight;
}

// One box of a Draw pass: where it stands, whether it was painted, and its children so far.
struct LGridBox::DrawState {
    LGridBox* box;
    int x;
    // screenY is y less the scroll; childX and childY are where the next child row starts.
    int screenY;
    bool painted = false;
    std::size_t next = 0; // next child to draw
    int childX = 0;
    int childY = 0;
    int childrenHeight = 0;
    // visibleCount starts at 1 for the box's own row; childrenHeight and visibleCount gather what
    // the children add.
    int visibleCount = 1;
};

void LGridBox::ForgetMeasuredHeights() {
    // Without recursion: documents nest deeper than the stack would allow.
    std::vector<LGridBox*> pending{this};
    while (!pending.empty()) {
        LGridBox* box = pending.back();
        pending.pop_back();
        // A zero own height makes the next DrawOwnRow measure the box again.
        box->m_ownHeight = 0;
        pending.insert(pending.end(), box->m_children.begin(), box->m_children.end());
    }
}

void LGridBox::DrawOwnRow(LGridDrawContext& ctx, DrawState& state) {
    const LGridColors& colors = GetGridColors();
    const int x = state.x;
    const int sy = state.screenY;
    const int rh = ctx.rowHeight;
    const bool editingValue = ctx.edited == this && ctx.editPart == kGridPartValue;
    // The height is measured once and kept, but it is remeasured on every pass while the value is
    // being edited, since the edit text changes it.
    if (m_ownHeight == 0 || editingValue)
        m_ownHeight = MeasureValueHeight(ctx, ctx.clientWidth - ctx.nameRight - 6);
    m_toggleSize = GridToggleSize(rh);
    // The row is painted only with a canvas, outside a layout pass, and when the rows the box
    // covered last time reach into the client area.
    state.painted =
        ctx.canvas != nullptr && !ctx.layoutOnly && sy < ctx.clientHeight && sy + m_totalHeight > 0;
    if (state.painted && m_kind != kGridBoxDocument) {
        LGridCanvas& canvas = *ctx.canvas;
        // Rows alternate by the running row counter, with odd rows light.
        const std::uint32_t valueBackground = ctx.rowCounter % 2 == 1 ? colors.valueLight : colors.valueDark;
        const int type = m_data != nullptr ? m_data->GetValueType() : -1;
        std::uint32_t valueColour = colors.valueText;
        if (ctx.manager == nullptr || m_data == nullptr || !ctx.manager->GetValueTypeColor(type, valueColour))
            valueColour = colors.valueText;
        const bool showName = ctx.manager == nullptr || m_data == nullptr || ctx.manager->ShowsNamePart(type);
        const std::uint32_t fill = m_kind == kGridBoxObject  ? colors.object
                                   : m_kind == kGridBoxArray ? colors.array
                                                             : valueBackground;
        if (x < ctx.nameRight)
            canvas.FillRect({x, sy, ctx.nameRight, sy + m_ownHeight}, fill);
        if (IsContainer())
            canvas.DrawLine(x, sy, ctx.nameRight, sy,
                            m_kind == kGridBoxArray ? colors.arrayFrame : colors.objectFrame, 1);
        const char16_t* label = m_data != nullptr ? m_data->GetValueTypeLabel() : nullptr;
        if (label != nullptr && *label != 0) {
            const int width = canvas.TextWidth(LGridFont::Italic, label);
            // The widest type label seen is kept across all boxes and only grows.
            GridTypeLabelWidth() = std::max(GridTypeLabelWidth(), width);
            if (width + 4 < ctx.nameRight) {
                const LGridRect rect{ctx.nameRight - width - 4, sy + 2, ctx.nameRight, sy + rh - 2};
                canvas.DrawTextLine(LGridFont::Italic, colors.nameText, rect.left, rect.top, rect, label);
            }
        }
        m_nameWidth = 0;
        // Array elements show no name, and m_nameWidth stays 0, which OwnHitPart reads as a name
        // area reaching across the name column.
        if (showName && m_data != nullptr && !(m_parent != nullptr && m_parent->m_kind == kGridBoxArray)) {
            const std::u16string name = m_data->GetName();
            m_nameWidth = canvas.TextWidth(LGridFont::Value, name);
            const int start = IsContainer() ? x + rh + 2 : x + 4;
            if (start < ctx.nameRight)
                canvas.DrawTextLine(LGridFont::Value, colors.nameText, start, sy,
                                    {start, sy, ctx.nameRight - rh - 2, sy + rh}, name);
        }
        // The toggle is drawn only when it starts left of the name column's right edge less 4.
        if (IsContainer() && x + m_margin < ctx.nameRight - 4) {
            const int side = m_toggleSize;
            const LGridRect square{x + m_margin, sy + m_margin, x + m_margin + side, sy + m_margin + side};
            canvas.FillRect(square, kWhite);
            canvas.FrameRect(square, kBlack, 1);
            const int middleY = square.top + side / 2;
            canvas.DrawLine(square.left + 2, middleY, square.right - 2, middleY, kBlack, 1);
            if (m_collapsed) {
                const int middleX = square.left + side / 2;
                canvas.DrawLine(middleX, square.top + 2, middleX, square.bottom - 2, kBlack, 1);
            }
        }
        // While the value is edited, its area is left to the editor.
        if (!editingValue) {
            canvas.FillRect({ctx.nameRight + 3, sy, ctx.clientWidth, sy + m_ownHeight}, valueBackground);
            const std::u16string value = GetValue();
            if (!value.empty())
                canvas.DrawWrappedText(LGridFont::Value, valueColour,
                                       {ctx.nameRight + 6, sy, ctx.clientWidth, sy + m_ownHeight - 2}, value);
        }
    }
    // The document box draws no row, so its children begin at its own place without indent.
    if (m_kind == kGridBoxDocument) {
        state.childX = x;
        state.childY = sy;
    } else {
        state.childX = x + ctx.rowStep;
        state.childY = sy + m_ownHeight;
    }
}

void LGridBox::DrawAfterChildren(LGridDrawContext& ctx, const DrawState& state, int childrenHeight) {
    // Only a painted, expanded container gets its indent strip, its left frame line and the count
    // of its children in the header row.
    if (!state.painted || !IsContainer() || m_collapsed)
        return;
    const LGridColors& colors = GetGridColors();
    LGridCanvas& canvas = *ctx.canvas;
    const int x = state.x;
    const int sy = state.screenY;
    const int total = m_ownHeight + childrenHeight;
    const bool array = m_kind == kGridBoxArray;
    canvas.FillRect({x, sy + m_ownHeight, std::min(x + ctx.rowStep, ctx.nameRight), sy + total},
                    array ? colors.array : colors.object);
    canvas.DrawLine(x, sy, x, sy + total, array ? colors.arrayFrame : colors.objectFrame, 1);
    if (!m_children.empty()) {
        const std::string count = std::to_string(m_children.size());
        const std::u16string text(count.begin(), count.end());
        const int right = ctx.nameRight - ctx.rowHeight;
        const int left = right - canvas.TextWidth(LGridFont::Small, text);
        // The count is centred in the header row, or set at the row's top when the small font is
        // taller than a row.
        const int top = sy + std::max(0, (ctx.rowHeight - canvas.LineHeight(LGridFont::Small)) / 2);
        canvas.DrawTextLine(LGridFont::Small, kBlack, left, top, {left, sy, right, sy + ctx.rowHeight}, text);
    }
}

int LGridBox::Draw(LGridDrawContext& ctx, int x, int y, int scrollY, bool record) {
    // One pass over the visible tree with a stack of its own (documents nest deeper than a
    // thread's stack would allow recursion).
    std::vector<DrawState> stack;
    auto enter = [&](LGridBox* box, int bx, int by, int scroll, bool rec) {
        // Positions are recorded only in a layout pass, and for the root only when record is set;
        // children are always entered with record true.
        if (ctx.layoutOnly && rec) {
            box->m_x = bx;
            box->m_y = by;
        }
        // Only the root's scroll is subtracted. Children start from their parent's screen y, so
        // recorded positions all take the root's y less scrollY as their origin.
        DrawState state{box, bx, by - scroll};
        box->DrawOwnRow(ctx, state);
        stack.push_back(state);
    };
    enter(this, x, y, scrollY, record);
    int total = 0;
    while (!stack.empty()) {
        // state refers into stack, and enter may grow the stack and move it, so each push is
        // followed straight away by continue.
        DrawState& state = stack.back();
        LGridBox* box = state.box;
        if (!box->m_collapsed && state.next < box->m_children.size()) {
            LGridBox* child = box->m_children[state.next++];
            ++ctx.rowCounter;
            // Painting skips a subtree wholly above or below the client area, counting its rows.
            if (!ctx.layoutOnly && child->m_totalHeight > 0 &&
                (state.childY >= ctx.clientHeight || state.childY + child->m_totalHeight <= 0)) {
                // A skipped subtree takes its height and row count from the last pass. The counter
                // advances by all of its rows so the colours below stay in step, and a child never
                // measured (total height 0) is always entered.
                ctx.rowCounter += child->m_visibleCount - 1;
                state.childY += child->m_totalHeight;
                state.childrenHeight += child->m_totalHeight;
                state.visibleCount += child->m_visibleCount;
                continue;
            }
            enter(child, state.childX, state.childY, 0, true);
            continue;
        }
        box->DrawAfterChildren(ctx, state, state.childrenHeight);
        // The document box's height is its children's alone. A collapsed box adds no children, so
        // its height is its own row and its count is 1.
        const int height =
            box->m_kind == kGridBoxDocument ? state.childrenHeight : box->m_ownHeight + state.childrenHeight;
        box->m_totalHeight = height;
        box->m_visibleCount = state.visibleCount;
        const int count = state.visibleCount;
        stack.pop_back();
        if (stack.empty()) {
            // The root's total is the result; any other box adds its height and rows to its
            // parent's figures.
            total = height;
        } else {
            DrawState& parent = stack.back();
            parent.childY += height;
            parent.childrenHeight += height;
            parent.visibleCount += count;
        }
    }
    return total;
}

int LGridBox::OwnHitPart(int x, int y, int rowHeight, int nameColumnWidth) const {
    // A leaf is split by x alone against the name column: name left of nameColumnWidth -
    // rowHeight, type strictly between that point and the column's edge, and value for the rest.
    if (!IsContainer()) {
        if (x < nameColumnWidth - rowHeight)
            return kGridPartName;
        if (x > nameColumnWidth - rowHeight && x < nameColumnWidth)
            return kGridPartType;
        return kGridPartValue;
    }
    if (y >= m_y + m_ownHeight)
        return kGridPartNone; // the indent strip below the header
    if (x >= m_x + m_margin && x < m_x + m_margin + m_toggleSize && y >= m_y + m_margin &&
        y < m_y + m_margin + m_toggleSize)
        return kGridPartToggle;
    // For a container, the first rowHeight pixels hit nothing, toggle aside. After that, the drawn
    // name hits the name, or, when no name was drawn, the name column less a row does.
    if (x <= m_x + rowHeight)
        return kGridPartNone;
    if (x < m_x + rowHeight + m_nameWidth || (m_nameWidth == 0 && x < nameColumnWidth - rowHeight))
        return kGridPartName;
    if (x <= nameColumnWidth)
        return kGridPartNone;
    return kGridPartValue;
}

LGridBox* LGridBox::HitTest(int x, int y, int rowHeight, int nameColumnWidth, int rowStep, int& part) {
    part = kGridPartNone;
    LGridBox* box = this;
    for (;;) {
        // A box is hit in its header row or, for the full height of its subtree, in its indent
        // strip rowStep wide.
        if (box->m_kind != kGridBoxDocument && x >= box->m_x && y >= box->m_y &&
            (y < box->m_y + box->m_ownHeight ||
             (x < box->m_x + rowStep && y < box->m_y + box->m_totalHeight))) {
            part = box->OwnHitPart(x, y, rowHeight, nameColumnWidth);
            return box;
        }
        // A collapsed or childless box that was not itself hit ends the search with null and part
        // none.
        if (box->m_collapsed || box->m_children.empty())
            return nullptr;
        // Children lie one under the other: only the one whose area holds y can be hit.
        const auto& children = box->m_children;
        // The binary search needs the children ordered by m_y, as a layout pass records them; it
        // takes the last child starting at or above y.
        auto after = std::upper_bound(children.begin(), children.end(), y,
                                      [](int value, const LGridBox* child) { return value < child->m_y; });
        if (after == children.begin())
            return nullptr;
        LGridBox* child = *(after - 1);
        if (y >= child->m_y + child->m_totalHeight)
            return nullptr;
        box = child;
    }
}

void AppendJSONNameToken(std::u16string& out, const LGridBox* box) {
    out.push_back(u'"');
    const LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    // The read token goes in as it stands, without being escaped again.
    if (const std::u16string* token = data != nullptr ? data->GetReadToken(false) : nullptr)
        out.append(*token);
    else
        AppendJSONStringBody(out, box->GetName());
    out.push_back(u'"');
}

void AppendJSONValueToken(std::u16string& out, const LGridBox* box) {
    const LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    const int type = data != nullptr ? data->GetValueType() : 0;
    const std::u16string value = box->GetValue();
    // Type 5 writes null whatever the value text holds.
    if (type == 5) {
        out.append(u"null");
    } else if (type != 1 && IsJSONLiteralOfType(value, type)) {
        out.append(value);
    } else {
        // A string, or a number or boolean whose text is no literal of its type (a new value left
        // empty): written as the string it shows, so the text still parses.
        out.push_back(u'"');
        // data is dereferenced only for type 1, which needs an accessor: a box without one has
        // type 0.
        if (const std::u16string* token = type == 1 ? data->GetReadToken(true) : nullptr)
            out.append(*token);
        else
            AppendJSONStringBody(out, value);
        out.push_back(u'"');
    }
}

void LGridBox::WriteJSON(LMemChunkBuffer& buffer, int indent, int parentKind, bool compact) {
    // Written piece by piece into a string that goes to the buffer whenever it has grown, with a
    // stack of its own for deep documents.
    std::u16string out;
    auto flush = [&](bool always) {
        // Pieces gather until they reach 32768 characters before going to the buffer; the final
        // flush sends the rest.
        if (always || out.size() >= 32768) {
            buffer.AppendString(out);
            out.clear();
        }
    };
    struct Frame {
        const LGridBox* box;
        int indent;
        std::size_t next;
    };
    std::vector<Frame> stack;
    // Writes a box's start: the member name, then a value whole or a container's opening.
    auto open = [&](const LGridBox* box, int level, int inKind) {
        // Members of an array or of the document box go unnamed.
        const bool named = inKind != kGridBoxArray && inKind != kGridBoxDocument;
        if (box->m_kind != kGridBoxDocument && named) {
            AppendJSONNameToken(out, box);
            out.append(compact ? u":" : u": ");
        }
        if (box->m_kind == kGridBoxDocument) {
            stack.push_back({box, level, 0});
        } else if (box->IsContainer()) {
            // A named container puts its opening bracket on the next line at the member's indent:
            // for a member at level 1, "a": is followed by a line break, a tab and {.
            if (!compact && named) {
                out.push_back(u'\n');
                AppendTabs(out, level);
            }
            out.push_back(box->m_kind == kGridBoxObject ? u'{' : u'[');
            if (!compact)
                out.push_back(u'\n');
            stack.push_back({box, level, 0});
        } else {
            AppendJSONValueToken(out, box);
        }
        flush(false);
    };
    open(this, indent, parentKind);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const LGridBox* box = frame.box;
        const bool document = box->m_kind == kGridBoxDocument;
        if (frame.next < box->m_children.size()) {
            const LGridBox* child = box->m_children[frame.next];
            if (frame.next > 0) {
                out.push_back(u',');
                if (!compact)
                    out.push_back(u'\n');
            }
            ++frame.next;
            // The document box adds no level and no bracket, so its children start at the indent
            // given.
            const int level = document ? frame.indent : frame.indent + 1;
            if (!compact && !document)
                AppendTabs(out, level);
            open(child, level, box->m_kind);
            continue;
        }
        // The closing bracket goes on its own line at the container's own indent, after the line
        // break that ends its last child.
        if (!document) {
            if (!compact) {
                out.push_back(u'\n');
                AppendTabs(out, frame.indent);
            }
            out.push_back(box->m_kind == kGridBoxObject ? u'}' : u']');
        }
        stack.pop_back();
    }
    flush(true);
}
