/*
 * A SAX2 reader for outside input that records the XML declaration and DOCTYPE in public members.
 * The constructor installs a forwarding DTD handler and both guards as advanced document handlers.
 * Each event override first calls the base reader, then records or passes on what it saw. Errors
 * go through ReportWithEngineSeverity, and ReadEntitiesOfExternalDTD narrows them to entity
 * validity. m_contentStarted is cleared by startDocument and set by startElement, and the external
 * DTD resolver reads it through a pointer.
 */
#include "engine/xml/LSAXParser.h"

#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ParserErrorSeverity.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// A null string becomes empty, so the recorded members never hold null.
std::u16string Text(const XMLCh* text) {
    return text ? std::u16string(text) : std::u16string();
}

} // namespace

LSAXParser::LSAXParser(MemoryManager* manager) : SAX2XMLReaderImpl(manager, nullptr) {
    LXercesPlatform::ConfigureForOutsideInput(*this);
    // The base's setter is called directly because this class's override only stores the caller's
    // handler; the reader itself always holds m_dtdHandler.
    SAX2XMLReaderImpl::setDTDHandler(&m_dtdHandler);
    // AttachTo must run first: it sets the reporter and locator that the expansion guard then
    // copies, so both guards report through the same parser and place.
    m_depthGuard.AttachTo(*this);
    installAdvDocHandler(&m_depthGuard);
    m_expansionGuard.Attach(m_depthGuard.GetReporter(), m_depthGuard.GetLocator());
    installAdvDocHandler(&m_expansionGuard);
}

void LSAXParser::entityDecl(const DTDEntityDecl& entityDecl, const bool isPEDecl, const bool isIgnored) {
    SAX2XMLReaderImpl::entityDecl(entityDecl, isPEDecl, isIgnored);
    // The guard is told after the base reader has taken the declaration, with isPEDecl telling
    // parameter entities from general ones.
    m_expansionGuard.EntityDeclared(entityDecl, isPEDecl);
}

void LSAXParser::setDTDHandler(DTDHandler* const handler) {
    // The base reader is not touched, so it keeps forwarding through m_dtdHandler; a null handler
    // just stops the forwarding.
    m_callerDTDHandler = handler;
    m_dtdHandler.m_target = handler;
}

LSAXParser::~LSAXParser() = default;

// Nothing else clears these members; startDocument leaves them alone, so values from an earlier
// document stay until this is called.
void LSAXParser::ForgetDocument() {
    m_hasDOCTYPE = false;
    m_doctypePrefix.clear();
    m_doctypeName.clear();
    m_publicId.clear();
    m_systemId.clear();
    m_version.clear();
    m_encoding.clear();
    m_standalone.clear();
    m_actualEncoding.clear();
}

void LSAXParser::XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
                         const XMLCh* const standaloneStr, const XMLCh* const actualEncodingStr) {
    SAX2XMLReaderImpl::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncodingStr);
    m_version = Text(versionStr);
    m_encoding = Text(encodingStr);
    m_standalone = Text(standaloneStr);
    m_actualEncoding = Text(actualEncodingStr);
}

void LSAXParser::doctypeDecl(const DTDElementDecl& elemDecl, const XMLCh* const publicId,
                             const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) {
    SAX2XMLReaderImpl::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
    m_hasDOCTYPE = true;
    m_publicId = Text(publicId);
    m_systemId = Text(systemId);
    const QName* name = elemDecl.getElementName();
    m_doctypePrefix = name ? Text(name->getPrefix()) : std::u16string();
    // Without a QName the whole name stands as the DOCTYPE name and the prefix is empty.
    m_doctypeName = name ? Text(name->getLocalPart()) : Text(elemDecl.getFullName());
}

void LSAXParser::ReadEntitiesOfExternalDTD(LExternalDTDResolver& resolver) {
    // Loads the external DTD and validates, but dynamically, so validation runs only when a
    // grammar is found.
    setFeature(XMLUni::fgXercesLoadExternalDTD, true);
    setFeature(XMLUni::fgSAX2CoreValidation, true);
    setFeature(XMLUni::fgXercesDynamic, true);
    setXMLEntityResolver(&resolver);
    // The resolver gets a pointer to m_contentStarted, which tells it whether the first start tag
    // has been seen.
    resolver.Attach(&m_contentStarted);
    m_entityValidityOnly = true;
}

void LSAXParser::startDocument() {
    // Cleared before the base reader passes on the event, so handlers it calls already see the new
    // document as not started.
    m_contentStarted = false;
    SAX2XMLReaderImpl::startDocument();
}

void LSAXParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                              const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                              const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    m_contentStarted = true;
    SAX2XMLReaderImpl::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
}

void LSAXParser::error(const unsigned int code, const XMLCh* const domain,
                       const XMLErrorReporter::ErrTypes type, const XMLCh* const text,
                       const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
                       const XMLFileLoc column) {
    // Once entity validity alone is wanted, the other validity messages are dropped before they
    // reach the base reader or any error handler.
    if (m_entityValidityOnly && IsOtherValidityMessage(code, domain))
        return;
    ReportWithEngineSeverity(
        code, domain, type, text, [&](XMLErrorReporter::ErrTypes severity, const XMLCh* message) {
            // The base reader reports with the engine's severity and message in place of the
            // scanner's.
            SAX2XMLReaderImpl::error(code, domain, severity, message, systemId, publicId, line, column);
        });
}
