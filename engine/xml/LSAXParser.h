// The engine's SAX parser: a Xerces SAX2 reader set up for outside input that also keeps what
// it saw of the XML declaration and the DOCTYPE.
#pragma once

#include <string>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/xml/LEntityExpansionGuard.h"
#include "engine/xml/LExternalDTDResolver.h"
#include "engine/xml/LNestingDepthGuard.h"

class LSAXParser : public XERCES_CPP_NAMESPACE::SAX2XMLReaderImpl {
public:
    // The manager (the library's by default) outlives the parser.
    explicit LSAXParser(XERCES_CPP_NAMESPACE::MemoryManager* manager =
                            XERCES_CPP_NAMESPACE::XMLPlatformUtils::fgMemoryManager);
    ~LSAXParser() override;

    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
                 const XMLCh* const standaloneStr, const XMLCh* const actualEncodingStr) override;
    void doctypeDecl(const XERCES_CPP_NAMESPACE::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset,
                     const bool hasExtSubset = false) override;
    // The values of the parameter entities the DTD declares, to the expansion guard.
    void entityDecl(const XERCES_CPP_NAMESPACE::DTDEntityDecl& entityDecl, const bool isPEDecl,
                    const bool isIgnored) override;
    // Reports the parser's messages with the engine's severity (ParserErrorSeverity.h).
    void error(const unsigned int code, const XMLCh* const domain,
               const XERCES_CPP_NAMESPACE::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
               const XMLCh* const systemId, const XMLCh* const publicId, const XMLFileLoc line,
               const XMLFileLoc column) override;

    // The reader hears of the DOCTYPE only while a DTD handler is set, so one always is; the
    // caller's (or none) gets the notations and unparsed entities.
    void setDTDHandler(XERCES_CPP_NAMESPACE::DTDHandler* const handler) override;
    XERCES_CPP_NAMESPACE::DTDHandler* getDTDHandler() const override { return m_callerDTDHandler; }

    // Reads the document's external DTD through resolver, so its entities are expanded and an
    // undeclared reference is an error (LExternalDTDResolver.h); other validity messages are
    // dropped.
    void ReadEntitiesOfExternalDTD(LExternalDTDResolver& resolver);
    void startDocument() override;
    void startElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix,
                      const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;

    // Clears what the last document's declaration and DOCTYPE said, before the next parse.
    void ForgetDocument();

    bool m_hasDOCTYPE = false;
    std::u16string m_doctypePrefix;
    std::u16string m_doctypeName;
    std::u16string m_publicId;
    std::u16string m_systemId;

    std::u16string m_version;
    std::u16string m_encoding;
    std::u16string m_standalone;
    std::u16string m_actualEncoding;

private:
    class ForwardingDTDHandler : public XERCES_CPP_NAMESPACE::DTDHandler {
    public:
        XERCES_CPP_NAMESPACE::DTDHandler* m_target = nullptr;
        void notationDecl(const XMLCh* const name, const XMLCh* const publicId,
                          const XMLCh* const systemId) override {
            if (m_target)
                m_target->notationDecl(name, publicId, systemId);
        }
        void unparsedEntityDecl(const XMLCh* const name, const XMLCh* const publicId,
                                const XMLCh* const systemId, const XMLCh* const notationName) override {
            if (m_target)
                m_target->unparsedEntityDecl(name, publicId, systemId, notationName);
        }
        void resetDocType() override {
            if (m_target)
                m_target->resetDocType();
        }
    };
    ForwardingDTDHandler m_dtdHandler;
    LNestingDepthGuard m_depthGuard;
    LEntityExpansionGuard m_expansionGuard;
    XERCES_CPP_NAMESPACE::DTDHandler* m_callerDTDHandler = nullptr;
    bool m_entityValidityOnly = false;
    bool m_contentStarted = false;
};
