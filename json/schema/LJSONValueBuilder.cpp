/*
 * Builds an LJSONDocument from parser events: either the On... callbacks, which carry UTF-16
 * tokens with a line and column, or the direct Add... calls of a parser that supplies byte offsets
 * and strings it has already decoded. Each new value node is appended to m_nodes and filed in the
 * scratch list of the innermost open container, which m_stack tracks. When a container closes, its
 * entries are copied in one block to m_members or m_items, so each container's entries are
 * contiguous there. A member name is decoded first and held pending until the value node that
 * follows claims it. The first error is recorded and turns later value events into no-ops;
 * TakeDocument then returns null.
 */
#include "json/schema/LJSONValueBuilder.h"
#include "platform/AsciiText.h"
#include "platform/HugePages.h"

#include <string>
#include <unordered_map>

#include "json/parser/JSONParser.h"

namespace {
// Widens the ASCII decimal digits of n to UTF-16 for error messages: 31 gives u"31".
std::u16string Decimal(std::uint64_t n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

} // namespace

// Reserves every pool at the expected size, so that when the sizes are upper bounds no pool
// reallocates during the parse and the huge-page advice applies to the buffers that are finally
// filled.
LJSONValueBuilder::LJSONValueBuilder(const LJSONValueSizes& sizes)
    : m_doc(std::make_unique<LJSONDocument>()) {
    m_doc->m_chars.reserve(sizes.chars);
    qv::AdviseHugePages(m_doc->m_chars.data(), sizes.chars * sizeof(char16_t));
    m_doc->m_nodes.reserve(sizes.nodes);
    m_doc->m_members.reserve(sizes.members);
    m_doc->m_items.reserve(sizes.items);
    // The pools of a large document fill hundreds of megabytes.
    qv::AdviseHugePages(m_doc->m_nodes.data(), sizes.nodes * sizeof(LJSONDocument::Node));
    qv::AdviseHugePages(m_doc->m_members.data(), sizes.members * sizeof(LJSONDocument::Member));
    qv::AdviseHugePages(m_doc->m_items.data(), sizes.items * sizeof(std::uint32_t));
}
LJSONValueBuilder::~LJSONValueBuilder() = default;

// Gives the document only when no error was recorded, a root value was seen and every opened
// container was closed. After a successful call m_doc is empty, so no further event may reach this
// builder.
std::unique_ptr<LJSONDocument> LJSONValueBuilder::TakeDocument() {
    if (m_hasError || !m_haveRoot || !m_stack.empty())
        return nullptr;
    return std::move(m_doc);
}

void LJSONValueBuilder::Fail(std::u16string what, std::uint32_t line, std::int32_t column) {
    if (m_hasError)
        return;
    m_hasError = true;
    m_errorLine = line;
    m_errorColumn = column;
    m_errorText = std::move(what);
    m_errorText += u" at line " + Decimal(line) + u", column " + Decimal(column < 0 ? 0 : column);
}

std::uint32_t LJSONValueBuilder::AddNode(LJSONType type, const LJSONTokenPos* pos) {
    return AddNodeAt(type, pos ? pos->line : 0, pos ? static_cast<std::uint32_t>(pos->column) : 0);
}

std::uint32_t LJSONValueBuilder::AddNodeAt(LJSONType type, std::uint32_t line, std::uint32_t column) {
    auto& nodes = m_doc->m_nodes;
    auto index = static_cast<std::uint32_t>(nodes.size());
    // The node is appended before the checks below, so even a rejected second root leaves a node
    // behind. Its first and count stay 0 until the caller or EndContainer fills them.
    nodes.push_back({type, false, line, column, 0, 0});
    // With no open container the value is the root; a second top-level value is an error.
    if (m_stack.empty()) {
        if (m_haveRoot) {
            Fail(u"Unexpected content after the value", line, static_cast<std::int32_t>(column));
            return index;
        }
        m_haveRoot = true;
        m_doc->m_root = index;
    } else if (m_stack.back().isObject) {
        // Pairs the node with the pending name from OnPairName or AddName; clearing the length
        // leaves no stale name for a later value.
        m_scratchMembers.push_back({m_pendingOffset, m_pendingLength, index});
        m_pendingLength = 0;
    } else {
        // Array items collect in scratch until EndContainer copies them out.
        m_scratchItems.push_back(index);
    }
    return index;
}

// Decodes the quoted token into offset and length for Chars(): either a stretch of m_source
// flagged with kInSource, or a new stretch appended to m_chars. On an unescaped control character
// it calls Fail and returns false; m_chars may then hold a partial copy, and length is left unset.
bool LJSONValueBuilder::DecodeString(const char16_t* text, const LJSONTokenPos* pos, std::uint32_t& offset,
                                     std::uint32_t& length) {
    auto& chars = m_doc->m_chars;
    offset = static_cast<std::uint32_t>(chars.size());
    std::int32_t n = pos->length;
    // The token includes its quotes.
    std::int32_t i = 1, end = n - 1;
    // Most strings hold no escape and no control character: one copy.
    std::int32_t plain = i;
    while (plain < end && text[plain] != u'\\' && text[plain] >= 0x20)
        ++plain;
    // The stretch is taken from m_source only in source mode, where text points into SourceText().
    // A string with an escape is still copied.
    if (m_inSource && plain == end) {
        offset = static_cast<std::uint32_t>(text + i - m_doc->m_source.data());
        length = static_cast<std::uint32_t>(end - i) | LJSONDocument::kInSource;
        return true;
    }
    // Copies the plain prefix found above in one append, then goes on unit by unit from the first
    // escape or control character.
    chars.append(text + i, static_cast<std::size_t>(plain - i));
    i = plain;
    while (i < end) {
        char16_t c = text[i];
        // A backslash that is the last unit before the closing quote has no letter after it, so it
        // is kept as a plain character.
        if (c == u'\\' && i + 1 < end) {
            char16_t e = text[i + 1];
            i += 2;
            switch (e) {
            case u'"':
                chars += u'"';
                break;
            case u'\\':
                chars += u'\\';
                break;
            case u'/':
                chars += u'/';
                break;
            case u'b':
                chars += u'\b';
                break;
            case u'f':
                chars += u'\f';
                break;
            case u'n':
                chars += u'\n';
                break;
            case u'r':
                chars += u'\r';
                break;
            case u't':
                chars += u'\t';
                break;
            case u'u': {
                int v = 0;
                for (int k = 0; k < 4 && i + k < end; ++k)
                    v = v * 16 + qv::HexDigitValue(text[i + k]);
                chars += static_cast<char16_t>(v);
                i += 4;
                break;
            }
            // An unknown escape letter is kept without its backslash: \q gives q.
            default:
                chars += e;
            }
            continue;
        }
        if (c < 0x20) {
            // The reported column is the token's column plus the unit's index within the token,
            // opening quote included. A control character at index 3 of a token at column 10 is
            // reported at column 13.
            Fail(u"Illegal unquoted character ((CTRL-CHAR, code " + Decimal(c) +
                     u")): has to be escaped using backslash to be included in string value",
                 pos->line, pos->column + i);
            return false;
        }
        chars += c;
        ++i;
    }
    length = static_cast<std::uint32_t>(chars.size() - offset);
    return true;
}

// Direct path: start and length name a stretch already decoded into Chars(), and the next Add...
// value claims it as its member name.
void LJSONValueBuilder::AddName(std::uint32_t start, std::uint32_t length) {
    m_pendingOffset = start;
    m_pendingLength = length;
}

void LJSONValueBuilder::AddString(std::uint32_t start, std::uint32_t length, std::uint32_t offset) {
    // The offset goes into the node's line field and column stays 0; the document reads that as a
    // byte offset once UseOffsetPositions was called.
    const std::uint32_t node = AddNodeAt(LJSONType::String, offset, 0);
    m_doc->m_nodes[node].first = start;
    m_doc->m_nodes[node].count = length;
}

void LJSONValueBuilder::AddNumberInSource(std::uint32_t length, bool integer, std::uint32_t offset) {
    // The number's text is not copied. Its first is its byte offset, the same value as its
    // position, and its text is read there in the kept UTF-8 text.
    const std::uint32_t node = AddNodeAt(integer ? LJSONType::Integer : LJSONType::Number, offset, 0);
    m_doc->m_nodes[node].first = offset;
    m_doc->m_nodes[node].count = length;
}

// Unlike the On... events, the Add... calls do not check m_hasError.
void LJSONValueBuilder::AddBoolean(bool value, std::uint32_t offset) {
    m_doc->m_nodes[AddNodeAt(LJSONType::Boolean, offset, 0)].flag = value;
}

void LJSONValueBuilder::AddNull(std::uint32_t offset) {
    AddNodeAt(LJSONType::Null, offset, 0);
}

void LJSONValueBuilder::AddStartObject(std::uint32_t offset) {
    const std::uint32_t node = AddNodeAt(LJSONType::Object, offset, 0);
    // The frame records the scratch size after this node was itself filed with its parent, so the
    // container's own entries start there.
    m_stack.push_back({node, true, m_scratchMembers.size()});
}

void LJSONValueBuilder::AddStartArray(std::uint32_t offset) {
    const std::uint32_t node = AddNodeAt(LJSONType::Array, offset, 0);
    m_stack.push_back({node, false, m_scratchItems.size()});
}

void LJSONValueBuilder::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    // The result is not needed here: a failure has set m_hasError, which stops every later value
    // event.
    DecodeString(text, pos, m_pendingOffset, m_pendingLength);
}

