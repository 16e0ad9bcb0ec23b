/*
 * Reads values out of batch settings XML and writes DOM nodes back as UTF-8 text. Element lookup
 * walks the DOM tree directly in document order, with a callback deciding when to stop. Numbers
 * come in a lenient form for attributes and a strict one for whole values. BatchXMLWriter sends
 * the serializer's output through a target that points at the caller's string only while an Append
 * call runs.
 */
#include "engine/batch/BatchXml.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace qv::batch {

// Walked by hand: every list the library hands out joins a pool of the document whose lookup
// slows with each one, so a list per unit makes a file of many units take quadratic time.
void ForEachElementBelow(const DOMElement* element, const char16_t* name,
                         const std::function<bool(const DOMElement*)>& visit) {
    if (!element)
        return;
    const DOMNode* node = element->getFirstChild();
    while (node) {
        if (node->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(node->getNodeName(), name) &&
            !visit(static_cast<const DOMElement*>(node)))
            return;
        // Document order: into the children, else on to the next sibling here or above.
        if (const DOMNode* child = node->getFirstChild()) {
            node = child;
            continue;
        }
        // Climbs until an ancestor has a next sibling. Stopping at element keeps the walk inside
        // its subtree.
        while (node != element && !node->getNextSibling())
            node = node->getParentNode();
        // Arriving back at element means the whole subtree has been visited.
        node = node == element ? nullptr : node->getNextSibling();
    }
}

const DOMElement* FirstElementBelow(const DOMElement* element, const char16_t* name) {
    const DOMElement* first = nullptr;
    ForEachElementBelow(element, name, [&](const DOMElement* found) {
        first = found;
        // Returning false ends the walk at the first match.
        return false;
    });
    return first;
}

std::u16string AttributeText(const DOMElement* element, const char16_t* name) {
    const XMLCh* value = element ? element->getAttribute(name) : nullptr;
    return value ? std::u16string(value) : std::u16string();
}

std::int32_t ParseLeadingInt(std::u16string_view text) {
    std::size_t i = 0;
    // The blanks of the C runtime's isspace.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Capping at 2^31 keeps the 64-bit value from overflowing on long digit runs. It still
        // lets "-2147483648" reach INT32_MIN, while a positive 2147483648 is cut to INT32_MAX
        // below. So "99999999999" gives INT32_MAX and "-99999999999" gives INT32_MIN.
        if (value > INT32_MAX + std::int64_t{1})
            value = INT32_MAX + std::int64_t{1};
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

bool ParseWholeInt(std::u16string_view text, std::int32_t& value) {
    // Only these four blanks count here. ParseLeadingInt also skips vertical tab and form feed.
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    std::size_t i = 0, end = text.size();
    while (i < end && blank(text[i]))
        ++i;
    while (end > i && blank(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // A lone sign or text made only of blanks has no digits and fails, as "-" or "  " do.
    if (i == end)
        return false;
    std::int64_t number = 0;
    for (; i < end; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        number = number * 10 + (text[i] - u'0');
        // Stopping at 2^31 keeps the running number within 64 bits. The range check below then
        // admits exactly INT32_MIN and nothing beyond it.
        if (number > INT32_MAX + std::int64_t{1})
            return false;
    }
    if (negative)
        number = -number;
    if (number > INT32_MAX || number < INT32_MIN)
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

void ReadIntAttribute(const DOMElement* element, const char16_t* name, std::int32_t& value) {
    const XMLCh* text = element ? element->getAttribute(name) : nullptr;
    // An empty attribute is skipped, so value keeps what it held. ParseLeadingInt would have made
    // it 0.
    if (text && *text)
        value = ParseLeadingInt(text);
}

BatchXMLWriter::BatchXMLWriter() : m_serializer(false) {
    // Pretty-printing is set only when the serializer accepts that parameter. The output object
    // writes into m_target, which passes the bytes on to whatever string Append points it at.
    m_serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    m_serializer.setNewLine(u"\n");
    m_output = DOMImplementation::getImplementation()->createLSOutput();
    m_output->setByteStream(&m_target);
    m_output->setEncoding(u"UTF-8");
}

BatchXMLWriter::~BatchXMLWriter() {
    // The output came from the DOM implementation's createLSOutput, so it is released through the
    // library, not deleted.
    m_output->release();
}

bool BatchXMLWriter::Append(const DOMNode* node, int level, std::string& out) {
    // The target points at the caller's string only for this call. It is cleared again so no
    // pointer to that string is kept once Append returns.
    m_target.m_out = &out;
    const bool ok = m_serializer.WriteAtLevel(node, level, m_output);
    m_target.m_out = nullptr;
    return ok;
}

} // namespace qv::batch
