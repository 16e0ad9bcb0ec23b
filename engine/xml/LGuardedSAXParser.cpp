#include "engine/xml/LGuardedSAXParser.h"

#include <xercesc/internal/XMLScanner.hpp>

#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ParserErrorSeverity.h"

using namespace xercesc;

LGuardedSAXParser::LGuardedSAXParser(XMLValidator* validator, MemoryManager* manager, XMLGrammarPool* pool)
    : SAXParser(validator, manager, pool), m_guard(this, getScanner().getLocator()) {
    m_guard.AttachScanner(const_cast<XMLScanner*>(&getScanner()));
    installAdvDocHandler(&m_guard);
    m_expansionGuard.Attach(this, getScanner().getLocator());
    installAdvDocHandler(&m_expansionGuard);
}

LGuardedSAXParser::~LGuardedSAXParser() {
    removeAdvDocHandler(&m_expansionGuard);
    removeAdvDocHandler(&m_guard);
}

void LGuardedSAXParser::error(const unsigned int code, const XMLCh* const domain,
                              const XMLErrorReporter::ErrTypes type, const XMLCh* const text,
                              const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
                              const XMLFileLoc column) {
    ReportWithEngineSeverity(
        code, domain, type, text, [&](XMLErrorReporter::ErrTypes severity, const XMLCh* message) {
            SAXParser::error(code, domain, severity, message, systemId, publicId, line, column);
        });
}
