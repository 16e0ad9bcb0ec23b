/*
 * Reads and writes the three attributes a batch unit stores for Schematron validation: the schema
 * path, the association instruction's target and the engine. Neither method touches the other
 * settings.
 */
#include "engine/schematron/LSchematronSettings.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "platform/AsciiText.h"

using namespace xercesc;

namespace {

// An attribute that is absent gives an empty string, so Read never stores a null.
std::u16string AttributeText(const DOMElement* element, const char16_t* name) {
    const XMLCh* value = element->getAttribute(name);
    return value ? std::u16string(value) : std::u16string();
}

} // namespace

bool LSchematronSettings::Read(const DOMElement* element) {
    if (!element)
        return false;
    m_schemaPath = AttributeText(element, u"schema");
    m_piName = AttributeText(element, u"pi_name");
    const std::u16string engine = AttributeText(element, u"engine");
    // Names are compared without regard to case, so "Saxon" and "SAXON" both give kEngineSaxon. A
    // missing or unknown name gives kEngineNone rather than keeping the earlier value.
    if (qv::EqualsAsciiNoCase(engine, u"altovaxml"))
        m_engine = kEngineAltovaXML;
    else if (qv::EqualsAsciiNoCase(engine, u"saxon"))
        m_engine = kEngineSaxon;
    else
        m_engine = kEngineNone;
    return true;
}

DOMElement* LSchematronSettings::Write(DOMElement* parent) const {
    if (!parent || !parent->getOwnerDocument())
        return nullptr;
    try {
        DOMElement* element = parent->getOwnerDocument()->createElement(u"schematron_settings");
        element->setAttribute(u"schema", m_schemaPath.c_str());
        element->setAttribute(u"pi_name", m_piName.c_str());
        // kEngineNone writes no engine attribute, and Read turns its absence back into
        // kEngineNone. Schema and pi_name are always written, even when empty.
        if (m_engine == kEngineAltovaXML)
            element->setAttribute(u"engine", u"altovaxml");
        else if (m_engine == kEngineSaxon)
            element->setAttribute(u"engine", u"saxon");
        parent->appendChild(element);
        return element;
    } catch (const DOMException&) {
        return nullptr;
    } catch (const XMLException&) {
        return nullptr;
    }
}
