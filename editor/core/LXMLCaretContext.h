// Where a position stands in an XML text: the start tags that enclose it, found by a scan that
// runs backwards from the position in time slices, and what the schema says about the innermost
// of them. The scan fills the tags; the document's schema lookup fills the schema facts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "editor/core/LSchemaEntryInfo.h"

// Characters met by the backward scan: the component's bytes, last byte first.
struct LXMLReversedText {
    std::string m_reversed;
    // Free for the lookup (for instance the name in reading order); the scan leaves it empty.
    std::u16string m_text;

    // The bytes in reading order.
    std::string Forward() const { return std::string(m_reversed.rbegin(), m_reversed.rend()); }
};

struct LXMLCaretTag {
    // The order in which the scan found the tag (0 first).
    std::int32_t m_sequence = 0;
    // The characters in tag and tag-end style, from the tag's end back to its '<'; attribute
    // names and values are not among them.
    std::string m_reversedChars;
    std::u16string m_text;
    std::vector<LXMLReversedText> m_attributeNames;
    std::vector<LXMLReversedText> m_attributeValues;

    // The tag characters in reading order ("<a>", "</a>", "<a/>", "<p:a").
    std::string TagText() const { return std::string(m_reversedChars.rbegin(), m_reversedChars.rend()); }
    // The name without '<', '/' and '>' (UTF-8, prefix kept).
    std::string Name() const {
        std::string name;
        for (auto it = m_reversedChars.rbegin(); it != m_reversedChars.rend(); ++it)
            if (*it != '<' && *it != '/' && *it != '>')
                name += *it;
        return name;
    }
    bool IsEndTag() const {
        return m_reversedChars.size() >= 2 && m_reversedChars[m_reversedChars.size() - 2] == '/';
    }
    // Ends in "/>" (trailing '>' characters aside).
    bool IsEmptyElementTag() const {
        std::size_t i = 0;
        while (i < m_reversedChars.size() && m_reversedChars[i] == '>')
            ++i;
        return i > 0 && i < m_reversedChars.size() && m_reversedChars[i] == '/';
    }
};

struct LXMLCaretContext {
    // The position (component bytes) the scan works towards; -1: no scan.
    std::int32_t m_target = -1;
    // The next position to examine, counting down; the scan is complete at 0.
    std::int32_t m_scanPosition = 0;
    // The target lay inside a tag name; the scan started at the end of that name.
    bool m_startedInTagName = false;
    // The first tag found in the first slice was a start tag.
    bool m_nearestIsStartTag = false;
    // The document's change counter when the scan began.
    std::uint64_t m_changeCount = 0;
    // Millisecond ticks: when the scan began; when the current slice began.
    std::uint32_t m_startTick = 0;
    std::uint32_t m_sliceTick = 0;
    // The scan reached the start of the text.
    bool m_complete = false;
    // The schema lookup for the innermost open element succeeded.
    bool m_schemaInfoFound = false;
    // Start tags that enclose the target, innermost first.
    std::vector<LXMLCaretTag> m_openStartTags;
    // End tags no start tag has matched yet, in the order found.
    std::vector<LXMLCaretTag> m_pendingEndTags;
    // Namespace URI -> the prefix the document uses for it (filled by the schema lookup).
    std::map<std::u16string, std::u16string> m_prefixes;
    // The innermost element's schema facts.
    LSchemaElementInfo m_elementInfo;
    // Filled by the schema lookup; -1 when unset.
    std::int32_t m_contentIndex = -1;
    std::vector<LSchemaElementInfo> m_allowedChildren;
    std::u16string m_text;
    std::vector<LSchemaAttributeInfo> m_allowedAttributes;

    // Back to the state of a new context.
    void Reset() {
        m_target = -1;
        m_scanPosition = 0;
        m_startedInTagName = false;
        m_nearestIsStartTag = false;
        m_changeCount = 0;
        m_startTick = 0;
        m_sliceTick = 0;
        m_complete = false;
        m_schemaInfoFound = false;
        m_openStartTags.clear();
        m_pendingEndTags.clear();
        m_prefixes.clear();
        m_elementInfo.Clear();
        m_contentIndex = -1;
        m_allowedChildren.clear();
        m_text.clear();
        m_allowedAttributes.clear();
    }
};
