/*
 * Handles values, node types and allocation for the XML box accessor. SetValue keeps entity
 * references in step with edits and undo through a small history of earlier values. The type
 * tables map node types to the labels and indices the type box offers. XMLReferenceLengthAt is the
 * one scanner for "&name;", used both to read remembered references and to find them in a new
 * value.
 */
#include "grid/core/LGridBoxXMLDataAccessor.h"

#include <algorithm>
#include <string_view>

#include "grid/core/LGridBlockPool.h"
#include "json/tree/LGridBoxDataAccessorEvents.h"

namespace {

struct TypeEntry {
    int type;
    const char16_t* label;
};
// The type list in the order the type box offers it.
constexpr TypeEntry kTypeList[] = {
    {kXMLTypeAttribute, u"Attr"},    {kXMLTypeText, u"Txt"},        {kXMLTypeProcessingInstruction, u"PI"},
    {kXMLTypeCData, u"CData"},       {kXMLTypeComment, u"Comment"}, {kXMLTypeDocumentType, u"DTD"},
    {kXMLTypeNotation, u"Notation"},
};

// Accepts ASCII letters, '_', ':' and every code unit from 0xC0 up as the first character of a
// reference name.
bool IsNameStart(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= 0xC0;
}

// Adds digits, '-', '.' and 0xB7 to the start characters for the rest of a name.
bool IsNameChar(char16_t c) {
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

} // namespace

void* LGridBoxXMLDataAccessor::operator new(std::size_t size) {
    return AllocateFromGridPool<LGridBoxXMLDataAccessor>(size);
}

void LGridBoxXMLDataAccessor::operator delete(void* accessor, std::size_t size) {
    FreeToGridPool<LGridBoxXMLDataAccessor>(accessor, size);
}

// Needs the '&', one name-start character and at least one more unit after it. For example "&amp;"
// at 0 scans the name up to 4, finds ';' there and returns 5, while "&amp" and "& x;" return 0.
std::size_t XMLReferenceLengthAt(std::u16string_view text, std::size_t position) {
    if (position + 2 >= text.size() || text[position] != u'&' || !IsNameStart(text[position + 1]))
        return 0;
    std::size_t end = position + 2;
    while (end < text.size() && IsNameChar(text[end]))
        ++end;
    return end < text.size() && text[end] == u';' ? end + 1 - position : 0;
}

void LGridBoxXMLDataAccessor::SetValue(const char16_t* text) {
    std::u16string value = text != nullptr ? text : u"";
    // An unchanged value skips both branches, yet the listener is still told below.
    if (value != m_value && m_references == nullptr) {
        // Nothing held references: none to give back or keep.
        m_value = std::move(value);
    } else if (value != m_value) {
        std::vector<Held>& history = m_references->history;
        // A value this accessor held before (an undo) gets its references back as they were.
        auto known = std::find_if(history.begin(), history.end(),
                                  [&](const Held& held) { return held.value == value; });
        std::vector<std::uint32_t> references;
        if (known != history.end()) {
            references = known->references;
        } else {
            // Otherwise a reference is kept only where the new text spells an "&name;" already
            // held as a reference in the current value or in any history entry; every other '&'
            // stays plain text. For example, current "&c; x" with offset {0} and new "y &c; &d;"
            // give offsets {2}, found in ascending order.
            std::vector<std::u16string> names;
            auto addNames = [&](const std::u16string& held, const std::vector<std::uint32_t>& offsets) {
                for (std::uint32_t at : offsets)
                    names.emplace_back(held.substr(at, XMLReferenceLengthAt(held, at)));
            };
            addNames(m_value, m_references->current);
            for (const Held& held : history)
                addNames(held.value, held.references);
            for (std::size_t at = value.find(u'&'); !names.empty() && at != std::u16string::npos;
                 at = value.find(u'&', at + 1)) {
                const std::size_t length = XMLReferenceLengthAt(value, at);
                if (length != 0 && std::find(names.begin(), names.end(),
                                             std::u16string_view(value).substr(at, length)) != names.end())
                    references.push_back(static_cast<std::uint32_t>(at));
            }
        }
        // Only a value that held references goes into the history. Once 8 are kept the oldest is
        // dropped, so a value from further back gets its references from the name scan instead.
        if (!m_references->current.empty()) {
            if (history.size() >= kHistory)
                history.erase(history.begin());
            history.push_back({std::move(m_value), std::move(m_references->current)});
        }
        m_value = std::move(value);
        m_references->current = std::move(references);
    }
    // Fires on every call, an unchanged text included, so the box measures its row again.
    if (m_events != nullptr)
        m_events->OnAccessorChanged();
}

// Assigns without telling the listener. The reference store is made only when there are offsets;
// empty offsets on an accessor that has a store clear its current list but keep its history.
void LGridBoxXMLDataAccessor::SetValueWithReferences(std::u16string value,
                                                     std::vector<std::uint32_t> references) {
    m_value = std::move(value);
    if (!references.empty() && m_references == nullptr)
        m_references = std::make_unique<ReferenceData>();
    if (m_references != nullptr)
        m_references->current = std::move(references);
}

// A token equal to the value needs no keeping. Otherwise the pair ties the token to the value as
// it is now, so GetReadToken stops returning it once the value changes.
void LGridBoxXMLDataAccessor::KeepReadToken(std::u16string token) {
    if (token == m_value) {
        m_read.reset();
        return;
    }
    m_read = std::make_unique<ReadToken>(ReadToken{m_value, std::move(token)});
}

const std::vector<std::uint32_t>& LGridBoxXMLDataAccessor::References() const {
    static const std::vector<std::uint32_t> kNone;
    // A static empty list is returned when no reference store was ever made.
    return m_references != nullptr ? m_references->current : kNone;
}

const char16_t* LGridBoxXMLDataAccessor::GetValueTypeLabel() const {
    for (const TypeEntry& entry : kTypeList)
        if (entry.type == m_valueType)
            return entry.label;
    // A type not in the list, such as element, declaration, entity reference or none, gets the
    // empty label.
    return u"";
}

const char16_t* LGridBoxXMLDataAccessor::GetValueTypeLabelAt(int index) const {
    // The bound of 7 matches the entries of kTypeList and GetValueTypeCount.
    return index >= 0 && index < 7 ? kTypeList[index].label : u"";
}

int LGridBoxXMLDataAccessor::ValueTypeFromIndex(int index) const {
    return index >= 0 && index < 7 ? kTypeList[index].type : kXMLTypeNone;
}
