#include "engine/xml/LGuardedDOMParser.h"

#include <xercesc/internal/XMLScanner.hpp>

using namespace xercesc;

void LGuardedDOMParser::startDocument() {
    // Asked per parse: a subclass may have replaced the scanner.
    m_guard.Attach(this, getScanner()->getLocator());
    m_guard.AttachScanner(getScanner());
    m_guard.Reset();
    XercesDOMParser::startDocument();
}

void LGuardedDOMParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                     const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                                     const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    // Before the element joins the tree: a refused element is not built.
    m_guard.Enter(isEmpty, attrList, attrCount);
    // The base class ends an empty element at once, through endElement.
    m_endingEmpty = isEmpty;
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    m_endingEmpty = false;
}

void LGuardedDOMParser::endElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                   const bool isRoot, const XMLCh* const elemPrefix) {
    XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    // An empty element never entered a level.
    if (!m_endingEmpty)
        m_guard.Leave();
}
