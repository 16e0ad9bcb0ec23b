/*
 * Turns a tree of JSON Schema nodes into grid cards and lays them out, paints them, hit-tests them
 * and turns them back into nodes, JSON text or an HTML page. BuildJSONSchemaBoxes gives each card
 * its node, and CloneSchemaNodeFromBox walks the cards back into a fresh node tree. DrawSchema
 * makes a bottom-up pass for heights and then a top-down pass for positions and painting, calling
 * PaintCard for each visible card. HitTestSchema relies on the positions of a layout pass and the
 * card width of a paint pass. MeasureCardHeight, PaintCard and HitTestSchema must stack the same
 * rows in the same order: title, two badge rows, value, then keywords.
 */
#include "grid/core/LJSONSchemaGridBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "grid/core/LGridViewBase.h"
#include "json/schemamodel/LJSONSchemaNode.h"

namespace {

// Fill, text and line colours used by the painting helpers and PaintCard below.
constexpr std::uint32_t kPlainCardColour = 0xF5F5F5;
constexpr std::uint32_t kArrayColour = 0xFAAAF0;
constexpr std::uint32_t kObjectTitleColour = 0xFFE1D2;
constexpr std::uint32_t kRequiredColour = 0x9696FA;
constexpr std::uint32_t kValueRowColour = 0xFAFAFA;
constexpr std::uint32_t kNameValueSeparator = 0x969696;
constexpr std::uint32_t kKeywordLine = 0xD2D2D2;
constexpr std::uint32_t kCardEdge = 0xC8C8C8;
constexpr std::uint32_t kArrowStrip = 0xB4B4B4;
constexpr std::uint32_t kArrowChevron = 0xFAFAFA;
constexpr std::uint32_t kSubtreeFrame = 0x787878;
constexpr std::uint32_t kBadgeOn = 0x78788C;
constexpr std::uint32_t kBadgeOnText = 0xF0F0F0;
constexpr std::uint32_t kBadgeOffText = 0x5A5A5A;

// A type badge: the bit tested against the node's type bits and the text drawn in its cell.
struct Badge {
    std::uint32_t bit;
    std::u16string_view label;
};
// Seven badges, four to a row: PaintCard puts entry i in column i % 4 and row i / 4. That gives
// object to integer on the first row and number to null on the second, which is why a card
// reserves two badge rows.
constexpr Badge kBadges[] = {
    {kJSONTypeObject, u"object"},   {kJSONTypeArray, u"array"},   {kJSONTypeString, u"string"},
    {kJSONTypeInteger, u"integer"}, {kJSONTypeNumber, u"number"}, {kJSONTypeBoolean, u"bool"},
    {kJSONTypeNull, u"null"},
};

// Only boxes whose class is 2, the value the LJSONSchemaGridBox constructor sets, are treated as
// schema cards; any other child, and null, gives null and is skipped by every walk in this file.
LJSONSchemaGridBox* SchemaChild(LGridBox* child) {
    return child != nullptr && child->GetBoxClass() == 2 ? static_cast<LJSONSchemaGridBox*>(child) : nullptr;
}

// Text centred in a rectangle, cut to its width.
void DrawCentred(LGridCanvas& canvas, LGridFont font, std::uint32_t colour, const LGridRect& rect,
                 std::u16string_view text) {
    // The text is fitted first, so the centring below uses the width of what is actually drawn,
    // ellipsis included.
    const std::u16string fitted = FitGridText(canvas, font, text, rect.Width());
    const int width = canvas.TextWidth(font, fitted);
    // The offsets are clamped at zero, so text taller or wider than the rectangle starts at its
    // top or left edge.
    const int x = rect.left + std::max(0, (rect.Width() - width) / 2);
    const int y = rect.top + std::max(0, (rect.Height() - canvas.LineHeight(font)) / 2);
    canvas.DrawTextLine(font, colour, x, y, rect, fitted);
}

// Text from the left of a rectangle, vertically centred, cut to its width.
void DrawLeft(LGridCanvas& canvas, LGridFont font, std::uint32_t colour, const LGridRect& rect,
              std::u16string_view text) {
    const std::u16string fitted = FitGridText(canvas, font, text, rect.Width());
    const int y = rect.top + std::max(0, (rect.Height() - canvas.LineHeight(font)) / 2);
    canvas.DrawTextLine(font, colour, rect.left, y, rect, fitted);
}

// The collapse arrow: a strip with a chevron pointing right (collapsed) or left.
void DrawArrow(LGridCanvas& canvas, const LGridRect& strip, bool collapsed) {
    canvas.FillRect(strip, kArrowStrip);
    const int middleY = strip.top + strip.Height() / 2;
    // When collapsed, the tip is 6 pixels in from the strip's left edge and the back is 2 pixels
    // in, so the chevron points right; otherwise the two swap and it points left.
    const int tip = collapsed ? strip.left + 6 : strip.left + 2;
    const int back = collapsed ? strip.left + 2 : strip.left + 6;
    // Two strokes 2 pixels thick meet at the tip, each rising or falling 5 pixels from the middle
    // of the strip.
    canvas.DrawLine(back, middleY - 5, tip, middleY, kArrowChevron, 2);
    canvas.DrawLine(tip, middleY, back, middleY + 5, kArrowChevron, 2);
}

} // namespace

