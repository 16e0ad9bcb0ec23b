// The engine's DOM parser for outside input: Xerces' DOM parser with the nesting limit of
// LNestingDepthGuard, so that every DOM the engine builds stays within it.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "engine/xml/LNestingDepthGuard.h"

class LGuardedDOMParser : public xercesc::XercesDOMParser {
public:
    explicit LGuardedDOMParser(xercesc::XMLValidator* validator = nullptr,
                               xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager,
                               xercesc::XMLGrammarPool* pool = nullptr)
        : XercesDOMParser(validator, manager, pool), m_guard(this) {}

    void startDocument() override;
    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;

private:
    LNestingDepthGuard m_guard;
    bool m_endingEmpty = false;
};
