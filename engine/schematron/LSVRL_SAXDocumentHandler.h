// Turns the failed assertions and successful reports of an SVRL report into result records:
// failed assertions are errors (or warnings by their flag), reports are messages; all text
// children of one, diagnostics included, form its description and its location its XPath.
// Diagnostics are also taken when they stand directly in their reference element, as the XSLT 1
// skeleton writes them, and each one is set off from what came before by a blank.
#pragma once

#include <string>

#include <xercesc/sax2/DefaultHandler.hpp>

class LValidateResults;
class LValidateResult;

class LSVRL_SAXDocumentHandler : public XERCES_CPP_NAMESPACE::DefaultHandler {
public:
    explicit LSVRL_SAXDocumentHandler(LValidateResults& results) : m_results(results) {}

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const XERCES_CPP_NAMESPACE::Attributes& attrs) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;

    // External entities are answered with empty ones: reading a report never fetches anything.
    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* const publicId,
                                                     const XMLCh* const systemId) override;
    // The first fatal error ends the parse; its text stays for the caller.
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exc) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException&) override {}
    void warning(const XERCES_CPP_NAMESPACE::SAXParseException&) override {}

    const std::u16string& GetFatalErrorText() const { return m_fatalErrorText; }

private:
    LValidateResults& m_results;
    void Append(const XMLCh* chars, XMLSize_t length);

    LValidateResult* m_current = nullptr; // the record being filled, owned by m_results
    bool m_collectingText = false;
    bool m_inDiagnostic = false;
    bool m_diagnosticStarted = false; // text of the current diagnostic was taken
    std::u16string m_fatalErrorText;
};