// The table is indexed by section kind, so its order must follow the section kind numbering.
std::u16string_view SchemaSectionLabel(std::int32_t sectionKind) {
    static constexpr std::u16string_view kLabels[] = {
        u"",
        u"enum",
        u"properties",
        u"items",
        u"required",
        u"additionalProperties",
        u"patternProperties",
        u"OneOf",
        u"AnyOf",
        u"AllOf",
        u"Definitions",
        u"Default",
        u"Dependencies",
        u"$defs",
        u"dependentSchemas",
        u"prefixItems",
        u"if",
        u"then",
        u"else",
        u"contains",
        u"propertyNames",
        u"unevaluatedProperties",
        u"unevaluatedItems",
    };
    // Negative or too-large kinds give an empty label rather than reading past the table.
    if (sectionKind < 0 || sectionKind >= static_cast<std::int32_t>(std::size(kLabels)))
        return {};
    return kLabels[sectionKind];
}

std::uint32_t SchemaCardColour(std::int32_t sectionKind, std::int32_t nodeKind) {
    // The array test comes before the switch, so an array node in any section other than none
    // takes the array colour, even in properties or enum.
    if (sectionKind != kSchemaSectionNone && nodeKind == kJSONNodeArray)
        return kArrayColour;
    switch (sectionKind) {
    case kSchemaSectionEnum:
        return 0xF5C8B4;
    case kSchemaSectionProperties:
    case kSchemaSectionAdditionalProperties:
        return 0xBEFABE;
    case kSchemaSectionDefinitions:
    case kSchemaSectionDefs:
        return 0xB4F5F5;
    // The conditional parts stand out together.
    case kSchemaSectionIf:
    case kSchemaSectionThen:
    case kSchemaSectionElse:
        return 0xF0DCF5;
    default:
        return kPlainCardColour;
    }
}

// Fitting only happens when the whole text is wider than width. For example, with width 100 and an
// ellipsis 12 wide, the leading characters that fit in 88 are kept and "..." is appended.
std::u16string FitGridText(LTextMetrics& metrics, LGridFont font, std::u16string_view text, int width) {
    if (metrics.TextWidth(font, text) <= width)
        return std::u16string(text);
    static constexpr std::u16string_view kEllipsis = u"...";
    const int room = width - metrics.TextWidth(font, kEllipsis);
    // When even the ellipsis does not fit, the result is empty, not a lone "...".
    if (room <= 0)
        return {};
    const std::vector<int> widths = metrics.PartialWidths(font, text);
    std::size_t keep = 0;
    // Stops at the first character whose partial width exceeds room, so keep counts the leading
    // characters within it.
    while (keep < widths.size() && widths[keep] <= room)
        ++keep;
    // Never split a surrogate pair.
    if (keep > 0 && keep < text.size() && text[keep] >= 0xDC00 && text[keep] <= 0xDFFF)
        --keep;
    std::u16string out(text.substr(0, keep));
    out += kEllipsis;
    return out;
}

// Class 2 is the tag SchemaChild and BuildJSONSchemaBoxes check to recognise a schema card.
LJSONSchemaGridBox::LJSONSchemaGridBox(LGridViewBase* view) : LGridBox(view) {
    m_boxClass = 2;
}

