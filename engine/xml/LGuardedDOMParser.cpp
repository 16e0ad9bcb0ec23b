#include "engine/xml/LGuardedDOMParser.h"

#include <xercesc/internal/XMLScanner.hpp>

using namespace xercesc;

void LGuardedDOMParser::startDocument() {
    // Asked per parse: a subclass may have replaced the scanner.
    m_guard.Attach(this, getScanner()->getLocator());
    m_guard.Reset();
    XercesDOMParser::startDocument();
}

void LGuardedDOMParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                     const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                                     const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    // Before the element joins the tree: a refused element is not built. An empty element
    // counts as well: the base class ends it through endElement.
    m_guard.Enter(false);
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
}

void LGuardedDOMParser::endElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                   const bool isRoot, const XMLCh* const elemPrefix) {
    XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    m_guard.Leave();
}
