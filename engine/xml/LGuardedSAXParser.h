// The engine's SAX1 parser for outside input: Xerces' SAX parser with the nesting limit of
// LNestingDepthGuard and the entity amplification limit of LEntityExpansionGuard. The guards
// hear of every start tag, also while the parser has no document handler of its own.
#pragma once

#include <xercesc/parsers/SAXParser.hpp>

#include "engine/xml/LEntityExpansionGuard.h"
#include "engine/xml/LNestingDepthGuard.h"

class LGuardedSAXParser : public xercesc::SAXParser {
public:
    explicit LGuardedSAXParser(xercesc::XMLValidator* validator = nullptr,
                               xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager,
                               xercesc::XMLGrammarPool* pool = nullptr);
    ~LGuardedSAXParser() override;

    // The scanner, for handlers that need its namespace URIs or its place.
    const xercesc::XMLScanner& GetScanner() const { return getScanner(); }
    // The grammars of the parse.
    xercesc::GrammarResolver* GetGrammarResolver() const { return getGrammarResolver(); }

    // The caller's DTD handler; the parser keeps hearing of the declarations itself.
    void setDTDHandler(xercesc::DTDHandler* const handler) override;
    // The values of the parameter entities the DTD declares, to the expansion guard.
    void entityDecl(const xercesc::DTDEntityDecl& entityDecl, const bool isPEDecl,
                    const bool isIgnored) override;
    // Reports the parser's messages with the engine's severity (ParserErrorSeverity.h).
    void error(const unsigned int code, const XMLCh* const domain,
               const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
               const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
               const XMLFileLoc column) override;

private:
    LNestingDepthGuard m_guard;
    LEntityExpansionGuard m_expansionGuard;
};