LJSONSchemaGridBox::~LJSONSchemaGridBox() {
    // The node is released only when the box was marked as owning it; otherwise it is left to
    // whoever holds it.
    if (m_schema != nullptr && OwnsAccessor())
        m_schema->Release();
}

void LJSONSchemaGridBox::AttachAccessor(LGridBoxDataAccessorInterface* accessor) {
    if (accessor == nullptr || accessor->GetAccessorKind() != 1)
        return;
    // The cast is checked as well as the kind, so a kind-1 accessor of another type still leaves
    // the box unchanged.
    auto* schema = dynamic_cast<LJSONSchemaGridBoxDataAccessorInterface*>(accessor);
    if (schema == nullptr)
        return;
    m_schema = schema;
    // The node pointer may be null even when the accessor is accepted; every drawing and measuring
    // method checks m_node before use.
    m_node = dynamic_cast<LJSONSchemaNode*>(schema);
    // Zeroing the cached card height makes the next DrawSchema measure it again for the new node.
    m_cardHeight = 0;
    accessor->AttachEvents(this);
}

LGridBoxDataAccessorInterface* LJSONSchemaGridBox::GetAccessor() const {
    return m_schema;
}

bool LJSONSchemaGridBox::IsSection() const {
    return m_node != nullptr && m_node->GetSectionKind() != kSchemaSectionNone;
}

bool LJSONSchemaGridBox::IsArrayElement() const {
    // Only a schema-card parent counts; a parent of another class makes this false.
    const LJSONSchemaGridBox* parent = SchemaChild(GetParent());
    return parent != nullptr && parent->m_node != nullptr && parent->m_node->GetNodeKind() == kJSONNodeArray;
}

// For example, an object with a value and two keywords at row height 20 gives 20 + 2 × 16 + 20 + 2
// × 18 = 108.
int LJSONSchemaGridBox::MeasureCardHeight(int rowHeight) const {
    if (m_node == nullptr)
        return 0;
    const int kind = m_node->GetNodeKind();
    int height = 0;
    // Sections, objects and arrays get a title row; a plain value card does not.
    if (IsSection() || kind == kJSONNodeObject || kind == kJSONNodeArray)
        height += rowHeight;
    if (kind == kJSONNodeObject)
        height += 2 * m_badgeHeight;
    if (!m_node->Value().empty())
        height += rowHeight;
    height += m_keywordRowHeight * m_node->GetKeywordCount();
    return height;
}

int LJSONSchemaGridBox::MeasureValueHeight(LGridDrawContext& ctx, int) {
    return MeasureCardHeight(ctx.rowHeight);
}

// The grid context is turned into a schema pass. A layout pass gets column width 0, so card widths
// are left as they were, while a paint pass uses the name column's right edge. The row step
// becomes the column step, and scrollX stays at its default of 0.
int LJSONSchemaGridBox::Draw(LGridDrawContext& ctx, int x, int y, int scrollY, bool record) {
    LSchemaDrawContext schema;
    schema.metrics = ctx.metrics;
    schema.canvas = ctx.canvas;
    schema.layoutOnly = ctx.layoutOnly;
    schema.columnWidth = ctx.layoutOnly ? 0 : ctx.nameRight;
    schema.clientWidth = ctx.clientWidth;
    schema.clientHeight = ctx.clientHeight;
    schema.rowHeight = ctx.rowHeight;
    schema.columnStep = ctx.rowStep;
    schema.scrollY = scrollY;
    return DrawSchema(schema, x, y, record);
}

// The keyword row found by the schema hit test is dropped; only the card and the part reach the
// grid.
LGridBox* LJSONSchemaGridBox::HitTest(int x, int y, int rowHeight, int, int, int& part) {
    int keyword = -1;
    return HitTestSchema(x, y, rowHeight, part, keyword);
}

// Indent is passed on; the other arguments are not used.
void LJSONSchemaGridBox::WriteJSON(LMemChunkBuffer& buffer, int indent, int, bool) {
    if (m_node != nullptr)
        m_node->WriteJSON(buffer, indent);
}

