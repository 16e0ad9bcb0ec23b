/*
 * Reads and writes a rewriteURI entry as the uriStartString and rewritePrefix attributes of its
 * element, the pair MapURI uses to rewrite address prefixes.
 */
#include "engine/catalog/LXMLCatalog_rewriteURI.h"

using namespace xercesc;

bool LXMLCatalog_rewriteURI::Read(const DOMElement* element) {
    if (!element)
        return false;
    const XMLCh* start = element->getAttribute(u"uriStartString");
    const XMLCh* prefix = element->getAttribute(u"rewritePrefix");
    m_uriStart = start ? start : u"";
    m_rewritePrefix = prefix ? prefix : u"";
    return true;
}

DOMElement* LXMLCatalog_rewriteURI::Write(DOMDocument* document) const {
    if (!document)
        return nullptr;
    // The element is built detached for the caller to append; an empty text is written as an empty
    // attribute.
    DOMElement* element = document->createElement(u"rewriteURI");
    element->setAttribute(u"uriStartString", m_uriStart.c_str());
    element->setAttribute(u"rewritePrefix", m_rewritePrefix.c_str());
    return element;
}