void LJSONValueBuilder::OnStartObject(const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    std::uint32_t node = AddNode(LJSONType::Object, pos);
    m_stack.push_back({node, true, m_scratchMembers.size()});
}

void LJSONValueBuilder::OnStartArray(const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    std::uint32_t node = AddNode(LJSONType::Array, pos);
    m_stack.push_back({node, false, m_scratchItems.size()});
}

// Later members of the same name replace earlier ones (in the earlier one's place).
void LJSONValueBuilder::RemoveDuplicateMembers(std::size_t start) {
    // Works on the members of the object being closed, which are the tail of m_scratchMembers from
    // start.
    std::size_t count = m_scratchMembers.size() - start;
    if (count < 2)
        return;
    const LJSONDocument& doc = *m_doc;
    auto name = [&](const LJSONDocument::Member& m) { return doc.Chars(m.nameOffset, m.nameLength); };
    // For up to 16 members, a pairwise check of at most 120 pairs first looks for any duplicate.
    // It compares lengths and the first and last units before the full names, and returns without
    // building a hash map when there is none.
    if (count <= 16) {
        // Names of one length mostly differ at an end ("field_1", "field_2"): those first.
        auto same = [&](const LJSONDocument::Member& a, const LJSONDocument::Member& b) {
            const std::u16string_view x = name(a), y = name(b);
            return x.size() == y.size() && (x.empty() || (x.front() == y.front() && x.back() == y.back())) &&
                   x == y;
        };
        bool any = false;
        for (std::size_t i = start; i < m_scratchMembers.size() && !any; ++i)
            for (std::size_t j = i + 1; j < m_scratchMembers.size() && !any; ++j)
                any = same(m_scratchMembers[i], m_scratchMembers[j]);
        if (!any)
            return;
    }
    bool duplicates = false;
    // Maps each name to the slot it was kept in. The keys view m_chars or m_source, which nothing
    // appends to here.
    std::unordered_map<std::u16string_view, std::size_t> seen;
    seen.reserve(count);
    std::size_t out = start;
    for (std::size_t i = start; i < m_scratchMembers.size(); ++i) {
        // Compacts in place: a:1, b:2, a:3 becomes a:3, b:2. The value node of a dropped member
        // stays in m_nodes but is no longer reachable.
        auto [it, inserted] = seen.emplace(name(m_scratchMembers[i]), out);
        if (inserted) {
            m_scratchMembers[out++] = m_scratchMembers[i];
        } else {
            m_scratchMembers[it->second].value = m_scratchMembers[i].value;
            duplicates = true;
        }
    }
    if (duplicates)
        m_scratchMembers.resize(out);
}