// Both passes use explicit stacks rather than recursion, so a deep schema costs heap memory, not
// call stack.
int LJSONSchemaGridBox::DrawSchema(LSchemaDrawContext& ctx, int x, int y, bool record) {
    const int rowHeight = ctx.rowHeight;
    // Heights first, bottom-up over the visible subtree, with a stack of its own: a card's place
    // depends on its children's block.
    struct Pending {
        LJSONSchemaGridBox* box;
        std::size_t next = 0;
        int content = 0; // the visible children one under the other with the gaps
        int count = 0;
        int deepest = -1;
    };
    // Post-order walk: a box is finished only after all its visible children have added their
    // heights to its entry.
    std::vector<Pending> stack{{this}};
    while (!stack.empty()) {
        Pending& top = stack.back();
        LJSONSchemaGridBox* box = top.box;
        // A collapsed box pushes no children, so its count stays 0, its height is its card alone
        // and its subtree depth is 0.
        if (!box->IsCollapsed() && top.next < box->Children().size()) {
            if (LJSONSchemaGridBox* child = SchemaChild(box->Children()[top.next++]))
                stack.push_back({child});
            continue;
        }
        // The measured height is cached. Only a zero value, set at construction or by
        // AttachAccessor, triggers a new measurement, so a card whose measured height is 0 is
        // measured on every pass.
        if (box->m_cardHeight == 0)
            box->m_cardHeight = box->MeasureCardHeight(rowHeight);
        const int card = box->m_cardHeight;
        const int margin = top.count > 0 ? kChildrenMargin : 0;
        const int block = top.count > 0 ? top.content + 2 * margin : 0;
        box->m_childrenMargin = margin;
        // The card is centred against its children's block. For example, children 40 and 60 high
        // with gap 12 give content 112; with margin 8 the block is 128, so a 60-high card gets
        // offset 128 / 2 − 60 / 2 = 34 and the box height is max(60 + 16, 128) = 128.
        box->m_headerOffset = block > card ? block / 2 - card / 2 : margin;
        box->m_height = std::max(card + 2 * margin, block);
        // A leaf leaves deepest at −1, which gives depth 0; each parent is one more than its
        // deepest child.
        box->m_subtreeDepth = top.deepest + 1;
        const int height = box->m_height;
        const int depth = box->m_subtreeDepth;
        stack.pop_back();
        if (!stack.empty()) {
            Pending& parent = stack.back();
            // Gaps are added only between children, never before the first, and children of an
            // enum section sit 1 pixel apart instead of 12.
            const bool isEnum =
                parent.box->m_node != nullptr && parent.box->m_node->GetSectionKind() == kSchemaSectionEnum;
            if (parent.count > 0)
                parent.content += isEnum ? kEnumChildGap : kChildGap;
            parent.content += height;
            ++parent.count;
            parent.deepest = std::max(parent.deepest, depth);
        }
    }

    // Then places (and paints) top-down.
    struct Place {
        LJSONSchemaGridBox* box;
        int x;
        int y;
    };
    // Pre-order walk: a popped box is placed and painted, and then its children are pushed.
    std::vector<Place> places{{this, x, y}};
    const bool painting = ctx.canvas != nullptr && !ctx.layoutOnly;
    while (!places.empty()) {
        const Place place = places.back();
        places.pop_back();
        LJSONSchemaGridBox* box = place.box;
        // Positions are stored only in a layout pass. The starting box keeps its stored position
        // unless record is set; its descendants always store theirs.
        if (ctx.layoutOnly && (record || box != this)) {
            box->m_left = place.x;
            box->m_top = place.y;
        }
        // The card width is set only in a paint pass, where columnWidth is positive, so the hit
        // test needs a paint after a layout.
        if (ctx.columnWidth > 0)
            box->m_cardWidth = ctx.columnWidth;
        ctx.deepestLevel = std::max(ctx.deepestLevel, box->GetLevel());
        const int screenX = place.x - ctx.scrollX;
        const int screenY = place.y - ctx.scrollY;
        // A box counts as expanded only when it is not collapsed and has at least one visible
        // child level.
        const bool expanded = !box->IsCollapsed() && box->m_subtreeDepth > 0;
        if (painting) {
            const int cardTop = screenY + box->m_headerOffset;
            // The card is painted only when it overlaps the client area both horizontally and
            // vertically.
            const bool across = screenX < ctx.clientWidth && screenX + ctx.columnWidth > 0;
            const bool down = cardTop < ctx.clientHeight && cardTop + box->m_cardHeight > 0;
            if (across && down)
                box->PaintCard(ctx, screenX, cardTop);
            if (expanded && screenY < ctx.clientHeight && screenY + box->m_height > 0 &&
                screenX < ctx.clientWidth) {
                // The dotted frame starts one margin left of the box and reaches past its deepest
                // column. For example, depth 1, step 270, width 240 and margin 8 give a right edge
                // 270 + 240 + 16 to the right of screenX.
                const int levels = box->m_subtreeDepth + 1;
                const int right = screenX + box->m_subtreeDepth * ctx.columnStep + ctx.columnWidth +
                                  kChildrenMargin * levels;
                ctx.canvas->FrameRectDotted(
                    {screenX - kChildrenMargin, screenY, right, screenY + box->m_height}, kSubtreeFrame);
            }
        }
        // The widest right edge is kept in screen coordinates and includes the children's margin
        // unless the box is collapsed.
        ctx.widestRight = std::max(ctx.widestRight, screenX + ctx.columnStep + ctx.columnWidth +
                                                        (box->IsCollapsed() ? 0 : box->m_childrenMargin));
        if (box->IsCollapsed())
            continue;
        const bool isEnum = box->m_node != nullptr && box->m_node->GetSectionKind() == kSchemaSectionEnum;
        int childY = place.y + box->m_childrenMargin;
        std::vector<Place> children;
        for (LGridBox* item : box->Children()) {
            LJSONSchemaGridBox* child = SchemaChild(item);
            if (child == nullptr)
                continue;
            // Each child's level is set here from its parent's, so levels are right only below the
            // starting box, whose own level is left unchanged.
            child->SetLevel(box->GetLevel() + 1);
            children.push_back({child, place.x + ctx.columnStep, childY});
            childY += child->m_height + (isEnum ? kEnumChildGap : kChildGap);
        }
        // Children are pushed in reverse so the first child is popped first, keeping painting in
        // top-to-bottom order.
        places.insert(places.end(), children.rbegin(), children.rend());
    }
    return m_height;
}

