// The schema diagram: each node a box 280 units wide, its children in a column 320 units to the
// right, every subtree framed by a dashed rectangle. A subtree's height depends only on the
// subtree and its widest x only on the subtree and its x, so each subtree is measured once,
// bottom-up, before anything is drawn.
#include <algorithm>
#include <vector>

#include "engine/xml/XMLEscape.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"
#include "json/schemamodel/SchemaSVG.h"
#include "json/schemamodel/SchemaTextSink.h"

namespace {

// The diagram's palette: kShadow draws the one-unit shadow lines right of and below boxes, and the
// kType colours mark the set and unset cells of the type grid.
constexpr LSVGColor kBlack{0, 0, 0};
constexpr LSVGColor kWhite{255, 255, 255};
constexpr LSVGColor kShadow{180, 180, 180};
constexpr LSVGColor kArrayFill{240, 170, 250};
constexpr LSVGColor kObjectHeader{210, 225, 255};
constexpr LSVGColor kRequiredLine{250, 150, 150};
constexpr LSVGColor kNameText{250, 50, 50};
constexpr LSVGColor kFrame{120, 120, 120};
constexpr LSVGColor kKeywordLine{210, 210, 210};
constexpr LSVGColor kTypeMark{140, 120, 120};
constexpr LSVGColor kTypeOn{240, 240, 240};
constexpr LSVGColor kTypeOff{90, 90, 90};

// Writes the decimal text of value into out, filling a small buffer from its end so the digits
// come out in order without reversing.
void AppendInt(std::u16string& out, int value) {
    // Digits from the back; unsigned so that the smallest int negates too.
    char16_t digits[12];
    std::size_t at = sizeof(digits) / sizeof(digits[0]);
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    // The do-while writes at least one digit, so 0 comes out as "0". For 305 it writes 5, 0 and 3
    // from the back, which read forward as 305.
    do {
        digits[--at] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--at] = u'-';
    out.append(digits + at, sizeof(digits) / sizeof(digits[0]) - at);
}

// Writes name="value" with no space before it. Callers put in the separators.
void AppendAttribute(std::u16string& out, std::u16string_view name, int value) {
    out += name;
    out += u"=\"";
    AppendInt(out, value);
    out += u'"';
}

// "<rect" and the rectangle's place and size, given by its edges.
void AppendRectStart(std::u16string& out, int left, int top, int right, int bottom) {
    // Opens the element without closing it: WriteSVGRect and WriteSVGFrame append the style and
    // the closing " />". Width and height are the differences of the edges.
    out += u"<rect ";
    AppendAttribute(out, u"x", left);
    out += u' ';
    AppendAttribute(out, u"y", top);
    out += u' ';
    AppendAttribute(out, u"width", right - left);
    out += u' ';
    AppendAttribute(out, u"height", bottom - top);
}

void AppendRGB(std::u16string& out, LSVGColor color) {
    out += u"rgb(";
    AppendInt(out, color.m_red);
    out += u", ";
    AppendInt(out, color.m_green);
    out += u", ";
    AppendInt(out, color.m_blue);
    out += u')';
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The next piece of at most kSchemaTextPiece characters of text from at; at moves past it.
std::u16string_view NextPiece(std::u16string_view text, std::size_t& at) {
    // Counts characters, not code units. A high surrogate followed by a low one moves at by two
    // but counts once, so a pair is never split between pieces. A lone surrogate counts as one
    // character.
    const std::size_t start = at;
    for (std::size_t count = 0; at < text.size() && count < kSchemaTextPiece; ++count) {
        if (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
            ++at;
        ++at;
    }
    return text.substr(start, at - start);
}

int PieceLines(std::u16string_view text, int lineHeight) {
    // Integer division plus one, so empty text still takes one line. That is the blank line
    // DrawBox and WriteSVGKeywords leave for an empty value.
    return lineHeight * static_cast<int>(CountSchemaTextChars(text) / kSchemaTextPiece + 1);
}

// Items of an array show no name, so both the height computation and the drawing check this.
bool ParentIsArray(const LJSONSchemaNode& node) {
    return node.GetParent() != nullptr && node.GetParent()->GetNodeKind() == kJSONNodeArray;
}

LSVGColor SectionFill(std::int32_t section) {
    // Header and body fill by section kind. Kinds without a case, plain nodes among them, get the
    // light grey default.
    switch (section) {
    case kSchemaSectionEnum:
        return {180, 200, 245};
    case kSchemaSectionProperties:
    case kSchemaSectionAdditionalProperties:
        return {190, 250, 190};
    case kSchemaSectionDefinitions:
    case kSchemaSectionDefs:
        return {245, 245, 180};
    case kSchemaSectionIf:
    case kSchemaSectionThen:
    case kSchemaSectionElse:
        return {240, 220, 245};
    default:
        return {245, 245, 245};
    }
}

std::u16string_view SectionLabel(std::int32_t section) {
    // Some sections get a capitalised label. Every other kind uses its keyword text, which is
    // empty for kind 0.
    switch (section) {
    case kSchemaSectionOneOf:
        return u"OneOf";
    case kSchemaSectionAnyOf:
        return u"AnyOf";
    case kSchemaSectionAllOf:
        return u"AllOf";
    case kSchemaSectionDefinitions:
        return u"Definitions";
    case kSchemaSectionDefault:
        return u"Default";
    case kSchemaSectionDependencies:
        return u"Dependencies";
    default:
        return SchemaSectionKeyword(section);
    }
}

// What the measuring pass knows of a node once its subtree is measured.
struct Measure {
    const LJSONSchemaNode* m_node = nullptr;
    std::size_t m_parent = 0; // index in pre-order; the start node's is its own
    std::size_t m_size = 1;   // nodes in the subtree
    int m_boxHeight = 0;      // the node's own box
    int m_childHeights = 0;   // sum of the children's heights
    int m_childWidest = 0;    // widest x of the children drawn at x = 0
    int m_childLevels = -1;   // levels below the deepest child, -1 without children
    int m_height = 0;         // what WriteSVG returns
    int m_widest = 0;         // widest x reached when drawn at x = 0
    int m_total = 0;          // children's column with its margins
    int m_margin = 0;
};

// The vertical space between sibling subtrees: enum values are packed one unit apart, all others
// twelve.
int ChildGap(const LJSONSchemaNode& node) {
    return node.GetSectionKind() == kSchemaSectionEnum ? 1 : 12;
}

// Measures every subtree below and including start, in pre-order.
std::vector<Measure> MeasureTree(const LJSONSchemaNode& start) {
    // A work list replaces recursion. Children are pushed last to first, so the first child is
    // popped next, giving pre-order, and each entry records the index of the node it was pushed
    // from.
    std::vector<Measure> order;
    std::vector<std::pair<const LJSONSchemaNode*, std::size_t>> pending{{&start, 0}};
    while (!pending.empty()) {
        auto [node, parent] = pending.back();
        pending.pop_back();
        const std::size_t index = order.size();
        order.push_back({});
        order.back().m_node = node;
        order.back().m_parent = parent;
        for (std::size_t i = node->GetChildCount(); i-- > 0;)
            pending.emplace_back(node->GetChild(i), index);
    }
    // Children follow their parent in pre-order: from the back, every node is complete before
    // its parent is.
    for (std::size_t i = order.size(); i-- > 0;) {
        Measure& m = order[i];
        const LJSONSchemaNode& node = *m.m_node;
        const std::size_t children = node.GetChildCount();
        m.m_boxHeight = node.ComputeBoxHeight(kSchemaLineHeight);
        int sum = 0;
        if (children > 0)
            sum = m.m_childHeights + ChildGap(node) * static_cast<int>(children - 1);
        // A margin of 8 surrounds the children's column only when there are children and they take
        // up height. In the example, m_total becomes 144 + 16 = 160.
        m.m_margin = children > 0 && sum >= 1 ? 8 : 0;
        m.m_total = sum + 2 * m.m_margin;
        // The slot is the children's column when the box is shorter; otherwise it is the box with
        // a margin above and below. With total 160, a box of 100 gives 160 and a box of 200 gives
        // 216.
        m.m_height = m.m_boxHeight < m.m_total ? m.m_total : m.m_boxHeight + 2 * m.m_margin;
        // Even without children the width reaches one column to the right plus a box. With
        // children, their widest x shifted one column wins if it is larger.
        m.m_widest = kSchemaColumnWidth + m.m_margin + kSchemaBoxWidth;
        if (children > 0)
            m.m_widest = std::max(m.m_widest, kSchemaColumnWidth + m.m_childWidest);
        // Index 0 is the start node, whose m_parent is itself, so it adds nothing. Every other
        // node folds its height, widest x, levels and size into its parent. A leaf has
        // m_childLevels -1, so its parent gets 0 and the grandparent 1.
        if (i > 0) {
            Measure& parent = order[m.m_parent];
            parent.m_childHeights += m.m_height;
            parent.m_childWidest = std::max(parent.m_childWidest, m.m_widest);
            parent.m_childLevels = std::max(parent.m_childLevels, m.m_childLevels + 1);
            parent.m_size += m.m_size;
        }
    }
    return order;
}

// Draws only the node's own box, from the top down: an optional 20-unit header, then the body for
// objects and values, then the keyword lines starting where the body ended.
void DrawBox(std::u16string& out, const LJSONSchemaNode& node, int x, int top, int boxHeight) {
    const std::int32_t section = node.GetSectionKind();
    const std::int32_t kind = node.GetNodeKind();
    const LSVGColor fill = SectionFill(section);
    int header = 0;
    if (section != kSchemaSectionNone) {
        // A section gets a header across the whole box width, in the array colour when it holds an
        // array, with a shadow line just past the right edge.
        WriteSVGRect(out, x, top, x + kSchemaBoxWidth, top + 20, kind == kJSONNodeArray ? kArrayFill : fill);
        WriteSVGLine(out, x + 281, top + 1, x + 281, top + 20, 1, kShadow);
        WriteSVGText(out, x + 4, top + 15, SectionLabel(section), 14, kBlack, false);
        header = 20;
    } else if (kind == kJSONNodeObject || kind == kJSONNodeArray) {
        // Plain objects and arrays get a narrower header with the name centred at x + 140, or
        // braces or brackets when unnamed. A red line under it marks a required property.
        std::u16string_view label = node.Name();
        if (label.empty())
            label = kind == kJSONNodeObject ? u"{ }" : u"[ ]";
        WriteSVGRect(out, x + 14, top, x + 266, top + 20,
                     kind == kJSONNodeObject ? kObjectHeader : kArrayFill);
        WriteSVGText(out, x + 140, top + 15, label, 14, kBlack, true);
        if (node.IsRequired())
            WriteSVGLine(out, x + 14, top + 19, x + 266, top + 19, 2, kRequiredLine);
        header = 20;
    }
    top += header;
    if (kind == kJSONNodeObject) {
        // Every object has a 20-unit header by this point, from one branch or the other, so the
        // body is the box height less 20. The type grid fills its first 32 units.
        WriteSVGBox(out, x, top, kSchemaBoxWidth, boxHeight - 20, fill);
        WriteSVGTypeGrid(out, x, top, node.GetTypeBits());
        top += 32;
    } else if (kind == kJSONNodeValue) {
        // The box height counts the section header of a value section too.
        WriteSVGBox(out, x, top, kSchemaBoxWidth, boxHeight - header, kWhite);
        // Sections and array items show no name line, matching ComputeBoxHeight.
        if (section == kSchemaSectionNone && !ParentIsArray(node)) {
            top += 20;
            std::u16string label = u"\"";
            label += node.Name();
            label += u"\":";
            WriteSVGText(out, x + 2, top, label, 12, kNameText, false);
        }
        const std::u16string& value = node.Value();
        // An empty value still takes a line, so the keywords below start where the height
        // computation expects them.
        if (value.empty())
            top += 20;
        // NextPiece advances at, so each pass writes one piece on its own 20-unit line until the
        // value is used up.
        for (std::size_t at = 0; at < value.size();) {
            WriteSVGText(out, x + 2, top + 19, NextPiece(value, at), 14, kBlack, false);
            top += 20;
        }
    }
    // Arrays draw no body, so their keywords start right under the header.
    WriteSVGKeywords(out, x, top, kSchemaBoxWidth, kSchemaKeywordLineHeight, node.Keywords());
}

// The top of a node's box within its slot at y.
int BoxTop(const Measure& m, int y) {
    // A box shorter than the children's column is centred on it: total 160 and box 100 put it at y
    // + 30. Otherwise it sits one margin down.
    return m.m_boxHeight < m.m_total ? y + (m.m_total / 2 - m.m_boxHeight / 2) : y + m.m_margin;
}

void DrawTree(SchemaTextSink& sink, const std::vector<Measure>& order, int x0, int y0, int depth) {
    // One frame per node being drawn: its place and depth, the pre-order index of its next child,
    // the children still to draw and the y where the next child's slot starts.
    struct Frame {
        std::size_t m_index;
        int m_x;
        int m_y;
        int m_depth;
        std::size_t m_nextChild; // pre-order index of the next child to draw
        std::size_t m_childrenLeft;
        int m_cy;
    };
    auto open = [&](std::size_t index, int x, int y, int level) {
        const Measure& m = order[index];
        DrawBox(sink.Text(), *m.m_node, x, BoxTop(m, y), m.m_boxHeight);
        sink.Step();
        // The box is written when the frame opens, before any child, and the children's slots
        // start one margin below the top of the slot.
        return Frame{index, x, y, level, index + 1, m.m_node->GetChildCount(), y + m.m_margin};
    };
    std::vector<Frame> stack{open(0, x0, y0, depth)};
    while (!stack.empty()) {
        // frame refers into the stack and is not used after push_back, which may move the stack's
        // elements.
        Frame& frame = stack.back();
        const Measure& m = order[frame.m_index];
        if (frame.m_childrenLeft > 0) {
            // A gap goes before every child except the first.
            if (frame.m_childrenLeft < m.m_node->GetChildCount())
                frame.m_cy += ChildGap(*m.m_node);
            const std::size_t child = frame.m_nextChild;
            const int cy = frame.m_cy;
            frame.m_cy += order[child].m_height;
            // Skipping the child's whole subtree in pre-order finds the next sibling: a first
            // child at index 1 whose subtree has 3 nodes puts the second child at index 4.
            frame.m_nextChild += order[child].m_size;
            --frame.m_childrenLeft;
            const int childX = frame.m_x + kSchemaColumnWidth;
            const int childDepth = frame.m_depth + 1;
            stack.push_back(open(child, childX, cy, childDepth));
            continue;
        }
        if (m.m_node->GetChildCount() > 0) {
            // The deepest level of the subtree counts one margin per level.
            const int levels = m.m_childLevels + 1;
            // This equals the node's m_height measured from the top of its slot.
            const int bottom =
                frame.m_y + (m.m_boxHeight < m.m_total ? m.m_total : m.m_boxHeight + 2 * m.m_margin);
            // The dashed frame runs from one margin left of the box to the children's widest x
            // plus one margin per level and one more. A node whose children are all leaves has
            // levels 1 and ends 2 margins past their widest x. It is written after the subtree, so
            // it is painted over the boxes.
            WriteSVGFrame(sink.Text(), frame.m_x - m.m_margin, frame.m_y,
                          frame.m_x + m.m_childWidest + m.m_margin * (levels + 1), bottom, 1, kFrame, true);
            sink.Step();
        }
        stack.pop_back();
    }
}

} // namespace

// A surrogate pair counts as one character, and so does an unpaired surrogate. PieceLines divides
// this count into pieces.
std::size_t CountSchemaTextChars(std::u16string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count)
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
    return count;
}

void WriteSVGRect(std::u16string& out, int left, int top, int right, int bottom, LSVGColor fill) {
    AppendRectStart(out, left, top, right, bottom);
    out += u" style=\"fill:";
    AppendRGB(out, fill);
    out += u"\" />";
}

void WriteSVGFrame(std::u16string& out, int left, int top, int right, int bottom, int strokeWidth,
                   LSVGColor stroke, bool dashed) {
    AppendRectStart(out, left, top, right, bottom);
    // The dash pattern alternates two units of stroke and two of gap. The inside stays unfilled.
    if (dashed)
        out += u" stroke-dasharray=\"2, 2\"";
    out += u" style=\"fill: none; stroke-width: ";
    AppendInt(out, strokeWidth);
    out += u"; stroke:";
    AppendRGB(out, stroke);
    out += u"\" />";
}

void WriteSVGLine(std::u16string& out, int x1, int y1, int x2, int y2, int strokeWidth, LSVGColor stroke) {
    out += u"<line ";
    AppendAttribute(out, u"x1", x1);
    out += u' ';
    AppendAttribute(out, u"y1", y1);
    out += u' ';
    AppendAttribute(out, u"x2", x2);
    out += u' ';
    AppendAttribute(out, u"y2", y2);
    out += u" style=\"stroke-width: ";
    AppendInt(out, strokeWidth);
    out += u"; stroke:";
    AppendRGB(out, stroke);
    out += u"\" />";
}

void WriteSVGText(std::u16string& out, int x, int y, std::u16string_view text, int fontSize, LSVGColor fill,
                  bool centred) {
    out += u"<text ";
    AppendAttribute(out, u"x", x);
    out += u' ';
    AppendAttribute(out, u"y", y);
    out += u" style=\"fill: ";
    AppendRGB(out, fill);
    out += u';';
    // A size of 0 or less leaves the font size to the SVG default.
    if (fontSize > 0) {
        out += u"font-size: ";
        AppendInt(out, fontSize);
        out += u"px;";
    }
    // Centred text is anchored at its middle, so x is its centre, which is how the headers and the
    // type cells place it.
    if (centred)
        out += u"text-anchor: middle;";
    out += u"\">";
    // The text is escaped as XML character data, so names and values holding < or & keep the
    // markup well-formed.
    AppendEscapedXML(out, text, LXMLEscape::CharData);
    out += u"</text>";
}

void WriteSVGBox(std::u16string& out, int x, int y, int width, int height, LSVGColor fill) {
    WriteSVGRect(out, x, y, x + width, y + height, fill);
    // Two shadow lines, one unit below the box and one unit to its right.
    WriteSVGLine(out, x + 1, y + height + 1, x + width + 1, y + height + 1, 1, kShadow);
    WriteSVGLine(out, x + width + 1, y + height + 1, x + width + 1, y, 1, kShadow);
}

void WriteSVGTypeCell(std::u16string& out, int x, int y, std::uint32_t typeBits, std::uint32_t bit) {
    std::u16string_view label;
    // Only the seven type bits have a cell: any other bit, the root bit included, draws nothing.
    // The diagram labels boolean "bool".
    switch (bit) {
    case kJSONTypeObject:
        label = u"object";
        break;
    case kJSONTypeArray:
        label = u"array";
        break;
    case kJSONTypeString:
        label = u"string";
        break;
    case kJSONTypeInteger:
        label = u"integer";
        break;
    case kJSONTypeNumber:
        label = u"number";
        break;
    case kJSONTypeBoolean:
        label = u"bool";
        break;
    case kJSONTypeNull:
        label = u"null";
        break;
    default:
        return;
    }
    const bool on = (typeBits & bit) != 0;
    // A set bit gets a dark mark behind a light label; an unset bit gets only a dark label.
    if (on)
        WriteSVGRect(out, x + 2, y + 2, x + 68, y + 14, kTypeMark);
    WriteSVGText(out, x + 35, y + 10, label, 10, on ? kTypeOn : kTypeOff, true);
}

void WriteSVGTypeGrid(std::u16string& out, int x, int y, std::uint32_t typeBits) {
    // Four 70-unit cells on the first row and three on a second row 16 below. These are the 32
    // units DrawBox reserves and the two lines ComputeBoxHeight counts for objects.
    WriteSVGTypeCell(out, x, y, typeBits, kJSONTypeObject);
    WriteSVGTypeCell(out, x + 70, y, typeBits, kJSONTypeArray);
    WriteSVGTypeCell(out, x + 140, y, typeBits, kJSONTypeString);
    WriteSVGTypeCell(out, x + 210, y, typeBits, kJSONTypeInteger);
    WriteSVGTypeCell(out, x, y + 16, typeBits, kJSONTypeNumber);
    WriteSVGTypeCell(out, x + 70, y + 16, typeBits, kJSONTypeBoolean);
    WriteSVGTypeCell(out, x + 140, y + 16, typeBits, kJSONTypeNull);
}

void WriteSVGKeywords(std::u16string& out, int x, int y, int width, int lineHeight,
                      const LJSONSchemaNode::KeywordMap& keywords) {
    // Keywords come in the map's key order. Each starts with a separator line at its top, then the
    // name on the left and the value in pieces from x + 142, one line each, or one blank line for
    // an empty value.
    for (const auto& [name, record] : keywords) {
        WriteSVGLine(out, x, y, x + width, y, 1, kKeywordLine);
        WriteSVGText(out, x + 2, y + 16, name, 12, kBlack, false);
        if (record.m_value.empty())
            y += lineHeight;
        for (std::size_t at = 0; at < record.m_value.size();) {
            WriteSVGText(out, x + 142, y + 16, NextPiece(record.m_value, at), 12, kBlack, false);
            y += lineHeight;
        }
    }
}

int LJSONSchemaNode::ComputeBoxHeight(int lineHeight) const {
    // Counted in lines of lineHeight: one for a header, two for an object's type grid, a name line
    // and the value lines for a value, and the value lines of each keyword. A named plain object
    // with two short keywords takes 1 + 2 + 1 + 1 = 5 lines.
    int height = 0;
    if (m_sectionKind != kSchemaSectionNone || m_nodeKind == kJSONNodeObject || m_nodeKind == kJSONNodeArray)
        height = lineHeight;
    if (m_nodeKind == kJSONNodeObject)
        height += 2 * lineHeight;
    if (m_nodeKind == kJSONNodeValue) {
        if (m_sectionKind == kSchemaSectionNone && !ParentIsArray(*this))
            height += lineHeight;
        height += PieceLines(m_value, lineHeight);
    }
    for (const auto& [name, record] : m_keywords)
        height += PieceLines(record.m_value, lineHeight);
    return height;
}

int LJSONSchemaNode::WriteSVG(LMemChunkBuffer& out, int x, int y, bool measureOnly, int& widestX,
                              int depth) const {
    // Each call measures the whole subtree again; measureOnly skips only the drawing.
    const std::vector<Measure> order = MeasureTree(*this);
    if (!measureOnly) {
        SchemaTextSink sink(out);
        DrawTree(sink, order, x, y, depth);
    }
    // widestX is only ever raised, so one variable can collect the width over several calls.
    widestX = std::max(widestX, x + order[0].m_widest);
    return order[0].m_height;
}

void WriteJSONSchemaPage(const LJSONSchemaNode& top, LMemChunkBuffer& out, const LSchemaOutputDrain& drain) {
    // The measures come first: the svg element's size heads the drawing.
    const std::vector<Measure> order = MeasureTree(top);
    SchemaTextSink sink(out, &drain);
    std::u16string& head = sink.Text();
    head += u"<!DOCTYPE html><html><body><svg ";
    // The svg element's size is the start node's widest x and slot height, since the tree is drawn
    // at the origin.
    AppendAttribute(head, u"width", order[0].m_widest);
    head += u' ';
    AppendAttribute(head, u"height", order[0].m_height);
    head += u'>';
    DrawTree(sink, order, 0, 0, 0);
    sink.Text() += u"</svg></body></html>";
}