// Pops the innermost frame, moves its entries from scratch to the end of m_members or m_items, and
// shrinks scratch back to the parent's entries. An inner container closes first, so its entries
// come before its parent's. For [[1],2], node 0 is the outer array, 1 the inner one, and 2 and 3
// the numbers; m_items becomes 2, 1, 3, with the inner at first 0, count 1 and the outer at first
// 1, count 2. A stray close with no open container does nothing.
void LJSONValueBuilder::EndContainer() {
    if (m_stack.empty())
        return;
    Frame f = m_stack.back();
    m_stack.pop_back();
    auto& node = m_doc->m_nodes[f.node];
    if (f.isObject) {
        // Duplicates are dropped before count is taken, so count is the number of distinct names.
        RemoveDuplicateMembers(f.scratchStart);
        node.first = static_cast<std::uint32_t>(m_doc->m_members.size());
        node.count = static_cast<std::uint32_t>(m_scratchMembers.size() - f.scratchStart);
        m_doc->m_members.insert(m_doc->m_members.end(),
                                m_scratchMembers.begin() + static_cast<std::ptrdiff_t>(f.scratchStart),
                                m_scratchMembers.end());
        m_scratchMembers.resize(f.scratchStart);
    } else {
        node.first = static_cast<std::uint32_t>(m_doc->m_items.size());
        node.count = static_cast<std::uint32_t>(m_scratchItems.size() - f.scratchStart);
        m_doc->m_items.insert(m_doc->m_items.end(),
                              m_scratchItems.begin() + static_cast<std::ptrdiff_t>(f.scratchStart),
                              m_scratchItems.end());
        m_scratchItems.resize(f.scratchStart);
    }
}