void LJSONSchemaGridBox::PaintCard(LSchemaDrawContext& ctx, int left, int top) {
    if (m_node == nullptr)
        return;
    LGridCanvas& canvas = *ctx.canvas;
    const int rowHeight = ctx.rowHeight;
    const int width = ctx.columnWidth;
    const int right = left + width;
    const int bottom = top + m_cardHeight;
    const int kind = m_node->GetNodeKind();
    const bool section = IsSection();
    const bool hasChildren = !Children().empty();
    // The collapse arrow's strip is reserved only on cards that have children, and the rows below
    // narrow by its width.
    const int strip = hasChildren ? kArrowWidth : 0;
    const std::uint32_t colour = SchemaCardColour(m_node->GetSectionKind(), kind);
    // The rows must follow MeasureCardHeight and HitTestSchema: title, badges (objects only),
    // value, then keywords.
    const bool titled = section || kind == kJSONNodeObject || kind == kJSONNodeArray;
    int y = top;

    if (section) {
        canvas.FillRect({left, top, right, bottom}, colour);
        DrawLeft(canvas, LGridFont::Value, ctx.nameText, {left + 2, top, right - strip, top + rowHeight},
                 SchemaSectionLabel(m_node->GetSectionKind()));
    } else if (titled) {
        const LGridRect title{left + m_innerMargin, top, right - m_innerMargin, top + rowHeight};
        canvas.FillRect(title, kind == kJSONNodeArray ? kArrayColour : kObjectTitleColour);
        std::u16string_view name = m_node->Name();
        if (name.empty())
            name = kind == kJSONNodeArray ? u"[ ]" : u"{ }";
        DrawCentred(canvas, LGridFont::Value, ctx.nameText, title, name);
        if (m_node->IsRequired())
            canvas.DrawLine(title.left, title.bottom - 1, title.right, title.bottom - 1, kRequiredColour, 2);
    }
    if (titled)
        y += rowHeight;
    const int bodyTop = y;

    // An array's arrow sits in its title row, inside the inner margin unless the card is a
    // section.
    if (kind == kJSONNodeArray && hasChildren) {
        const int stripRight = section ? right : right - m_innerMargin;
        DrawArrow(canvas, {stripRight - kArrowWidth, top, stripRight, top + rowHeight}, IsCollapsed());
    }
    if (kind == kJSONNodeObject) {
        canvas.FillRect({left, bodyTop, right, bottom}, colour);
        if (hasChildren && bottom > bodyTop)
            DrawArrow(canvas, {right - kArrowWidth, bodyTop, right, bottom}, IsCollapsed());
        // The four badge cells split the width left of the arrow strip. For example, 240 − 9 = 231
        // gives cells 57 wide.
        const int cells = width - strip;
        const int cell = cells / 4;
        for (std::size_t i = 0; i < std::size(kBadges); ++i) {
            const int column = static_cast<int>(i % 4);
            const int row = static_cast<int>(i / 4);
            const LGridRect rect{left + column * cell, y + row * m_badgeHeight, left + (column + 1) * cell,
                                 y + (row + 1) * m_badgeHeight};
            const bool on = (m_node->GetTypeBits() & kBadges[i].bit) != 0;
            if (on)
                canvas.FillRoundRect({rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2}, 3,
                                     kBadgeOn);
            DrawCentred(canvas, LGridFont::Small, on ? kBadgeOnText : kBadgeOffText, rect, kBadges[i].label);
        }
        y += 2 * m_badgeHeight;
    }
    if (!m_node->Value().empty()) {
        // A plain value row takes the full width, since its card draws no arrow strip of its own.
        const LGridRect row{left, y, right - (kind == kJSONNodeValue ? 0 : strip), y + rowHeight};
        canvas.FillRect(row, kValueRowColour);
        canvas.DrawLine(row.left, row.bottom - 1, row.right, row.bottom - 1, kCardEdge, 1);
        // The name and value are split at the middle only for a plain, non-section value that is
        // not an array item; array items and other cards show the value alone.
        if (!section && kind == kJSONNodeValue && !IsArrayElement()) {
            const int middle = left + width / 2;
            canvas.FrameRectDotted({middle, row.top, middle + 1, row.bottom}, kNameValueSeparator);
            DrawLeft(canvas, LGridFont::Value, ctx.nameText, {left + 4, row.top, middle - 2, row.bottom},
                     m_node->Name());
            DrawLeft(canvas, LGridFont::Value, ctx.nameText, {middle + 4, row.top, row.right - 2, row.bottom},
                     m_node->Value());
        } else {
            DrawLeft(canvas, LGridFont::Value, ctx.nameText, {left + 4, row.top, row.right - 2, row.bottom},
                     m_node->Value());
        }
        y += rowHeight;
    }
    int index = 0;
    // Each keyword row shows its name on the left half and its value on the right, below a thin
    // separator line.
    for (auto keyword = m_node->KeywordsBegin(); keyword != m_node->KeywordsEnd(); ++keyword, ++index) {
        const int rowRight = right - strip;
        const int middle = left + width / 2;
        canvas.DrawLine(left, y, rowRight, y, kKeywordLine, 1);
        DrawLeft(canvas, LGridFont::Small, ctx.nameText,
                 {left + 4, y + 1, middle - 2, y + m_keywordRowHeight}, keyword->first);
        DrawLeft(canvas, LGridFont::Small, ctx.nameText,
                 {middle + 2, y + 1, rowRight - 2, y + m_keywordRowHeight}, keyword->second.m_value);
        y += m_keywordRowHeight;
    }
    // The card's edge: along the bottom and up the right side.
    if (bottom > top) {
        // The edge is drawn only when the card has height. The right side stops at the body's top,
        // so it never crosses the title of an object or array.
        canvas.DrawLine(left + 3, bottom - 1, right + 1, bottom - 1, kCardEdge, 1);
        canvas.DrawLine(right, bottom - 1, right, section ? top : bodyTop, kCardEdge, 1);
    }
}

