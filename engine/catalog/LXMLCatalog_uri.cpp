/*
 * Reads and writes a uri entry as the name and uri attributes of its element, the pair that
 * namespace and address lookups compare and return.
 */
#include "engine/catalog/LXMLCatalog_uri.h"

using namespace xercesc;

bool LXMLCatalog_uri::Read(const DOMElement* element) {
    if (!element)
        return false;
    const XMLCh* name = element->getAttribute(u"name");
    const XMLCh* uri = element->getAttribute(u"uri");
    m_name = name ? name : u"";
    m_uri = uri ? uri : u"";
    return true;
}

DOMElement* LXMLCatalog_uri::Write(DOMDocument* document) const {
    if (!document)
        return nullptr;
    DOMElement* element = document->createElement(u"uri");
    element->setAttribute(u"name", m_name.c_str());
    element->setAttribute(u"uri", m_uri.c_str());
    return element;
}
