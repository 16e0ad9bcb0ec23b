/*
 * Implements the read side of LJSONValue, a handle made of a document pointer and a node index
 * into flat node and member arrays. Find and NumberText read these arrays directly. Position turns
 * a node into a line and column, either read as stored or computed from a byte offset with
 * checkpoints built lazily. The serializer writes a value back as JSON text with an explicit stack
 * and an optional length limit.
 */
#include "json/schema/LJSONValue.h"

#include <algorithm>

#include "json/parser/JSONStrings.h"

// Returns the number's original source spelling, not a reformatted value. Nodes that are not
// numbers give an empty view.
std::string_view LJSONValue::NumberText() const {
    const auto& n = m_doc->NodeAt(m_index);
    if (n.type != LJSONType::Integer && n.type != LJSONType::Number)
        return {};
    return m_doc->Digits(n.first, n.count);
}

LJSONValue LJSONValue::Find(std::u16string_view name) const {
    const auto& n = m_doc->NodeAt(m_index);
    if (n.type != LJSONType::Object)
        return {};
    for (std::uint32_t i = 0; i < n.count; ++i) {
        const auto& m = m_doc->MemberAt(n.first + i);
        // nameLength carries the kInSource flag bit, which is masked off before the length is
        // compared. The scan runs in member order, so among duplicate names the first one wins.
        if ((m.nameLength & ~LJSONDocument::kInSource) == name.size() &&
            m_doc->Chars(m.nameOffset, m.nameLength) == name)
            return LJSONValue(m_doc, m.value);
    }
    return {};
}

std::uint32_t LJSONValue::Line() const {
    std::uint32_t line = 0, column = 0;
    m_doc->Position(m_index, line, column);
    return line;
}
std::uint32_t LJSONValue::Column() const {
    std::uint32_t line = 0, column = 0;
    m_doc->Position(m_index, line, column);
    return column;
}

// When m_offsetPositions is set, n.line holds a byte offset into m_utf8 rather than a line number.
void LJSONDocument::Position(std::uint32_t node, std::uint32_t& line, std::uint32_t& column) const {
    const Node& n = m_nodes[node];
    if (!m_offsetPositions) {
        line = n.line;
        column = n.column;
        return;
    }
    // Lines end at '\n'; a column counts characters (a UTF-8 sequence is one, as a surrogate
    // pair of the UTF-16 text is; the text is valid UTF-8).
    const auto* text = reinterpret_cast<const unsigned char*>(m_utf8.data());
    auto advance = [&](std::size_t from, std::size_t to, Checkpoint& at) {
        for (std::size_t i = from; i < to; ++i) {
            const unsigned char c = text[i];
            if (c == '\n') {
                ++at.line;
                at.column = 1;
            } else {
                // Only bytes that are not UTF-8 continuation bytes (10xxxxxx) advance the column.
                // For example, "é" is C3 A9 and adds 1.
                at.column += (c & 0xC0) != 0x80;
            }
        }
    };
    // Built once, on the first call. Each entry holds the line and column at a multiple of
    // kCheckpointBytes, so a later lookup scans fewer than kCheckpointBytes bytes.
    if (m_checkpoints.empty()) {
        Checkpoint at{1, 1};
        m_checkpoints.push_back(at);
        // Using <= adds an entry at the text's end when its size is an exact multiple. With a size
        // of 2·kCheckpointBytes there are 3 entries, so offset/kCheckpointBytes stays in range for
        // any offset up to the size.
        for (std::size_t i = kCheckpointBytes; i <= m_utf8.size(); i += kCheckpointBytes) {
            advance(i - kCheckpointBytes, i, at);
            m_checkpoints.push_back(at);
        }
    }
    const std::size_t offset = std::min<std::size_t>(n.line, m_utf8.size());
    // For an offset of 2·kCheckpointBytes + 5, this starts from entry 2 and advances over 5 bytes.
    Checkpoint at = m_checkpoints[offset / kCheckpointBytes];
    advance(offset - offset % kCheckpointBytes, offset, at);
    line = at.line;
    column = at.column;
}

void AppendJSONEscaped(std::u16string_view text, std::u16string& out) {
    AppendJSONEscapes(text, out);
}

// Writes text as a quoted JSON string, with AppendJSONEscapes doing the escaping.
void AppendJSONStringLiteral(std::u16string& out, std::u16string_view text) {
    out += u'"';
    AppendJSONEscaped(text, out);
    out += u'"';
}

// Iterative, so that deeply nested values cost no stack.
std::u16string SerializeJSONValue(const LJSONValue& value, std::size_t limit) {
    // An invalid value gives an empty string. Each stack frame holds an open container and the
    // index of its next child.
    std::u16string out;
    if (!value.IsValid())
        return out;
    struct Frame {
        LJSONValue v;
        std::uint32_t next;
    };
    std::vector<Frame> stack;
    auto emitScalarOrOpen = [&](const LJSONValue& v) {
        switch (v.Type()) {
        case LJSONType::Null:
            out += u"null";
            break;
        case LJSONType::Boolean:
            out += v.BoolValue() ? u"true" : u"false";
            break;
        case LJSONType::Integer:
        case LJSONType::Number:
            for (char c : v.NumberText())
                out += static_cast<char16_t>(c);
            break;
        case LJSONType::String:
            AppendJSONStringLiteral(out, v.StringValue());
            break;
        case LJSONType::Array:
            out += u'[';
            stack.push_back({v, 0});
            break;
        case LJSONType::Object:
            out += u'{';
            stack.push_back({v, 0});
            break;
        }
    };
    emitScalarOrOpen(value);
    while (!stack.empty()) {
        // The limit is tested only between children, so the output can run past it by one element
        // before stopping. A limit of 0 means no limit.
        if (limit && out.size() > limit)
            break;
        Frame& f = stack.back();
        LJSONValue v = f.v;
        bool isArray = v.IsArray();
        if (f.next >= v.Size()) {
            out += isArray ? u']' : u'}';
            stack.pop_back();
            continue;
        }
        // The index is advanced and v was copied before emitScalarOrOpen runs, because pushing a
        // frame can reallocate the stack and invalidate f.
        std::uint32_t i = f.next++;
        if (i)
            out += u',';
        if (isArray) {
            emitScalarOrOpen(v.Item(i));
        } else {
            AppendJSONStringLiteral(out, v.MemberName(i));
            out += u':';
            emitScalarOrOpen(v.MemberValue(i));
        }
    }
    // For example, [1,2,3,4] with a limit of 5 stops at "[1,2,3", which is cut to "[1,2," and
    // becomes "[1,2,...", leaving its containers open.
    if (limit && out.size() > limit) {
        out.resize(limit);
        out += u"...";
    }
    return out;
}
