#include "engine/xml/LGuardedSAXParser.h"

#include <xercesc/internal/XMLScanner.hpp>

using namespace xercesc;

LGuardedSAXParser::LGuardedSAXParser(XMLValidator* validator, MemoryManager* manager, XMLGrammarPool* pool)
    : SAXParser(validator, manager, pool), m_guard(this, getScanner().getLocator()) {
    m_guard.AttachScanner(const_cast<XMLScanner*>(&getScanner()));
    installAdvDocHandler(&m_guard);
}

LGuardedSAXParser::~LGuardedSAXParser() {
    removeAdvDocHandler(&m_guard);
}