// The point is in document coordinates and is matched against the m_left and m_top stored by a
// layout pass and the m_cardWidth set by a paint pass.
LJSONSchemaGridBox* LJSONSchemaGridBox::HitTestSchema(int x, int y, int rowHeight, int& part,
                                                      int& keywordIndex) {
    part = kSchemaPartNone;
    keywordIndex = -1;
    LJSONSchemaGridBox* box = this;
    // The search descends one child at a time, choosing the first child whose vertical band holds
    // y. It stops at the first box whose card column and height contain the point.
    while (box != nullptr) {
        if (x >= box->m_left && x < box->m_left + box->m_cardWidth && y >= box->m_top &&
            y < box->m_top + box->m_height)
            break;
        // A collapsed box that does not hold the point ends the search with null.
        if (box->IsCollapsed())
            return nullptr;
        LJSONSchemaGridBox* next = nullptr;
        for (LGridBox* item : box->Children()) {
            LJSONSchemaGridBox* child = SchemaChild(item);
            if (child != nullptr && y >= child->m_top && y < child->m_top + child->m_height) {
                next = child;
                break;
            }
        }
        box = next;
    }
    if (box == nullptr || box->m_node == nullptr)
        return box;
    const LJSONSchemaNode& node = *box->m_node;
    const int width = box->m_cardWidth;
    const int cx = x - box->m_left;
    // Vertical position inside the card. The margin above and below a centred card belongs to no
    // card and returns the box with part none.
    const int cy = y - box->m_top - box->m_headerOffset;
    if (cy < 0 || cy >= box->m_cardHeight)
        return box;
    const int kind = node.GetNodeKind();
    const bool section = box->IsSection();
    // On a plain value card the left half is the name and the right half the value, whichever row
    // is hit.
    if (!section && kind == kJSONNodeValue) {
        part = cx < width / 2 ? kSchemaPartName : kSchemaPartValue;
        return box;
    }
    const int strip = box->Children().empty() ? 0 : kArrowWidth;
    const bool inStrip = cx >= width - strip;
    int row = 0;
    if (section || kind == kJSONNodeObject || kind == kJSONNodeArray) {
        if (cy < rowHeight) {
            // In an array's title row the strip at the right edge, inside the inner margin unless
            // the card is a section, is the toggle; the rest of the row is the name.
            if (kind == kJSONNodeArray)
                part = cx >= width - (section ? strip : box->m_innerMargin + strip) ? kSchemaPartToggle
                                                                                    : kSchemaPartName;
            else
                part = !section && cx >= width - box->m_innerMargin ? kSchemaPartNone : kSchemaPartName;
            return box;
        }
        row = rowHeight;
    }
    if (kind == kJSONNodeObject) {
        if (cy < row + 2 * box->m_badgeHeight) {
            part = inStrip ? kSchemaPartToggle : kSchemaPartBadges;
            return box;
        }
        row += 2 * box->m_badgeHeight;
    }
    if (!node.Value().empty()) {
        if (cy < row + rowHeight) {
            part = inStrip ? kSchemaPartToggle : kSchemaPartValue;
            return box;
        }
        row += rowHeight;
    }
    // The keyword row is found by division. Past the last keyword row, part stays none and the
    // index stays −1.
    const int index = (cy - row) / box->m_keywordRowHeight;
    if (index < node.GetKeywordCount()) {
        if (inStrip) {
            part = kSchemaPartToggle;
        } else {
            part = cx < width / 2 ? kSchemaPartKeywordName : kSchemaPartKeywordValue;
            keywordIndex = index;
        }
    }
    return box;
}

