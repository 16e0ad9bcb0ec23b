/*
 * Equips the SAX parser with both guards as advanced document handlers. It also makes the parser
 * the scanner's doc type handler, so that entity declarations reach the expansion guard. The
 * destructor removes the handlers in the reverse order of their installation.
 */
#include "engine/xml/LGuardedSAXParser.h"

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ParserErrorSeverity.h"

using namespace xercesc;

LGuardedSAXParser::LGuardedSAXParser(XMLValidator* validator, MemoryManager* manager, XMLGrammarPool* pool)
    : SAXParser(validator, manager, pool), m_guard(this, getScanner().getLocator()) {
    // getScanner gives a const scanner, so the cast is needed to attach the guard and set the
    // handler.
    m_guard.AttachScanner(const_cast<XMLScanner*>(&getScanner()));
    // The scanner tells a SAX parser of declarations only for a DTD handler: the guard needs them.
    const_cast<XMLScanner&>(getScanner()).setDocTypeHandler(this);
    installAdvDocHandler(&m_guard);
    m_expansionGuard.Attach(this, getScanner().getLocator());
    installAdvDocHandler(&m_expansionGuard);
}

LGuardedSAXParser::~LGuardedSAXParser() {
    // Removed before the guards, which are members, are destroyed, so the parser keeps no pointer
    // to them.
    removeAdvDocHandler(&m_expansionGuard);
    removeAdvDocHandler(&m_guard);
}

void LGuardedSAXParser::setDTDHandler(DTDHandler* const handler) {
    SAXParser::setDTDHandler(handler);
    // Set again after the base class, so declarations keep reaching the guard whatever handler is
    // given, null included.
    const_cast<XMLScanner&>(getScanner()).setDocTypeHandler(this);
}

void LGuardedSAXParser::entityDecl(const DTDEntityDecl& entityDecl, const bool isPEDecl,
                                   const bool isIgnored) {
    SAXParser::entityDecl(entityDecl, isPEDecl, isIgnored);
    // Given to the guard after the base class has told the application's handler.
    m_expansionGuard.EntityDeclared(entityDecl, isPEDecl);
}

void LGuardedSAXParser::error(const unsigned int code, const XMLCh* const domain,
                              const XMLErrorReporter::ErrTypes type, const XMLCh* const text,
                              const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
                              const XMLFileLoc column) {
    // The callback passes the message on with the severity ReportWithEngineSeverity chose.
    ReportWithEngineSeverity(
        code, domain, type, text, [&](XMLErrorReporter::ErrTypes severity, const XMLCh* message) {
            SAXParser::error(code, domain, severity, message, systemId, publicId, line, column);
        });
}
