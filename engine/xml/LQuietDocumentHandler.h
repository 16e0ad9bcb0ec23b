// A document handler for scans that want a few of the parser's events: the others do nothing.
#pragma once

#include <xercesc/framework/XMLDocumentHandler.hpp>

// Every XMLDocumentHandler event is overridden with an empty body, so a subclass overrides only
// the events it wants and the base's pure virtual functions are all met.
class LQuietDocumentHandler : public xercesc::XMLDocumentHandler {
public:
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    // End tags are dropped too, so a subclass that counts depth must override both this and
    // startElement.
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const) override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    // Holds no state of its own, so there is nothing to clear between documents.
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>&, const XMLSize_t, const bool,
                      const bool) override {}
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}
    // The XML declaration, and with it the declared encoding, is ignored.
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
};
