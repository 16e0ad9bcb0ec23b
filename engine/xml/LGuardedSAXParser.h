// The engine's SAX1 parser for outside input: Xerces' SAX parser with the nesting limit of
// LNestingDepthGuard. The guard hears of every start tag, also while the parser has no
// document handler of its own.
#pragma once

#include <xercesc/parsers/SAXParser.hpp>

#include "engine/xml/LNestingDepthGuard.h"

class LGuardedSAXParser : public xercesc::SAXParser {
public:
    explicit LGuardedSAXParser(xercesc::XMLValidator* validator = nullptr,
                               xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager,
                               xercesc::XMLGrammarPool* pool = nullptr);
    ~LGuardedSAXParser() override;

private:
    LNestingDepthGuard m_guard;
};