std::u16string LJSONSchemaGridBox::GetHoverText(int part, int keywordIndex) const {
    if (m_node == nullptr || (part != kSchemaPartKeywordName && part != kSchemaPartKeywordValue))
        return {};
    LJSONSchemaKeyword record;
    // An empty name from GetKeywordAt is treated as no keyword at that index, giving an empty tip.
    std::u16string name = m_node->GetKeywordAt(keywordIndex, record);
    if (name.empty())
        return {};
    return part == kSchemaPartKeywordName ? name : record.m_value;
}

std::unique_ptr<LGridBox> BuildJSONSchemaBoxes(std::unique_ptr<LJSONSchemaNode> top, LGridViewBase& grid) {
    if (top == nullptr)
        return nullptr;
    std::unique_ptr<LGridBox> root = grid.CreateBox();
    // The root must be a schema card, or no node could be attached to it.
    if (root == nullptr || root->GetBoxClass() != 2)
        return nullptr; // top goes with its subtree
    // Work list of nodes to card: the node (owned from here), the card that receives it.
    struct Step {
        LJSONSchemaNode* node;
        LGridBox* box;
    };
    // From here the raw node pointers are owned by this loop until a card takes each one.
    std::vector<Step> work{{top.release(), root.get()}};
    while (!work.empty()) {
        const Step step = work.back();
        work.pop_back();
        step.box->AttachAccessor(step.node);
        // Ownership is set on every card that receives a node, so the card's destructor releases
        // it.
        step.box->SetOwnsAccessor(true);
        // The child pointers are copied out before ClearChildren, which would otherwise leave
        // nothing to iterate.
        std::vector<LJSONSchemaNode*> children;
        for (auto child = step.node->ChildrenBegin(); child != step.node->ChildrenEnd(); ++child)
            children.push_back(child->get());
        // The cards own the children from here.
        step.node->ClearChildren();
        std::vector<Step> made;
        for (LJSONSchemaNode* child : children) {
            std::unique_ptr<LGridBox> box = grid.CreateBox();
            // A child that gets no schema card is deleted, and the whole subtree below it goes
            // with it.
            if (box == nullptr || box->GetBoxClass() != 2) {
                delete child;
                continue;
            }
            // Every card below the root starts collapsed; the root's state is left as the grid
            // created it.
            box->SetCollapsed(true);
            made.push_back({child, box.get()});
            step.box->AddChild(box.release(), true);
        }
        // New cards are pushed in reverse so their nodes are processed first-child first.
        work.insert(work.end(), made.rbegin(), made.rend());
    }
    return root;
}

