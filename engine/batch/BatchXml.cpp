#include "engine/batch/BatchXml.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

namespace qv::batch {

const DOMElement* FirstElementBelow(const DOMElement* element, const char16_t* name) {
    if (!element)
        return nullptr;
    DOMNodeList* found = element->getElementsByTagName(name);
    DOMNode* first = found ? found->item(0) : nullptr;
    return first && first->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<const DOMElement*>(first)
                                                                  : nullptr;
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
        if (value > INT32_MAX + std::int64_t{1})
            value = INT32_MAX + std::int64_t{1};
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

void ReadIntAttribute(const DOMElement* element, const char16_t* name, std::int32_t& value) {
    const XMLCh* text = element ? element->getAttribute(name) : nullptr;
    if (text && *text)
        value = ParseLeadingInt(text);
}

BatchXMLWriter::BatchXMLWriter() : m_serializer(false) {
    m_serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    m_serializer.setNewLine(u"\n");
    m_output = DOMImplementation::getImplementation()->createLSOutput();
    m_output->setByteStream(&m_target);
    m_output->setEncoding(u"UTF-8");
}

BatchXMLWriter::~BatchXMLWriter() {
    m_output->release();
}

bool BatchXMLWriter::Append(const DOMNode* node, int level, std::string& out) {
    m_target.m_out = &out;
    const bool ok = m_serializer.WriteAtLevel(node, level, m_output);
    m_target.m_out = nullptr;
    return ok;
}

} // namespace qv::batch
