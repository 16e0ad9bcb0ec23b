/*
 * Runs the DOM parser's events through the nesting guard and the expansion guard, and filters
 * messages when only undeclared entities matter. startDocument attaches both guards to the current
 * scanner and clears their counts and the content flag. startElement sets the flag that the
 * resolver reads. Each handler calls a guard before the base class when a refused part must not
 * reach the tree, and after it otherwise.
 */
#include "engine/xml/LGuardedDOMParser.h"

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "engine/xml/ParserErrorSeverity.h"

using namespace xercesc;

const Locator* LGuardedDOMParser::GetLocator() const {
    return getScanner()->getLocator();
}

void LGuardedDOMParser::startDocument() {
    // Asked per parse: a subclass may have replaced the scanner.
    m_guard.Attach(this, getScanner()->getLocator());
    m_guard.AttachScanner(getScanner());
    m_guard.startDocument();
    m_expansionGuard.Attach(this, getScanner()->getLocator());
    m_expansionGuard.Reset();
    m_contentStarted = false;
    XercesDOMParser::startDocument();
}

void LGuardedDOMParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                     const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                                     const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    // Set at the root's start tag; from then on the resolver treats requests as entities of the
    // content.
    m_contentStarted = true;
    // Before the element joins the tree: a refused element is not built.
    m_guard.Enter(isEmpty, attrList, attrCount);
    m_expansionGuard.StartTag(elemDecl, attrList, attrCount);
    // The base class ends an empty element at once, through endElement.
    m_endingEmpty = isEmpty;
    XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    // Cleared so that the end tag of a later non-empty element leaves its level.
    m_endingEmpty = false;
}

void LGuardedDOMParser::endElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                   const bool isRoot, const XMLCh* const elemPrefix) {
    XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    // An empty element never entered a level.
    if (!m_endingEmpty)
        m_guard.Leave();
}

void LGuardedDOMParser::docCharacters(const XMLCh* const chars, const XMLSize_t length,
                                      const bool cdataSection) {
    // Counted before the text joins the tree.
    m_expansionGuard.Text(length);
    XercesDOMParser::docCharacters(chars, length, cdataSection);
}

void LGuardedDOMParser::ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                                            const bool cdataSection) {
    m_expansionGuard.Text(length);
    XercesDOMParser::ignorableWhitespace(chars, length, cdataSection);
}

void LGuardedDOMParser::entityDecl(const DTDEntityDecl& entityDecl, const bool isPEDecl,
                                   const bool isIgnored) {
    XercesDOMParser::entityDecl(entityDecl, isPEDecl, isIgnored);
    // Given to the guard after the base class has handled the declaration.
    m_expansionGuard.EntityDeclared(entityDecl, isPEDecl);
}

void LGuardedDOMParser::startEntityReference(const XMLEntityDecl& entDecl) {
    // Before the entity's text joins the tree.
    m_expansionGuard.EnterEntity(entDecl);
    XercesDOMParser::startEntityReference(entDecl);
}

void LGuardedDOMParser::endEntityReference(const XMLEntityDecl& entDecl) {
    XercesDOMParser::endEntityReference(entDecl);
    // The guard closes the entity only after the base class has finished its part of the
    // reference.
    m_expansionGuard.LeaveEntity();
}

void LGuardedDOMParser::ReadEntitiesOfExternalDTD(LExternalDTDResolver& resolver) {
    // Val_Auto validates only when the document has a grammar, so a document without a DTD parses
    // as before.
    setLoadExternalDTD(true);
    setValidationScheme(Val_Auto);
    setXMLEntityResolver(&resolver);
    // Must come before the parse: the resolver reads this flag to tell DTD requests from content
    // requests.
    resolver.Attach(&m_contentStarted);
    m_entityValidityOnly = true;
}

void LGuardedDOMParser::error(const unsigned int code, const XMLCh* const domain,
                              const XMLErrorReporter::ErrTypes type, const XMLCh* const text,
                              const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
                              const XMLFileLoc column) {
    // Only other validity messages are dropped; the undeclared-entity message and all
    // well-formedness errors pass.
    if (m_entityValidityOnly && IsOtherValidityMessage(code, domain))
        return;
    // The callback passes the message on with the severity ReportWithEngineSeverity chose.
    ReportWithEngineSeverity(
        code, domain, type, text, [&](XMLErrorReporter::ErrTypes severity, const XMLCh* message) {
            XercesDOMParser::error(code, domain, severity, message, systemId, publicId, line, column);
        });
}
