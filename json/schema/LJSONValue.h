// An immutable JSON value tree for schema validation: members kept in document order, numbers
// kept as their decimal text, strings decoded to UTF-16, the line and column of every value
// kept (or, for a document parsed from UTF-8, its byte offset in the UTF-8 text the document
// keeps, turned into line and column when asked). All nodes of a document live in a few flat arrays;
// LJSONValue is a cheap handle into them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class LJSONType : std::uint8_t { Null, Boolean, Integer, Number, String, Array, Object };

class LJSONDocument;

class LJSONValue {
public:
    LJSONValue() = default;
    LJSONValue(const LJSONDocument* doc, std::uint32_t index) : m_doc(doc), m_index(index) {}

    bool IsValid() const { return m_doc != nullptr; }
    LJSONType Type() const;
    // The Is... tests answer false for an invalid handle.
    bool IsObject() const { return m_doc && Type() == LJSONType::Object; }
    bool IsArray() const { return m_doc && Type() == LJSONType::Array; }
    bool IsString() const { return m_doc && Type() == LJSONType::String; }
    bool IsBoolean() const { return m_doc && Type() == LJSONType::Boolean; }
    // Integer or Number.
    bool IsNumeric() const {
        if (!m_doc)
            return false;
        LJSONType t = Type();
        return t == LJSONType::Integer || t == LJSONType::Number;
    }

    bool BoolValue() const;
    // Decoded string content.
    std::u16string_view StringValue() const;
    // The number as written (ASCII).
    std::string_view NumberText() const;

    // Arrays: items; objects: members.
    std::uint32_t Size() const;
    LJSONValue Item(std::uint32_t i) const;
    std::u16string_view MemberName(std::uint32_t i) const;
    LJSONValue MemberValue(std::uint32_t i) const;
    // Invalid handle when missing.
    LJSONValue Find(std::u16string_view name) const;

    std::uint32_t Line() const;
    std::uint32_t Column() const;

    const LJSONDocument* Document() const { return m_doc; }
    std::uint32_t Index() const { return m_index; }
    bool operator==(const LJSONValue& o) const { return m_doc == o.m_doc && m_index == o.m_index; }

private:
    const LJSONDocument* m_doc = nullptr;
    std::uint32_t m_index = 0;
};

class LJSONDocument {
public:
    struct Node {
        LJSONType type;
        bool flag;          // boolean value
        std::uint32_t line; // with m_offsetPositions: the value's byte offset in m_utf8
        std::uint32_t column;
        std::uint32_t first; // string/number: offset in its pool; array/object: first entry
        std::uint32_t count; // string/number: length; array/object: entries
    };
    struct Member {
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        std::uint32_t value;
    };

    LJSONValue Root() const { return m_nodes.empty() ? LJSONValue() : LJSONValue(this, m_root); }
    const Node& NodeAt(std::uint32_t i) const { return m_nodes[i]; }
    // A string length with this bit set names a stretch of m_source rather than of m_chars.
    static constexpr std::uint32_t kInSource = 0x80000000u;
    std::u16string_view Chars(std::uint32_t offset, std::uint32_t length) const {
        const char16_t* base = (length & kInSource) ? m_source.data() : m_chars.data();
        return std::u16string_view(base + offset, length & ~kInSource);
    }
    std::string_view Digits(std::uint32_t offset, std::uint32_t length) const {
        return std::string_view((m_utf8Digits ? m_utf8.data() : m_digits.data()) + offset, length);
    }
    std::uint32_t ItemIndex(std::uint32_t entry) const { return m_items[entry]; }
    const Member& MemberAt(std::uint32_t entry) const { return m_members[entry]; }
    std::size_t NodeCount() const { return m_nodes.size(); }

    // Builder access (LJSONValueBuilder fills these).
    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_items;
    std::vector<Member> m_members;
    std::u16string m_chars;
    // The parsed text, when the document keeps it: strings without escapes are read from it.
    std::u16string m_source;
    std::string m_digits;
    // The UTF-8 text a document parsed from UTF-8 keeps (m_utf8 lies in m_utf8Buffer): its nodes
    // hold their byte offsets in it, and its numbers are read from it in place.
    std::unique_ptr<char[]> m_utf8Buffer;
    std::string_view m_utf8;
    bool m_utf8Digits = false;
    std::uint32_t m_root = 0;
    // The nodes hold their byte offsets in m_utf8 rather than lines and columns.
    bool m_offsetPositions = false;

    // Line and column (1-based; the column counts characters) of a node.
    void Position(std::uint32_t node, std::uint32_t& line, std::uint32_t& column) const;

private:
    // Every kCheckpointBytes of m_utf8: the line and column there (made on first use).
    static constexpr std::size_t kCheckpointBytes = 16384;
    struct Checkpoint {
        std::uint32_t line;
        std::uint32_t column;
    };
    mutable std::vector<Checkpoint> m_checkpoints;
};

// Hot accessors, inline.
inline LJSONType LJSONValue::Type() const {
    return m_doc->NodeAt(m_index).type;
}
inline bool LJSONValue::BoolValue() const {
    return m_doc->NodeAt(m_index).flag;
}
inline std::uint32_t LJSONValue::Size() const {
    const auto& n = m_doc->NodeAt(m_index);
    return (n.type == LJSONType::Array || n.type == LJSONType::Object) ? n.count : 0;
}

inline LJSONValue LJSONValue::Item(std::uint32_t i) const {
    const auto& n = m_doc->NodeAt(m_index);
    return LJSONValue(m_doc, m_doc->ItemIndex(n.first + i));
}

inline std::u16string_view LJSONValue::MemberName(std::uint32_t i) const {
    const auto& m = m_doc->MemberAt(m_doc->NodeAt(m_index).first + i);
    return m_doc->Chars(m.nameOffset, m.nameLength);
}

inline LJSONValue LJSONValue::MemberValue(std::uint32_t i) const {
    const auto& m = m_doc->MemberAt(m_doc->NodeAt(m_index).first + i);
    return LJSONValue(m_doc, m.value);
}

inline std::u16string_view LJSONValue::StringValue() const {
    const auto& n = m_doc->NodeAt(m_index);
    if (n.type != LJSONType::String)
        return {};
    return m_doc->Chars(n.first, n.count);
}

// JSON text of a value (compact); numbers as written. With a limit, longer texts are cut there
// and end in "...".
std::u16string SerializeJSONValue(const LJSONValue& value, std::size_t limit = 0);
// Appends the body of a JSON string: backslash and quote escaped, control characters as escapes.
void AppendJSONEscaped(std::u16string_view text, std::u16string& out);
// Appends the JSON string literal of text (quotes included).
void AppendJSONStringLiteral(std::u16string& out, std::u16string_view text);