void LJSONValueBuilder::OnEndObject(const LJSONTokenPos*) {
    if (!m_hasError)
        EndContainer();
}

void LJSONValueBuilder::OnEndArray(const LJSONTokenPos*) {
    if (!m_hasError)
        EndContainer();
}

void LJSONValueBuilder::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    std::uint32_t offset = 0, length = 0;
    // Decode first: AddNode consumes the pending member name, which lives in the same pool.
    if (!DecodeString(text, pos, offset, length))
        return;
    std::uint32_t node = AddNode(LJSONType::String, pos);
    m_doc->m_nodes[node].first = offset;
    m_doc->m_nodes[node].count = length;
}

void LJSONValueBuilder::OnInteger(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    std::uint32_t node = AddNode(LJSONType::Integer, pos);
    auto& digits = m_doc->m_digits;
    m_doc->m_nodes[node].first = static_cast<std::uint32_t>(digits.size());
    m_doc->m_nodes[node].count = static_cast<std::uint32_t>(pos->length);
    // Each UTF-16 unit of the token is narrowed to one char, so count equals the token's length
    // and the text stays as written, sign included.
    for (std::int32_t i = 0; i < pos->length; ++i)
        digits += static_cast<char>(text[i]);
}

void LJSONValueBuilder::OnDouble(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    // OnInteger has just appended this value's node as the last one in m_nodes, so retyping back()
    // marks the right node.
    OnInteger(text, pos);
    m_doc->m_nodes.back().type = LJSONType::Number;
}

void LJSONValueBuilder::OnTrue(const LJSONTokenPos* pos) {
    if (m_hasError)
        return;
    m_doc->m_nodes[AddNode(LJSONType::Boolean, pos)].flag = true;
}

void LJSONValueBuilder::OnFalse(const LJSONTokenPos* pos) {
    // The flag stays false from AddNodeAt's initializer, so false needs no store.
    if (!m_hasError)
        AddNode(LJSONType::Boolean, pos);
}

void LJSONValueBuilder::OnNull(const LJSONTokenPos* pos) {
    if (!m_hasError)
        AddNode(LJSONType::Null, pos);
}

// Takes at most 40 units of the offending text and stops at a NUL; a null text gives an empty
// string.
static std::u16string ErrorToken(const char16_t* text) {
    std::u16string t;
    if (!text)
        return t;
    for (int i = 0; i < 40 && text[i]; ++i)
        t += text[i];
    return t;
}

void LJSONValueBuilder::OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) {
    // A nesting error's text is already the full message and is kept without a prefix. Neither
    // error handler checks m_hasError, because Fail keeps the first error anyway.
    if (IsJSONNestingError(text)) {
        Fail(text, pos ? pos->line : 0, pos ? pos->column : 0);
        return;
    }
    Fail((extraContent ? u"Unexpected content after the value: " : u"Unexpected character(s): ") +
             ErrorToken(text),
         pos ? pos->line : 0, pos ? pos->column : 0);
}

void LJSONValueBuilder::OnLexerError(const char16_t* text, const LJSONTokenPos* pos) {
    Fail(u"Unexpected character(s): " + ErrorToken(text), pos ? pos->line : 0, pos ? pos->column : 0);
}
