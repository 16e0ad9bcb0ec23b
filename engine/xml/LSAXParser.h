// The engine's SAX parser: a Xerces SAX2 reader set up for outside input that also keeps what
// it saw of the XML declaration and the DOCTYPE.
#pragma once

#include <string>

#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>

class LSAXParser : public XERCES_CPP_NAMESPACE::SAX2XMLReaderImpl {
public:
    LSAXParser();
    ~LSAXParser() override;

    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr, const XMLCh* const standaloneStr,
                 const XMLCh* const actualEncodingStr) override;
    void doctypeDecl(const XERCES_CPP_NAMESPACE::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset = false) override;

    bool m_hasDOCTYPE = false;
    std::u16string m_doctypePrefix;
    std::u16string m_doctypeName;
    std::u16string m_publicId;
    std::u16string m_systemId;

    std::u16string m_version;
    std::u16string m_encoding;
    std::u16string m_standalone;
    std::u16string m_actualEncoding;
};