// The copy is taken from the cards, not from the node's child list, since BuildJSONSchemaBoxes
// empties those lists.
std::unique_ptr<LJSONSchemaNode> CloneSchemaNodeFromBox(const LJSONSchemaGridBox& root) {
    const LJSONSchemaNode* node = root.GetSchemaNode();
    if (node == nullptr)
        return nullptr;
    // Each copy is built from the section kind and type bits and then given the source's
    // attributes; children are added only from the cards.
    auto clone = std::make_unique<LJSONSchemaNode>(node->GetSectionKind(), node->GetTypeBits());
    clone->CopyAttributes(*node);
    struct Step {
        const LJSONSchemaGridBox* box;
        LJSONSchemaNode* copy;
    };
    std::vector<Step> work{{&root, clone.get()}};
    while (!work.empty()) {
        const Step step = work.back();
        work.pop_back();
        // Collapsed cards are walked like the others. Cards of another class, or without a node,
        // are skipped together with their subtrees.
        for (LGridBox* item : step.box->Children()) {
            const LJSONSchemaGridBox* child = SchemaChild(item);
            const LJSONSchemaNode* source = child != nullptr ? child->GetSchemaNode() : nullptr;
            if (source == nullptr)
                continue;
            auto copy = std::make_unique<LJSONSchemaNode>(source->GetSectionKind(), source->GetTypeBits());
            copy->CopyAttributes(*source);
            LJSONSchemaNode* added = copy.get();
            step.copy->AddChild(std::move(copy));
            // AddChild runs in card order while the parent is visited, so sibling order is kept
            // even though the walk uses a stack.
            work.push_back({child, added});
        }
    }
    return clone;
}

std::u16string WriteJSONSchemaPage(const LJSONSchemaNode& root) {
    LMemChunkBuffer drawing;
    int widest = 0;
    // WriteSVG returns the drawing's height and raises widest to its width; both set the size of
    // the svg element.
    const int height = root.WriteSVG(drawing, 0, 0, false, widest, 0);
    std::u16string svg;
    drawing.GetText(svg, true);
    // The size is built as narrow text and copied character by character into the UTF-16 page,
    // which works because it holds only ASCII.
    const std::string size =
        "<svg width=\"" + std::to_string(widest) + "\" height=\"" + std::to_string(height) + "\">";
    std::u16string page = u"<!DOCTYPE html><html><body>";
    page.append(size.begin(), size.end());
    page += svg;
    page += u"</svg></body></html>";
    return page;
}
