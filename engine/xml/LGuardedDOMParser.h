// The engine's DOM parser for outside input: Xerces' DOM parser with the nesting limit of
// LNestingDepthGuard and the entity amplification limit of LEntityExpansionGuard, so that every
// DOM the engine builds stays within them.
#pragma once

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "engine/xml/LEntityExpansionGuard.h"
#include "engine/xml/LExternalDTDResolver.h"
#include "engine/xml/LNestingDepthGuard.h"

class LGuardedDOMParser : public xercesc::XercesDOMParser {
public:
    explicit LGuardedDOMParser(xercesc::XMLValidator* validator = nullptr,
                               xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager,
                               xercesc::XMLGrammarPool* pool = nullptr)
        : XercesDOMParser(validator, manager, pool), m_guard(this) {}

    // Reads the document's external DTD through resolver, so its entities are expanded and an
    // undeclared reference is an error (LExternalDTDResolver.h); other validity messages are
    // dropped.
    void ReadEntitiesOfExternalDTD(LExternalDTDResolver& resolver);

    // The grammars of the parse, and where the parse is.
    xercesc::GrammarResolver* GetGrammarResolver() const { return getGrammarResolver(); }
    const xercesc::Locator* GetLocator() const;

    void startDocument() override;
    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override;
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                             const bool cdataSection) override;
    void XMLDecl(const XMLCh* const version, const XMLCh* const encoding, const XMLCh* const standalone,
                 const XMLCh* const actualEncoding) override {
        XercesDOMParser::XMLDecl(version, encoding, standalone, actualEncoding);
        m_guard.XMLDecl(version, encoding, standalone, actualEncoding);
    }
    void startEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
    // The values of the parameter entities the DTD declares, to the expansion guard.
    void entityDecl(const xercesc::DTDEntityDecl& entityDecl, const bool isPEDecl,
                    const bool isIgnored) override;
    void endEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
    // Reports the parser's messages with the engine's severity (ParserErrorSeverity.h).
    void error(const unsigned int code, const XMLCh* const domain,
               const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
               const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
               const XMLFileLoc column) override;

protected:
    // The guards' part of a start tag, of the end tag of a non-empty element and of character
    // data, for a subclass that builds something other than the DOM from the events (and so
    // does not call this class's handlers).
    void GuardStartTag(const xercesc::XMLElementDecl& elemDecl,
                       const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount,
                       bool isEmpty) {
        m_guard.Enter(isEmpty, attrList, attrCount);
        m_expansionGuard.StartTag(elemDecl, attrList, attrCount);
    }
    void GuardEndTag() { m_guard.Leave(); }
    void GuardText(XMLSize_t length) { m_expansionGuard.Text(length); }

private:
    LNestingDepthGuard m_guard;
    LEntityExpansionGuard m_expansionGuard;
    bool m_endingEmpty = false;
    bool m_entityValidityOnly = false;
    bool m_contentStarted = false;
};
