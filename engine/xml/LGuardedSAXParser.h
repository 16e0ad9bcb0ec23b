// The engine's SAX1 parser for outside input: Xerces' SAX parser with the nesting limit of
// LNestingDepthGuard. The guard hears of every start tag, also while the parser has no
// document handler of its own.
#pragma once

#include <memory>

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>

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

// The nesting limit's refusal in one document, found by a quick parse of it alone (no
// namespaces, no validation, no external DTD, stopping at its first fatal error); null when the
// document stays within the limit or cannot be read. Schema documents are read by a parser of
// the library's own, which no guard reaches: they are checked with this first.
std::unique_ptr<xercesc::SAXParseException> FindNestingRefusal(const xercesc::InputSource& source);
